/*
 * Converts twips to pixels and back, asking for the primary screen's logical DPI at each call.
 */
#include "ui/common/twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace twips {

// With no screen, 96 DPI makes one pixel 15 twips.
double dpi() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

// Halves round away from zero: at 96 DPI, 100 twips give 6.67, so 7 pixels.
int toPixels(int tw) {
    return static_cast<int>(std::lround(tw * dpi() / 1440.0));
}

int fromPixels(int px) {
    return static_cast<int>(std::lround(px * 1440.0 / dpi()));
}

} // namespace twips

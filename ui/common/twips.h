#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Screen positions are designed in twips (1/1440 inch); this turns them into pixels at the
// screen's logical DPI and back.
namespace twips {

double dpi();
int toPixels(int tw);
int fromPixels(int px);
inline QPoint toPixels(int left, int top) {
    return {toPixels(left), toPixels(top)};
}
inline QSize toPixels(QSize tw) {
    return {toPixels(tw.width()), toPixels(tw.height())};
}
inline QRect toPixels(int left, int top, int width, int height) {
    return {toPixels(left), toPixels(top), toPixels(width), toPixels(height)};
}
inline QSize fromPixels(QSize px) {
    return {fromPixels(px.width()), fromPixels(px.height())};
}

} // namespace twips

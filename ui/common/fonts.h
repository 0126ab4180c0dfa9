#pragma once

#include <QFont>

#include <thread>

// The window's Japanese fonts, by the names the design gives them; substitutes are registered
// for systems that lack them.
inline const QString kGothic = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString kMincho = QStringLiteral("ＭＳ Ｐ明朝");

void registerFontSubstitutes();
// The first installed of a design family and its registered substitutes; the design family
// itself where none is installed, so that Qt's own fallback picks one.
QString installedFamily(const QString &family);
QFont designFont(const QString &family, double points, bool bold = false);

// Reads the system's font configuration on a thread of its own while the caller connects to the
// window system, which is otherwise a wait of its own before the first text is laid out.
// Destroying it waits for the thread; do that before the first font is used.
class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp &) = delete;
    FontConfigWarmUp &operator=(const FontConfigWarmUp &) = delete;

private:
    std::thread m_thread;
};

#pragma once

#include <QFont>

// The window's Japanese fonts, by the names the design gives them; substitutes are registered
// for systems that lack them.
inline const QString kGothic = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString kMincho = QStringLiteral("ＭＳ Ｐ明朝");

void registerFontSubstitutes();
// The first installed of a design family and its registered substitutes; the design family
// itself where none is installed, so that Qt's own fallback picks one.
QString installedFamily(const QString &family);
QFont designFont(const QString &family, double points, bool bold = false);

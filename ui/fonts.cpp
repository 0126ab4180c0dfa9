/*
 * Gives the two design families their fallback lists and builds fonts from a family, a size in
 * points and a weight.
 */
#include "ui/fonts.h"

#include <QStringList>

void registerFontSubstitutes() {
    const QStringList gothic = {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")};
    const QStringList mincho = {QStringLiteral("IPAPMincho"), QStringLiteral("Noto Serif CJK JP")};
    // Qt tries the substitutes in list order.
    QFont::insertSubstitutions(kGothic, gothic);
    QFont::insertSubstitutions(kMincho, mincho);
}

QFont designFont(const QString &family, double points, bool bold) {
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

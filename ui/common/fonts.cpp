#include "ui/common/fonts.h"

#include <QFontDatabase>
#include <QHash>
#include <QStringList>

#include <fontconfig/fontconfig.h>

// Fontconfig keeps one configuration for the process and builds it safely from any thread; Qt
// finds it built.
FontConfigWarmUp::FontConfigWarmUp() : m_thread([] { FcInit(); }) {}

FontConfigWarmUp::~FontConfigWarmUp() {
    m_thread.join();
}

void registerFontSubstitutes() {
    const QStringList gothic = {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")};
    const QStringList mincho = {QStringLiteral("IPAPMincho"), QStringLiteral("Noto Serif CJK JP")};
    QFont::insertSubstitutions(kGothic, gothic);
    QFont::insertSubstitutions(kMincho, mincho);
}

namespace {

// The family as the font database spells it, or nothing when it is not installed. Qt lists a
// family that more than one foundry makes as "Family [Foundry]", and keeps substitutes in lower
// case.
QString listed(const QStringList &families, const QString &family) {
    for (const QString &name : families) {
        if (name.startsWith(family, Qt::CaseInsensitive) &&
            (name.size() == family.size() || name.mid(family.size()).startsWith(u" [")))
            return name.left(family.size());
    }
    return {};
}

} // namespace

QString installedFamily(const QString &family) {
    // Asking Qt for a family that is not installed walks fontconfig's fallbacks before Qt tries
    // the substitutes, at every font made from it. The list of installed families is read once;
    // QFontDatabase::hasFamily would ask fontconfig again for each name.
    static QHash<QString, QString> resolved;
    const auto known = resolved.constFind(family);
    if (known != resolved.constEnd())
        return *known;
    const QStringList installed = QFontDatabase::families();
    QString found = family;
    for (const QString &candidate : QStringList{family} + QFont::substitutes(family)) {
        if (const QString name = listed(installed, candidate); !name.isEmpty()) {
            found = name;
            break;
        }
    }
    return *resolved.insert(family, found);
}

QFont designFont(const QString &family, double points, bool bold) {
    QFont font(installedFamily(family));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

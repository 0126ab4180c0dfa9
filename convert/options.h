#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One option of the converter, as the parser knows it and as --help lists it.
struct OptionText {
    QStringList names; // one letter for -x, longer for --name
    QString valueName; // empty for an option that takes no value
    QString description;
    bool outputKind = false; // listed among the kinds of output
};

// Every option, in the order --help lists them.
const QList<OptionText> &optionTexts();

// The text --help prints, made from the options above.
QString helpText();

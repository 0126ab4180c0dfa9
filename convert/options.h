#pragma once

#include "cli/commandline.h"

#include <QList>
#include <QString>

// Every option, in the order --help lists them.
const QList<OptionText> &optionTexts();

// The text --help prints, made from the options above.
QString helpText();

#pragma once

#include "model/color.h"
#include "model/result.h"

#include <QList>

#include <vector>

// At most `count` colours chosen from the cells' colours (width x height, row-major) to stand
// for them all, by the quantizer of the field; fewer when the cells hold fewer.
Result<QList<Color>> chooseColours(const std::vector<Color> &cells, int width, int height,
                                   int count);

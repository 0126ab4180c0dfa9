#pragma once

#include "model/color.h"
#include "model/result.h"

#include <QList>

#include <vector>

// At most `count` colours chosen from the cells' colours (width x height, row-major) to stand
// for them all, by the quantizer of the field; fewer when the cells hold fewer.
Result<QList<Color>> chooseColours(const std::vector<Color> &cells, int width, int height,
                                   int count);

// The same choice with the cells given them by the quantizer's own error diffusion, which
// spreads less error where it would show as noise and refines the colours as it goes: for
// chosen colours it keeps closer to the image than diffusion against the colours chosen first.
Result<std::vector<Color>> diffusedToChosenColours(const std::vector<Color> &cells, int width,
                                                   int height, int count);

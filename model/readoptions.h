#pragma once

#include "model/color.h"

// How bytes are read as a picture: the background of inputs that carry none (BMPs, images, a
// page or fragment without bgcolor), over which the pixels of images are composed, and which
// block of square rows to read from a dot-art page that holds several (1 is the first).
struct ReadOptions {
    Color background = 0xFFFFFF;
    int block = 1;
};

#pragma once

#include "convert/convert.h"

// Decodes images through Qt's image readers, which live in Qt's GUI library. Loading that
// library costs more than a whole conversion of a page (see bench/), so the converter keeps it
// in a module of its own, loaded from beside the program only when an input may be an image.
inline constexpr char kImageModuleName[] = "kvq-convert-images";
inline constexpr char kImageModuleSymbol[] = "kvqDecodeImage";

// The module's one function: false when the bytes are no image it knows; else true, with the
// picture or the reason it was refused.
using DecodeImageFunction = bool (*)(const QByteArray &bytes, Color background, Canvas *picture,
                                     QString *error);

// The decoder of the module beside the program, loaded at its first use; when the module
// cannot be loaded, every image is refused with a message saying so.
ImageDecoder moduleImageDecoder();

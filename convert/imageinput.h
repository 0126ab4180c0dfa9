#pragma once

#include "convert/convert.h"

#include <QString>

// An input as the converter reads it: as it is when no image option was given, else made into
// cells at the size and in the colours the options ask (cli/imageoptions.h). An image too large
// to convert as it is is refused with the options that would make it fit. A failure says why;
// the caller names the file.
Result<InputPicture> readConverterInput(const QString &path, const ConvertOptions &options);

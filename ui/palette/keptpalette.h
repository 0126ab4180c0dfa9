#pragma once

#include "model/palette.h"
#include "model/result.h"

#include <QString>

#include <optional>

// The palette the user applied last, kept in the user's config folder for the next start. The
// design's palette is never kept: applying it removes the file, so that def.pal rules again.
// The file is the editor's own (files/fileio.h): a link, a hard link, a folder or another
// user's file in its place is neither read, written nor removed, and each step says so.
namespace KeptPalette {

// The kept file: palette.pal in QStandardPaths::AppConfigLocation, in def.pal's format.
QString path();

// The kept palette, nothing when none is kept; a file that cannot be read is a failure.
Result<std::optional<PaletteColors>> load();

// Keeps the colours, written whole through a temporary file; the design's colours remove it.
Result<> keep(const PaletteColors &colors, const PaletteColors &design);

} // namespace KeptPalette

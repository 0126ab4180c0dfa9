#pragma once

#include "model/canvas.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// One way to read a file as a picture, told by its content, in this order: a picture file
// ("JQX" first), a BMP by the editor's import rules ("BM", 24 bits, 10 to 32 pixels a side),
// any other image (PNG, GIF, JPEG, BMP of any depth), dot-art HTML (a tag first). Anything
// else is refused as none of them. The File menu's commands, which name the one format they
// read, keep their own readers.

// What an input was read as.
enum class InputKind { Picture, Bmp, Image, DotArt };

// The caller's rules.
struct PictureInputOptions {
    // The background of inputs that carry none (BMPs, images, HTML without bgcolor); the
    // pixels of images are composed over it.
    Color background = 0xFFFFFF;
    // Whether a file whose name ends in ".kvq" is read as a picture file whatever its first
    // bytes, as the File menu's Load reads any file.
    bool pictureFileByName = true;
    // Whether images other than the editor's own BMPs are read; without, they are refused as
    // such, and every other input is read as before.
    bool images = true;
    // Which block of square rows to read from a dot-art page that holds several (1 is the first).
    int block = 1;
};

struct InputPicture {
    Canvas picture;
    InputKind kind;
    QStringList warnings; // what reading had to make up for (rows of a page padded)
};

// Reads the named file (refusing what is not a regular file, or larger than kMaxInputFileBytes)
// and then its bytes as below. A failure's message names the file.
Result<InputPicture> readPictureInput(const QString &path, const PictureInputOptions &options);

// The bytes as a picture; fileName serves only pictureFileByName. A failure says why, and the
// caller names the file (cannotRead).
Result<InputPicture> pictureFromBytes(const QByteArray &bytes, const QString &fileName,
                                      const PictureInputOptions &options);

#pragma once

#include "files/kinds.h"
#include "html/dotart.h"
#include "model/bytesink.h"
#include "model/canvas.h"
#include "model/readoptions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The table of the file formats both programs know: each format once, with what it is read
// as, its name in messages, its extensions, its file dialog's filter, its reader and its writer.
// Every list of formats a user reads (messages, help texts, dialog filters, the converter's
// output names) is made from it, and guessKind is the one place that tells a format by its bytes.

// What an input was read as: a picture file, a BMP by the editor's import rules, any other
// image, or dot-art HTML.
enum class InputKind { Picture, Bmp, Image, DotArt };

struct InputPicture {
    Canvas picture;
    InputKind kind;
    QStringList warnings; // what reading had to make up for (rows of a page padded)
};

// How a picture is written as a page or a fragment, or as an image; picture files are bytes.
struct WriteOptions {
    QString fontSize = QStringLiteral("10");
    PageEncoding encoding = PageEncoding::ShiftJis;
    int scale = 1; // pixels a cell takes on each side of an image
};

struct FileFormat {
    FileKind kind;
    InputKind readAs; // what a picture read from this format is
    QString name;     // in messages: kindName(kind)
    // Lower case, without the dot; the first is the one an output of this format is named with.
    QStringList extensions;
    // The file dialog's "description|patterns|"; empty where no dialog offers the format.
    QString filter;
    // The picture in the bytes, or why it cannot be read; null for a format that is not read.
    Result<InputPicture> (*read)(const QByteArray &bytes, const ReadOptions &options);
    // The bytes of the picture, handed over a piece at a time; the source refers to the canvas,
    // which must outlive it. Null for a format that is not written.
    Result<ByteSource> (*write)(const Canvas &canvas, const WriteOptions &options);
};

// Every format, in the order messages list them.
const QList<FileFormat> &fileFormats();
const FileFormat &fileFormat(FileKind kind);

// The format the bytes hold, told by their first bytes; a file named with a picture file's
// extension is a picture file whatever its first bytes, as the File menu's Load reads any file
// (an empty name names no file). Nothing when the bytes are of no format read here.
std::optional<FileKind> guessKind(const QByteArray &bytes, const QString &fileName = QString());

// The names of the images of other programs, "BMP、PNG、GIF、JPEG".
QString imageFormatNames();
// Whether the bytes begin with the signature of one of those images, whatever follows.
bool isImageOfItsSignature(const QByteArray &bytes);
// Every format read as a picture, for help texts: "KVQ 画像（.kvq）、BMP、PNG、GIF、JPEG の画像、
// ドット絵の HTML".
QString readableFormatNames();
// Why bytes of no known format cannot be read: "KVQ 画像でも、画像（…）でも、ドット絵の HTML
// でもありません。"
QString noKnownFormat();

// A BMP by the editor's import rules (24 bits, 10 to 32 pixels a side) on the options'
// background; anything else is refused.
Result<InputPicture> readDesignBmp(const QByteArray &bytes, const ReadOptions &options);

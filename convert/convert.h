#pragma once

#include "files/fileio.h"
#include "files/pictureinput.h"
#include "model/canvas.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What the converter writes: the page as the HTML export writes it, the fragment the clipboard
// button copies, the picture file as Save writes it, or an image as 画像出力 writes it.
enum class OutputKind { Page, Fragment, Picture, Png, Gif };

// The encoding of pages and fragments; picture files are bytes.
enum class TextEncoding { ShiftJis, Utf8 };

struct ConvertOptions {
    OutputKind output = OutputKind::Page;
    QString fontSize = QStringLiteral("10");
    TextEncoding encoding = TextEncoding::ShiftJis;
    // The background of inputs that carry none (images, HTML without bgcolor): white, the
    // editor's start-up background with the shipped palette, unless the user gives another.
    Color background = 0xFFFFFF;
    // Which block of dot art to read from a page that holds several (1 is the first).
    int block = 1;
    // Pixels a cell takes in an image.
    int scale = 1;
};

// The largest input file read, of any kind.
inline constexpr qint64 kMaxInputBytes = kMaxInputFileBytes;

// Recognises the input by its content as every reader of a file as a picture does
// (files/pictureinput.h), the background given to inputs that carry none; fileName serves only
// a picture file told by its ".kvq" name.
Result<InputPicture> readInput(const QByteArray &bytes, const QString &fileName, Color background,
                               int block = 1);

// The bytes of the output, exactly as the editor writes them.
Result<QByteArray> outputBytes(const Canvas &canvas, const ConvertOptions &options);

// The same bytes, handed over a piece at a time: a page or a fragment is never held whole. The
// source refers to the canvas, which must outlive it.
Result<ByteSource> outputSource(const Canvas &canvas, const ConvertOptions &options);

// The extension an output of this kind takes, with its dot.
QString outputExtension(OutputKind kind);

// The image kind a file name asks for by its extension (.png, .gif); nothing for others.
std::optional<OutputKind> imageKindFor(const QString &fileName);

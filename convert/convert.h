#pragma once

#include "model/canvas.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the converter writes: the page as the HTML export writes it, the fragment the clipboard
// button copies, or the picture file as Save writes it.
enum class OutputKind { Page, Fragment, Picture };

// The encoding of pages and fragments; picture files are bytes.
enum class TextEncoding { ShiftJis, Utf8 };

// What the converter recognised an input as.
enum class InputKind { DotArt, Picture, Bmp, Image };

struct ConvertOptions {
    OutputKind output = OutputKind::Page;
    QString fontSize = QStringLiteral("10");
    TextEncoding encoding = TextEncoding::ShiftJis;
    // The background of inputs that carry none (images, HTML without bgcolor): white, the
    // editor's start-up background with the shipped palette, unless the user gives another.
    Color background = 0xFFFFFF;
    // Which block of dot art to read from a page that holds several, counted from 0.
    int block = 0;
};

struct InputPicture {
    Canvas picture;
    InputKind kind;
    QStringList warnings;
};

// Reads the images Qt knows: nothing when the bytes are none of them, else the picture (each
// pixel over the background) or the reason it was refused.
using ImageDecoder =
    std::function<std::optional<Result<Canvas>>(const QByteArray &bytes, Color background)>;

// The largest input file read, of any kind.
inline constexpr qint64 kMaxInputBytes = kMaxInputFileBytes;

// Recognises the input by its content, in this order: dot-art HTML (a tag first), a picture
// file ("JQX"), a BMP by the editor's rules ("BM", 24 bits, 10 to 32 pixels a side), any image
// Qt reads (through images), and last a picture file by its extension alone, since the editor
// loads those whatever their first bytes. fileName serves only that last step.
Result<InputPicture> readInput(const QByteArray &bytes, const QString &fileName, Color background,
                               const ImageDecoder &images);

// The bytes of the output, exactly as the editor writes them.
Result<QByteArray> outputBytes(const Canvas &canvas, const ConvertOptions &options);

// The extension an output of this kind takes, with its dot.
QString outputExtension(OutputKind kind);

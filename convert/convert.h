#pragma once

#include "cli/imageoptions.h"
#include "files/formats.h"
#include "model/bytesink.h"
#include "model/canvas.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What the converter writes and how: the page as the HTML export writes it, the fragment the
// clipboard button copies, the picture file as Save writes it, or a PNG or GIF as 画像出力
// writes it (a format of files/formats.h that has a writer).
struct ConvertOptions {
    FileKind output = FileKind::Page;
    QString fontSize = QStringLiteral("10");
    PageEncoding encoding = PageEncoding::ShiftJis;
    // The background of inputs that carry none (images, HTML without bgcolor): white, the
    // editor's start-up background with the shipped palette, unless the user gives another.
    Color background = 0xFFFFFF;
    // Which block of dot art to read from a page that holds several (1 is the first).
    int block = 1;
    // Pixels a cell takes in an image.
    int scale = 1;
    // An input made into cells at another size or in other colours; off unless given.
    ImageCellRequest cells;
};

// The bytes of the output, exactly as the editor writes them, handed over a piece at a time: a
// page or a fragment is never held whole. The source refers to the canvas, which must outlive it.
Result<ByteSource> outputSource(const Canvas &canvas, const ConvertOptions &options);

// The kinds the converter writes, each with the option that asks for it: every format of the
// table that has a writer, in the table's order.
struct OutputKind {
    FileKind kind;
    QString option; // without the dashes: "kvq", "page" …
};
const QList<OutputKind> &outputKinds();

// The extension an output of this kind takes, with its dot.
QString outputExtension(FileKind kind);

// The image format (PNG, GIF) a file name asks for by its extension; nothing for others.
std::optional<FileKind> imageKindFor(const QString &fileName);

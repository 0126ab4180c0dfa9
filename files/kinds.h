#pragma once

#include <QByteArray>
#include <QString>

// The kinds of file both programs know, below every codec: all a reader or writer may know of
// the table of formats (files/formats.h), which joins each kind to its reader and writer.

// The formats, each once.
enum class FileKind { Picture, Bmp, Png, Gif, Jpeg, Page, Fragment };

// The kind's name in messages: "KVQ 画像", "PNG" …
QString kindName(FileKind kind);

// Whether the bytes begin with the kind's signature: what guessKind tells it by.
bool hasSignature(FileKind kind, const QByteArray &bytes);

#pragma once

#include "files/formats.h"
#include "imaging/pixels.h"
#include "model/canvas.h"

#include <QString>
#include <QStringList>

#include <optional>

class QMimeData;

// The clipboard as copy fills it and paste reads it. Another program's clipboard is asked over
// the window system, and each question waits for that program's answer (Qt waits 5 s for one
// that never comes): so a paste asks for the list of forms once and then for one form at a time,
// the first it can read, and stops at the first question left unanswered.

// The editor's own clipboard type: the bytes of a picture file.
inline constexpr char kCellsMimeType[] = "image/x-kvq";

// The three forms of the cells: the picture file's bytes under the editor's own type, a PNG of
// one pixel a cell by the writer 画像出力 uses (a system colour as its code spells it), and the
// dot-art fragment as text while the font size can be used.
QMimeData *clipboardDataFor(const Canvas &cells, const QString &fontSize);

// A picture read from the clipboard, as the door (files/pictureinput.h) reads a file.
struct PastedPicture {
    Canvas picture;
    InputKind kind = InputKind::Picture;
    QStringList warnings;
};

// The first form of the data that reads as a picture, in the order: the editor's own, an image,
// a dot-art page, text holding dot art; images are composed over background. A form that cannot
// be read gives way to the next; the failure names each form tried and what it gave, or says
// that the program holding the clipboard does not answer. When no form reads and one of them is
// an image larger than the canvas holds, its pixels, decoded once for the largest canvas, go to
// tooLarge, if given, so that it can be offered at a size the canvas holds.
Result<PastedPicture> pictureFromClipboard(const QMimeData *data, Color background,
                                           std::optional<Pixels> *tooLarge = nullptr);

// What the window says when the program holding the clipboard does not answer.
QString clipboardOwnerSilent();

/*
 * Maps a file kind to its Japanese name, and tests bytes against one given kind, by their leading
 * bytes or, for a page, through looksLikeDotArt.
 */
#include "files/kinds.h"

#include "html/dotartreader.h"

QString kindName(FileKind kind) {
    switch (kind) {
    case FileKind::Picture:
        return QStringLiteral("KVQ 画像");
    case FileKind::Bmp:
        return QStringLiteral("BMP");
    case FileKind::Png:
        return QStringLiteral("PNG");
    case FileKind::Gif:
        return QStringLiteral("GIF");
    case FileKind::Jpeg:
        return QStringLiteral("JPEG");
    case FileKind::Page:
        return QStringLiteral("ドット絵の HTML");
    case FileKind::Fragment:
        return QStringLiteral("HTML の断片");
    }
    // Reached only by a kind with no case above, which is undefined behaviour, so a new FileKind
    // needs its name here.
    Q_UNREACHABLE();
}

bool hasSignature(FileKind kind, const QByteArray &bytes) {
    switch (kind) {
    case FileKind::Picture:
        return bytes.startsWith("JQX");
    case FileKind::Bmp:
        return bytes.startsWith("BM");
    case FileKind::Png:
        return bytes.startsWith("\x89PNG\r\n\x1a\n");
    case FileKind::Gif:
        return bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a");
    case FileKind::Jpeg:
        return bytes.startsWith("\xFF\xD8\xFF");
    case FileKind::Page:
        return looksLikeDotArt(bytes);
    case FileKind::Fragment:
        // A fragment has no leading bytes to match, so false here does not rule one out.
        break;
    }
    return false;
}

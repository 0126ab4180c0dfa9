#pragma once

#include "files/formats.h"
#include "imaging/pixels.h"

#include <QByteArray>
#include <QSize>
#include <QString>

// The one door through which a named file becomes a picture, by the rules of the command that
// asks: the editor's command line and drops, the File menu's Load and BMP読み込み, the converter
// and the recovery copies all read through it.

struct ReadRules {
    enum class Accept {
        // Told by its content (files/formats.h, guessKind): a picture file, a BMP, any other
        // image, dot-art HTML; a file named ".kvq" is a picture file whatever its first bytes.
        AnyFormat,
        // Every file read as a picture file, as the File menu's Load reads it.
        PictureFile,
        // Only the editor's own BMPs (24 bits, 10 to 32 pixels a side), as BMP読み込み reads.
        DesignBmp,
        // Only a whole picture file, its magic first and nothing after its last cell: what the
        // editor writes as a recovery copy, anything else being damage.
        WholePictureFile,
    };
    Accept accept = Accept::AnyFormat;
    ReadOptions options;

    static ReadRules anyFormat(Color background, int block = 1) {
        return {Accept::AnyFormat, {background, block}};
    }
    static ReadRules load() { return {Accept::PictureFile, {}}; }
    static ReadRules bmpImport(Color background) { return {Accept::DesignBmp, {background, 1}}; }
    static ReadRules recoveryCopy() { return {Accept::WholePictureFile, {}}; }
};

// Reads the named file (refusing what is not a regular file, or larger than kMaxInputFileBytes)
// and then its bytes as below. A failure says why; the caller names the file (cannotRead).
Result<InputPicture> readInputFile(const QString &path, const ReadRules &rules);

// The bytes as a picture by the rules; fileName serves only a picture file told by its name. A
// failure says why, and the caller names the file (cannotRead).
Result<InputPicture> pictureFromBytes(const QByteArray &bytes, const QString &fileName,
                                      const ReadRules &rules);

// Any input the door knows (an image of any size, a picture file, a dot-art page as its cells'
// colours) as pixels, for making a picture of it at another size: images are bounded only by
// the pixels a decoder may make (kMaxSourcePixels), not by the canvas. A target size (cells; a
// side 0 when it follows the other) lets a JPEG far larger be decoded at a reduced scale, never
// below twice the target. A picture without cells is refused. What reading had to make up for
// goes to warnings, when given. A failure says why; the caller names the file (cannotRead).
Result<Pixels> readSourceImage(const QString &path, QSize target = {},
                               QStringList *warnings = nullptr);
Result<Pixels> sourceImageFromBytes(const QByteArray &bytes, QSize target = {},
                                    QStringList *warnings = nullptr);

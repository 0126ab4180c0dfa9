// The module the converter loads when an input may be an image other than the editor's BMP.
#include "convert/imagemodule.h"

#include "convert/imageinput.h"

extern "C" Q_DECL_EXPORT bool kvqDecodeImage(const QByteArray &bytes, Color background,
                                             Canvas *picture, QString *error) {
    std::optional<Result<Canvas>> decoded = decodeQtImage(bytes, background);
    if (!decoded)
        return false;
    if (*decoded)
        *picture = std::move(*decoded).value();
    else
        *error = decoded->error();
    return true;
}

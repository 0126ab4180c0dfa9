#include "files/imagedecoders.h"

#include "files/kinds.h"

#include <QScopeGuard>
#include <QtEndian>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <gif_lib.h>
#include <jerror.h>
#include <jpeglib.h>
#include <spng.h>

namespace {

const QString kPng = kindName(FileKind::Png);
const QString kGif = kindName(FileKind::Gif);
const QString kJpeg = kindName(FileKind::Jpeg);

QString outOfMemory(const QString &format) {
    return damagedImage(format, QStringLiteral("展開するためのメモリが足りません"));
}

QString badPixelData(const QString &format) {
    return damagedImage(format, QStringLiteral("圧縮された画素のデータが正しくありません"));
}

// An error the decoder has no words of its own for, by the library's number.
QString libraryError(const QString &format, const char *library, int error) {
    return damagedImage(format, QStringLiteral("形式が正しくありません。%1 のエラー番号 %2")
                                    .arg(QLatin1String(library))
                                    .arg(error));
}

const uchar *dataOf(const QByteArray &bytes) {
    return reinterpret_cast<const uchar *>(bytes.constData());
}

// PNG ---------------------------------------------------------------------------------------

Failure pngFailure(int error) {
    switch (error) {
    case SPNG_EOF:
    case SPNG_IO_EOF:
    case SPNG_EIDAT_TOO_SHORT:
        return {truncatedImage(kPng)};
    case SPNG_EMEM:
        return {outOfMemory(kPng)};
    case SPNG_ECHUNK_CRC:
        return {damagedImage(kPng, QStringLiteral("チャンクのチェックサムが合いません"))};
    case SPNG_EIDAT_STREAM:
    case SPNG_EZLIB:
    case SPNG_EFILTER:
        return {badPixelData(kPng)};
    case SPNG_EWIDTH:
    case SPNG_EHEIGHT:
    case SPNG_EUSER_WIDTH:
    case SPNG_EUSER_HEIGHT:
        return {damagedImage(kPng, QStringLiteral("画像の大きさが正しくありません"))};
    case SPNG_ECHUNK_LIMITS:
    case SPNG_ECHUNK_SIZE:
    case SPNG_ECHUNK_STDLEN:
        return {damagedImage(kPng, QStringLiteral("チャンクが大きすぎます"))};
    case SPNG_ETEXT:
    case SPNG_ETEXT_KEYWORD:
    case SPNG_EZTXT:
    case SPNG_EZTXT_COMPRESSION_METHOD:
        return {damagedImage(kPng, QStringLiteral("テキストのチャンクが正しくありません"))};
    default:
        return {libraryError(kPng, "libspng", error)};
    }
}

// GIF ---------------------------------------------------------------------------------------

struct MemoryInput {
    const uchar *data;
    qsizetype size;
    qsizetype position = 0;
    bool ranOut = false; // a read asked for more than was left: whatever failed, the file is cut
};

int readGifBytes(GifFileType *gif, GifByteType *buffer, int length) {
    auto *input = static_cast<MemoryInput *>(gif->UserData);
    const qsizetype n = std::min<qsizetype>(length, input->size - input->position);
    if (n < length)
        input->ranOut = true;
    if (n <= 0)
        return 0;
    std::memcpy(buffer, input->data + input->position, static_cast<std::size_t>(n));
    input->position += n;
    return static_cast<int>(n);
}

Failure gifFailure(int error) {
    switch (error) {
    case D_GIF_ERR_EOF_TOO_SOON:
        return {truncatedImage(kGif)};
    // What giflib says for an LZW code size past 8 bits, too; a file that ran out is told apart
    // by its reader.
    case D_GIF_ERR_READ_FAILED:
        return {damagedImage(kGif, QStringLiteral("圧縮のコードの大きさが正しくありません"))};
    case D_GIF_ERR_NOT_ENOUGH_MEM:
        return {outOfMemory(kGif)};
    case D_GIF_ERR_NO_COLOR_MAP:
        return {damagedImage(kGif, QStringLiteral("色の表がありません"))};
    case D_GIF_ERR_IMAGE_DEFECT:
    case D_GIF_ERR_DATA_TOO_BIG:
        return {badPixelData(kGif)};
    default:
        return {libraryError(kGif, "giflib", error)};
    }
}

// The first image of the file, over the background where it is transparent or leaves the
// screen uncovered; later images (animation frames) are not shown.
Result<Canvas> firstGifImage(GifFileType *gif, Color background) {
    Result<Canvas> blank = blankImage(gif->SWidth, gif->SHeight, background, kGif);
    if (!blank)
        return blank;
    Canvas canvas = std::move(blank).value();
    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return gifFailure(gif->Error);
        if (type == TERMINATE_RECORD_TYPE)
            return Failure{damagedImage(kGif, QStringLiteral("画像がひとつもありません"))};
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                return gifFailure(gif->Error);
            // The graphic control block: flags, delay (2 bytes), transparent index.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparent = (block[1] & 1) ? block[4] : -1;
            while (block)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    return gifFailure(gif->Error);
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            return Failure{damagedImage(kGif, QStringLiteral("知らない種類のブロックがあります"))};
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            return gifFailure(gif->Error);
        const GifImageDesc &frame = gif->Image;
        const ColorMapObject *colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        if (!colours)
            return gifFailure(D_GIF_ERR_NO_COLOR_MAP);
        // A frame beyond the screen could hold far more pixels than the file's size suggests.
        if (frame.Left < 0 || frame.Top < 0 || frame.Width < 0 || frame.Height < 0 ||
            qint64(frame.Left) + frame.Width > gif->SWidth ||
            qint64(frame.Top) + frame.Height > gif->SHeight)
            return Failure{damagedImage(kGif, QStringLiteral("画像が画面の外にはみ出しています"))};
        std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
        // Interlaced rows come in four passes: every 8th from 0, every 8th from 4, every 4th
        // from 2, every 2nd from 1.
        static constexpr int kStart[] = {0, 4, 2, 1};
        static constexpr int kStep[] = {8, 8, 4, 2};
        const int passes = frame.Interlace ? 4 : 1;
        Color *cells = canvas.cells().data();
        for (int pass = 0; pass < passes; ++pass) {
            const int start = frame.Interlace ? kStart[pass] : 0;
            const int step = frame.Interlace ? kStep[pass] : 1;
            for (int y = start; y < frame.Height; y += step) {
                if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR)
                    return gifFailure(gif->Error);
                Color *row = cells + qsizetype(frame.Top + y) * gif->SWidth + frame.Left;
                for (int x = 0; x < frame.Width; ++x) {
                    const int index = line[static_cast<std::size_t>(x)];
                    if (index == transparent)
                        continue;
                    // An index past the colour table shows black, as browsers do.
                    if (index >= colours->ColorCount) {
                        row[x] = 0;
                        continue;
                    }
                    const GifColorType &c = colours->Colors[index];
                    row[x] = RGB(c.Red, c.Green, c.Blue);
                }
            }
        }
        return canvas;
    }
}

// JPEG --------------------------------------------------------------------------------------

// A progressive file may hold any number of scans, each a pass over the whole image; a file of
// endless empty scans would keep the decoder busy for seconds. Real files have about ten; the
// library's own tools suggest a limit of this order.
constexpr int kMaxJpegScans = 100;
// Our own error code for a file past that limit, beside the library's.
constexpr int kTooManyScans = -1;

// libjpeg reports errors by a call that must not return: it jumps back to the decoder, which
// then gives the reason. Warnings (data cut short or damaged, which the library would paint
// over in grey) are kept: most refuse the image at the end, a few let it be read with a warning.
struct JpegErrors {
    jpeg_error_mgr manager;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    int errorCode = 0;
    int warningCode = 0;       // the first warning that refuses the image
    bool extraneous = false;   // stray bytes between markers
    bool endOfFile = false;    // the data ended, where the end marker should have come at least
    bool dataRanShort = false; // a scan needed more bits than were left
};

JpegErrors &errorsOf(j_common_ptr info) {
    return *reinterpret_cast<JpegErrors *>(info->err);
}

[[noreturn]] void jpegError(j_common_ptr info) {
    errorsOf(info).errorCode = info->err->msg_code;
    std::longjmp(errorsOf(info).jump, 1);
}

// Warnings about what does not change a pixel (unusual header versions) are let pass; stray
// bytes between markers and a missing end marker are read with a warning.
void jpegMessage(j_common_ptr info, int level) {
    const int code = info->err->msg_code;
    JpegErrors &errors = errorsOf(info);
    if (level >= 0 || code == JWRN_ADOBE_XFORM || code == JWRN_JFIF_MAJOR || code == JWRN_BOGUS_ICC)
        return;
    if (code == JWRN_EXTRANEOUS_DATA) {
        errors.extraneous = true;
        return;
    }
    if (code == JWRN_JPEG_EOF) {
        errors.endOfFile = true;
        return;
    }
    if (code == JWRN_HIT_MARKER)
        errors.dataRanShort = true;
    if (errors.warningCode == 0)
        errors.warningCode = code;
}

void jpegProgress(j_common_ptr info) {
    if (info->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxJpegScans) {
        errorsOf(info).errorCode = kTooManyScans;
        std::longjmp(errorsOf(info).jump, 1);
    }
}

void jpegSilence(j_common_ptr) {}

struct JpegDecoder {
    jpeg_decompress_struct info{};
    JpegErrors errors;

    JpegDecoder() {
        info.err = jpeg_std_error(&errors.manager);
        errors.manager.error_exit = jpegError;
        errors.manager.emit_message = jpegMessage;
        errors.manager.output_message = jpegSilence;
        errors.progress.progress_monitor = jpegProgress;
    }
    ~JpegDecoder() { jpeg_destroy_decompress(&info); }
    JpegDecoder(const JpegDecoder &) = delete;
    JpegDecoder &operator=(const JpegDecoder &) = delete;

    // Each step is a function of its own that holds no object with a destructor, so that the
    // jump out of libjpeg skips nothing.
    bool readHeader(const uchar *data, std::size_t size) {
        if (setjmp(errors.jump))
            return false;
        jpeg_create_decompress(&info);
        info.progress = &errors.progress; // the creation clears every field but the errors
        info.mem->max_memory_to_use = 64L << 20;
        jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
        jpeg_read_header(&info, TRUE);
        const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
        info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
        // The exact integer transform, so that every machine decodes the same pixels.
        info.dct_method = JDCT_ISLOW;
        return true;
    }

    bool decode(Color *cells) {
        if (setjmp(errors.jump))
            return false;
        jpeg_start_decompress(&info);
        const JDIMENSION width = info.output_width;
        const int channels = info.out_color_components;
        JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info),
                                                   JPOOL_IMAGE, width * JDIMENSION(channels), 1);
        // Adobe's CMYK files store the inks inverted.
        const bool inverted = info.saw_Adobe_marker;
        while (info.output_scanline < info.output_height) {
            Color *out = cells + qsizetype(info.output_scanline) * width;
            jpeg_read_scanlines(&info, row, 1);
            storeRow(row[0], width, channels, inverted, out);
        }
        jpeg_finish_decompress(&info);
        return true;
    }

    static void storeRow(const JSAMPLE *p, JDIMENSION width, int channels, bool inverted,
                         Color *out) {
        for (JDIMENSION x = 0; x < width; ++x, p += channels) {
            if (channels == 4) {
                const auto ink = [&](int v) { return inverted ? v : 255 - v; };
                const int k = ink(p[3]);
                *out++ = RGB(ink(p[0]) * k / 255, ink(p[1]) * k / 255, ink(p[2]) * k / 255);
            } else {
                *out++ = RGB(p[0], p[1], p[2]);
            }
        }
    }

    // Whether what went wrong still leaves a whole image: only the end marker missing, or stray
    // bytes between markers.
    bool readWhole() const {
        return !errors.errorCode && !errors.warningCode && !errors.dataRanShort &&
               info.output_scanline == info.output_height;
    }

    QStringList warnings() const {
        QStringList said;
        if (errors.extraneous)
            said << QStringLiteral("JPEG ファイルのマーカーの間に余分なバイトがあります。"
                                   "読み飛ばして読み込みました。");
        if (errors.endOfFile)
            said << QStringLiteral("JPEG ファイルの終わりの印（EOI マーカー）がありません。"
                                   "画像は最後まで読み込めました。");
        return said;
    }

    Failure failure() const {
        // At the end of the data the library reads on as if the image ended there, and what
        // fails next is only a consequence.
        const int code = errors.errorCode ? errors.errorCode : errors.warningCode;
        if (code == JERR_INPUT_EOF || errors.endOfFile)
            return {truncatedImage(kJpeg)};
        switch (code) {
        case kTooManyScans:
            return {damagedImage(
                kJpeg, QStringLiteral("スキャンが %1 を超えています").arg(kMaxJpegScans))};
        case JERR_OUT_OF_MEMORY:
            return {outOfMemory(kJpeg)};
        case JERR_BAD_PRECISION:
            return {damagedImage(
                kJpeg,
                QStringLiteral("%1 ビットの JPEG には対応していません").arg(info.data_precision))};
        case JERR_EMPTY_IMAGE:
        case JERR_IMAGE_TOO_BIG:
            return {damagedImage(kJpeg, QStringLiteral("画像の大きさが %1 × %2 です")
                                            .arg(info.image_width)
                                            .arg(info.image_height))};
        case JERR_NO_SOI:
        case JERR_SOI_DUPLICATE:
        case JERR_SOF_DUPLICATE:
        case JERR_SOF_NO_SOS:
        case JERR_SOS_NO_SOF:
        case JERR_NO_IMAGE:
            return {damagedImage(kJpeg, QStringLiteral("マーカーの並びが正しくありません"))};
        case JERR_NO_HUFF_TABLE:
        case JERR_NO_QUANT_TABLE:
        case JERR_BAD_HUFF_TABLE:
            return {damagedImage(kJpeg, QStringLiteral("符号の表がないか、正しくありません"))};
        default:
            break;
        }
        if (!errors.errorCode)
            return {damagedImage(kJpeg, QStringLiteral("画素のデータが壊れています"))};
        return {libraryError(kJpeg, "libjpeg", code)};
    }
};

} // namespace

QString truncatedImage(const QString &format) {
    return QStringLiteral("%1 ファイルが途中で切れています。").arg(format);
}

QString damagedImage(const QString &format, const QString &what) {
    return QStringLiteral("%1 ファイルが壊れています（%2）。").arg(format, what);
}

Result<Canvas> blankImage(qint64 width, qint64 height, Color background, const QString &format) {
    if (width <= 0 || height <= 0)
        return Failure{damagedImage(
            format, QStringLiteral("画像の大きさが %1 × %2 です").arg(width).arg(height))};
    if (width > kMaxCells || height > kMaxCells || width * height > kMaxCells)
        return Failure{tooManyCells(width, height)};
    return Canvas::sized(static_cast<qint32>(width), static_cast<qint32>(height), background,
                         background);
}

Result<Canvas> decodePng(const QByteArray &bytes, Color background) {
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> png(spng_ctx_new(0), spng_ctx_free);
    if (!png)
        return Failure{outOfMemory(kPng)};
    // Every chunk fits the input, which is bounded already.
    spng_set_chunk_limits(png.get(), std::size_t(kMaxInputFileBytes),
                          std::size_t(kMaxInputFileBytes));
    if (int error = spng_set_png_buffer(png.get(), bytes.constData(), std::size_t(bytes.size())))
        return pngFailure(error);
    spng_ihdr header{};
    if (int error = spng_get_ihdr(png.get(), &header)) {
        // A size whose rows overflow the library's arithmetic is a size too large, not damage:
        // the header's fields sit at fixed places after the signature.
        if (error == SPNG_EOVERFLOW && bytes.size() >= 24)
            return Failure{tooManyCells(qFromBigEndian<quint32>(bytes.constData() + 16),
                                        qFromBigEndian<quint32>(bytes.constData() + 20))};
        return pngFailure(error);
    }
    Result<Canvas> blank = blankImage(header.width, header.height, background, kPng);
    if (!blank)
        return blank;
    std::size_t size = 0;
    if (int error = spng_decoded_image_size(png.get(), SPNG_FMT_RGBA8, &size))
        return pngFailure(error);
    std::vector<uchar> pixels(size);
    if (int error =
            spng_decode_image(png.get(), pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
        return pngFailure(error);
    Canvas canvas = std::move(blank).value();
    const uchar *p = pixels.data();
    for (Color &cell : canvas.cells()) {
        cell = composeOver(p[0], p[1], p[2], p[3], background);
        p += 4;
    }
    return canvas;
}

Result<Canvas> decodeGif(const QByteArray &bytes, Color background) {
    MemoryInput input{dataOf(bytes), bytes.size()};
    int error = 0;
    GifFileType *gif = DGifOpen(&input, readGifBytes, &error);
    if (!gif)
        return input.ranOut ? Failure{truncatedImage(kGif)} : gifFailure(error);
    const auto close = qScopeGuard([gif] { DGifCloseFile(gif, nullptr); });
    Result<Canvas> read = firstGifImage(gif, background);
    if (!read && input.ranOut)
        return Failure{truncatedImage(kGif)};
    return read;
}

Result<Canvas> decodeJpeg(const QByteArray &bytes, Color background, QStringList *warnings) {
    JpegDecoder jpeg;
    if (!jpeg.readHeader(dataOf(bytes), std::size_t(bytes.size())) || jpeg.errors.warningCode ||
        jpeg.errors.endOfFile)
        return jpeg.failure();
    Result<Canvas> blank =
        blankImage(jpeg.info.image_width, jpeg.info.image_height, background, kJpeg);
    if (!blank)
        return blank;
    Canvas canvas = std::move(blank).value();
    if (!jpeg.decode(canvas.cells().data()) || !jpeg.readWhole())
        return jpeg.failure();
    if (warnings)
        *warnings << jpeg.warnings();
    return canvas;
}

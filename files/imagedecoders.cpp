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

QString tooManyPixels(qint64 width, qint64 height) {
    return QStringLiteral("画像の大きさ %1 × %2 は、読める上限の %3 ピクセルを超えています。")
        .arg(width)
        .arg(height)
        .arg(kMaxSourcePixels);
}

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

// An ancillary chunk whose content is wrong, by its name.
Failure badChunk(const char *name) {
    return {damagedImage(
        kPng, QStringLiteral("%1 チャンクの中身が正しくありません").arg(QLatin1String(name)))};
}

Failure pngFailure(int error) {
    switch (error) {
    case SPNG_EOF:
    case SPNG_IO_EOF:
    case SPNG_EIDAT_TOO_SHORT:
        return {truncatedImage(kPng)};
    case SPNG_EMEM:
        return {outOfMemory(kPng)};
    case SPNG_ESIGNATURE:
        return {damagedImage(kPng, QStringLiteral("先頭の印（シグネチャ）が正しくありません"))};
    case SPNG_ECHUNK_CRC:
        return {damagedImage(kPng, QStringLiteral("チャンクのチェックサムが合いません"))};
    case SPNG_ECHUNK_POS:
        return {damagedImage(kPng, QStringLiteral("チャンクの順序が正しくありません"))};
    case SPNG_ECHUNK_TYPE:
        return {damagedImage(kPng, QStringLiteral("チャンクの名前が正しくありません"))};
    case SPNG_ECHUNK_UNKNOWN_CRITICAL:
        return {damagedImage(kPng, QStringLiteral("読み方を知らない必須のチャンクがあります"))};
    case SPNG_EIHDR_SIZE:
    case SPNG_ENOIHDR:
        return {damagedImage(kPng, QStringLiteral("ヘッダー（IHDR チャンク）がないか、正しく"
                                                  "ありません"))};
    case SPNG_EIDAT_STREAM:
    case SPNG_EZLIB:
    case SPNG_EFILTER:
        return {badPixelData(kPng)};
    case SPNG_EWIDTH:
    case SPNG_EHEIGHT:
    case SPNG_EUSER_WIDTH:
    case SPNG_EUSER_HEIGHT:
        return {damagedImage(kPng, QStringLiteral("画像の大きさが正しくありません"))};
    case SPNG_EBIT_DEPTH:
    case SPNG_ECOLOR_TYPE:
        return {damagedImage(kPng, QStringLiteral("色の種類とビットの数の組み合わせが正しく"
                                                  "ありません"))};
    case SPNG_ECOMPRESSION_METHOD:
    case SPNG_EFILTER_METHOD:
    case SPNG_EINTERLACE_METHOD:
        return {damagedImage(kPng, QStringLiteral("圧縮、フィルター、インターレースの方式が"
                                                  "正しくありません"))};
    case SPNG_ECHUNK_LIMITS:
        return {damagedImage(kPng, QStringLiteral("チャンクが大きすぎます"))};
    case SPNG_ECHUNK_SIZE:
    case SPNG_ECHUNK_STDLEN:
        return {damagedImage(kPng, QStringLiteral("チャンクの長さが正しくありません"))};
    case SPNG_EDUP_PLTE:
    case SPNG_EDUP_CHRM:
    case SPNG_EDUP_GAMA:
    case SPNG_EDUP_ICCP:
    case SPNG_EDUP_SBIT:
    case SPNG_EDUP_SRGB:
    case SPNG_EDUP_BKGD:
    case SPNG_EDUP_HIST:
    case SPNG_EDUP_TRNS:
    case SPNG_EDUP_PHYS:
    case SPNG_EDUP_TIME:
    case SPNG_EDUP_OFFS:
    case SPNG_EDUP_EXIF:
        return {damagedImage(kPng, QStringLiteral("一度だけのはずのチャンクが重ねてあります"))};
    case SPNG_EPLTE_IDX:
    case SPNG_EBKGD_PLTE_IDX:
        return {damagedImage(kPng, QStringLiteral("パレットにない色の番号があります"))};
    case SPNG_ENOPLTE:
    case SPNG_ETRNS_NO_PLTE:
    case SPNG_EBKGD_NO_PLTE:
    case SPNG_EHIST_NO_PLTE:
        return {damagedImage(kPng, QStringLiteral("パレット（PLTE チャンク）がありません"))};
    case SPNG_ETRNS_COLOR_TYPE:
        return {
            damagedImage(kPng, QStringLiteral("透明度（tRNS チャンク）が色の種類に合いません"))};
    case SPNG_ECHRM:
        return badChunk("cHRM");
    case SPNG_EGAMA:
        return badChunk("gAMA");
    case SPNG_EICCP_NAME:
    case SPNG_EICCP_COMPRESSION_METHOD:
        return badChunk("iCCP");
    case SPNG_ESBIT:
        return badChunk("sBIT");
    case SPNG_ESRGB:
        return badChunk("sRGB");
    case SPNG_EPHYS:
        return badChunk("pHYs");
    case SPNG_ESPLT_NAME:
    case SPNG_ESPLT_DUP_NAME:
    case SPNG_ESPLT_DEPTH:
        return badChunk("sPLT");
    case SPNG_ETIME:
        return badChunk("tIME");
    case SPNG_EOFFS:
        return badChunk("oFFs");
    case SPNG_EEXIF:
        return badChunk("eXIf");
    case SPNG_ETEXT:
    case SPNG_ETEXT_KEYWORD:
    case SPNG_EZTXT:
    case SPNG_EZTXT_COMPRESSION_METHOD:
    case SPNG_EITXT:
    case SPNG_EITXT_COMPRESSION_FLAG:
    case SPNG_EITXT_COMPRESSION_METHOD:
    case SPNG_EITXT_LANG_TAG:
    case SPNG_EITXT_TRANSLATED_KEY:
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

// The first image of the file, transparent where it is so or leaves the screen uncovered; later
// images (animation frames) are not shown.
Result<Pixels> firstGifImage(GifFileType *gif, PixelBound bound) {
    Result<Pixels> blank = blankPixels(gif->SWidth, gif->SHeight, bound, kGif);
    if (!blank)
        return blank;
    Pixels image = std::move(blank).value();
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
        quint32 *cells = image.argb.data();
        for (int pass = 0; pass < passes; ++pass) {
            const int start = frame.Interlace ? kStart[pass] : 0;
            const int step = frame.Interlace ? kStep[pass] : 1;
            for (int y = start; y < frame.Height; y += step) {
                if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR)
                    return gifFailure(gif->Error);
                quint32 *row = cells + qsizetype(frame.Top + y) * gif->SWidth + frame.Left;
                for (int x = 0; x < frame.Width; ++x) {
                    const int index = line[static_cast<std::size_t>(x)];
                    if (index == transparent)
                        continue;
                    // An index past the colour table shows black, as browsers do.
                    if (index >= colours->ColorCount) {
                        row[x] = argbOf(255, 0, 0, 0);
                        continue;
                    }
                    const GifColorType &c = colours->Colors[index];
                    row[x] = argbOf(255, c.Red, c.Green, c.Blue);
                }
            }
        }
        return image;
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
// over in grey or resynchronise past) are kept and refuse the image at the end; only the end
// marker missing after the last scan lets it be read, with a warning.
struct JpegErrors {
    jpeg_error_mgr manager;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    int errorCode = 0;
    int warningCode = 0;    // the first warning that refuses the image
    int strayBytes = 0;     // bytes before a marker where none belong, which libjpeg calls corrupt
    bool endOfFile = false; // the data ended, where the end marker should have come at least
    bool dataRanShort = false; // a scan needed more bits than were left
    unsigned scanned = 0;      // the components some scan has carried, one bit each
};

JpegErrors &errorsOf(j_common_ptr info) {
    return *reinterpret_cast<JpegErrors *>(info->err);
}

[[noreturn]] void jpegError(j_common_ptr info) {
    errorsOf(info).errorCode = info->err->msg_code;
    std::longjmp(errorsOf(info).jump, 1);
}

// Warnings about what does not change a pixel (unusual header versions) are let pass; the data
// ending where the end marker should come is told apart, as is what libjpeg calls corrupt.
void jpegMessage(j_common_ptr info, int level) {
    const int code = info->err->msg_code;
    JpegErrors &errors = errorsOf(info);
    if (level >= 0 || code == JWRN_ADOBE_XFORM || code == JWRN_JFIF_MAJOR || code == JWRN_BOGUS_ICC)
        return;
    if (code == JWRN_EXTRANEOUS_DATA) {
        if (!errors.strayBytes)
            errors.strayBytes = info->err->msg_parm.i[0];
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

// Notes the components of the scan being read: a sequential file may bring each component in a
// scan of its own, and one that ends between them is read by libjpeg as if it were whole.
void noteScan(j_decompress_ptr info, JpegErrors &errors) {
    for (int c = 0; c < info->comps_in_scan && c < MAX_COMPS_IN_SCAN; ++c)
        if (const jpeg_component_info *component = info->cur_comp_info[c])
            errors.scanned |= 1u << (component->component_index & 31);
}

void jpegProgress(j_common_ptr info) {
    if (!info->is_decompressor)
        return;
    const auto decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxJpegScans) {
        errorsOf(info).errorCode = kTooManyScans;
        std::longjmp(errorsOf(info).jump, 1);
    }
    noteScan(decompress, errorsOf(info));
}

void jpegSilence(j_common_ptr) {}

struct JpegDecoder {
    jpeg_decompress_struct info{};
    JpegErrors errors;
    bool complete = true; // every coefficient of every scan came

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
    bool readHeader(const uchar *data, std::size_t size, QSize target) {
        if (setjmp(errors.jump))
            return false;
        jpeg_create_decompress(&info);
        info.progress = &errors.progress; // the creation clears every field but the errors
        info.mem->max_memory_to_use = 64L << 20;
        jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
        jpeg_read_header(&info, TRUE);
        noteScan(&info, errors);
        // A progressive file, or one of a scan per component, keeps every coefficient of the
        // image at its full size while the scans come, whatever the scale it is decoded at:
        // room for them is given to an image of a size a source may have.
        if (qint64(info.image_width) * info.image_height <= kMaxSourcePixels) {
            long coefficients = 0;
            for (int c = 0; c < info.num_components; ++c) {
                const jpeg_component_info &component = info.comp_info[c];
                coefficients += long(component.width_in_blocks + info.max_h_samp_factor) *
                                long(component.height_in_blocks + info.max_v_samp_factor) *
                                long(DCTSIZE2 * sizeof(JCOEF));
            }
            info.mem->max_memory_to_use += coefficients;
        }
        const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
        info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
        // The exact integer transform, so that every machine decodes the same pixels.
        info.dct_method = JDCT_ISLOW;
        // The smallest scale of eighths that keeps at least twice the target's pixels: a photo
        // many times the target's size costs little more than its coefficients' decoding.
        const auto enough = [](qint64 side, qint64 scaled) {
            return side <= 0 || scaled >= 2 * side;
        };
        for (int eighths = 1; eighths < 8; ++eighths) {
            const qint64 w = (qint64(info.image_width) * eighths + 7) / 8;
            const qint64 h = (qint64(info.image_height) * eighths + 7) / 8;
            if ((target.width() > 0 || target.height() > 0) && enough(target.width(), w) &&
                enough(target.height(), h)) {
                info.scale_num = unsigned(eighths);
                info.scale_denom = 8;
                break;
            }
        }
        jpeg_calc_output_dimensions(&info);
        return true;
    }

    bool decode(quint32 *pixels) {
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
            quint32 *out = pixels + qsizetype(info.output_scanline) * width;
            jpeg_read_scanlines(&info, row, 1);
            storeRow(row[0], width, channels, inverted, out);
        }
        complete = everyCoefficient();
        jpeg_finish_decompress(&info);
        return true;
    }

    // Whether every coefficient of a progressive file came to its last bit, and every component
    // of a sequential one came in some scan: a file that ends between scans, without its end
    // marker, is read by libjpeg as if it were whole.
    bool everyCoefficient() const {
        if (!info.progressive_mode) {
            const unsigned all = info.num_components >= 32 ? ~0u : (1u << info.num_components) - 1;
            return (errors.scanned & all) == all;
        }
        if (!info.coef_bits)
            return true;
        for (int c = 0; c < info.num_components; ++c)
            for (int k = 0; k < DCTSIZE2; ++k)
                if (info.coef_bits[c][k] != 0)
                    return false;
        return true;
    }

    static void storeRow(const JSAMPLE *p, JDIMENSION width, int channels, bool inverted,
                         quint32 *out) {
        for (JDIMENSION x = 0; x < width; ++x, p += channels) {
            if (channels == 4) {
                const auto ink = [&](int v) { return inverted ? v : 255 - v; };
                const int k = ink(p[3]);
                *out++ = argbOf(255, ink(p[0]) * k / 255, ink(p[1]) * k / 255, ink(p[2]) * k / 255);
            } else {
                *out++ = argbOf(255, p[0], p[1], p[2]);
            }
        }
    }

    // Whether what went wrong still leaves a whole image: only the end marker missing after
    // every scan.
    bool readWhole() const {
        return !errors.errorCode && !errors.warningCode && !errors.dataRanShort &&
               !errors.strayBytes && info.output_scanline == info.output_height &&
               (complete || !errors.endOfFile);
    }

    QStringList warnings() const {
        QStringList said;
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
        // The coefficients of an image past a source's size are given no room.
        case JERR_NO_BACKING_STORE:
            return {tooManyPixels(info.image_width, info.image_height)};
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
        if (!errors.errorCode && errors.strayBytes && !errors.warningCode)
            return {damagedImage(kJpeg, QStringLiteral("マーカーの前に、あるはずのない %1 バイトが"
                                                       "あります")
                                            .arg(errors.strayBytes))};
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

Result<Pixels> blankPixels(qint64 width, qint64 height, PixelBound bound, const QString &format) {
    if (width <= 0 || height <= 0)
        return Failure{damagedImage(
            format, QStringLiteral("画像の大きさが %1 × %2 です").arg(width).arg(height))};
    if (bound == PixelBound::Canvas &&
        (width > kMaxCells || height > kMaxCells || width * height > kMaxCells))
        return Failure{tooManyCells(width, height)};
    if (width > kMaxSourcePixels || height > kMaxSourcePixels || width * height > kMaxSourcePixels)
        return Failure{tooManyPixels(width, height)};
    Pixels image;
    image.width = int(width);
    image.height = int(height);
    image.argb.assign(std::size_t(width * height), 0);
    return image;
}

Result<Canvas> canvasOfPixels(Result<Pixels> read, Color background) {
    if (!read)
        return read.failure();
    const Pixels &image = read.value();
    Result<Canvas> made = Canvas::sized(image.width, image.height, background, background);
    if (!made)
        return made;
    Canvas canvas = std::move(made).value();
    const quint32 *p = image.argb.data();
    for (Color &cell : canvas.cells()) {
        const quint32 v = *p++;
        cell = composeOver(int(v >> 16) & 0xFF, int(v >> 8) & 0xFF, int(v) & 0xFF, int(v >> 24),
                           background);
    }
    return canvas;
}

Result<Pixels> decodePngPixels(const QByteArray &bytes, PixelBound bound) {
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
        if (error == SPNG_EOVERFLOW && bytes.size() >= 24) {
            const qint64 width = qFromBigEndian<quint32>(bytes.constData() + 16);
            const qint64 height = qFromBigEndian<quint32>(bytes.constData() + 20);
            Result<Pixels> bounded = blankPixels(width, height, bound, kPng);
            return bounded ? pngFailure(error) : bounded;
        }
        return pngFailure(error);
    }
    Result<Pixels> blank = blankPixels(header.width, header.height, bound, kPng);
    if (!blank)
        return blank;
    Pixels image = std::move(blank).value();
    std::size_t size = 0;
    if (int error = spng_decoded_image_size(png.get(), SPNG_FMT_RGBA8, &size))
        return pngFailure(error);
    if (size != image.argb.size() * 4)
        return pngFailure(SPNG_EINTERNAL);
    // Decoded in place as bytes R G B A, then each pixel read back as one word.
    if (int error =
            spng_decode_image(png.get(), image.argb.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
        return pngFailure(error);
    for (quint32 &pixel : image.argb) {
        uchar p[4];
        std::memcpy(p, &pixel, 4);
        pixel = argbOf(p[3], p[0], p[1], p[2]);
    }
    return image;
}

Result<Pixels> decodeGifPixels(const QByteArray &bytes, PixelBound bound) {
    MemoryInput input{dataOf(bytes), bytes.size()};
    int error = 0;
    GifFileType *gif = DGifOpen(&input, readGifBytes, &error);
    if (!gif)
        return input.ranOut ? Failure{truncatedImage(kGif)} : gifFailure(error);
    const auto close = qScopeGuard([gif] { DGifCloseFile(gif, nullptr); });
    Result<Pixels> read = firstGifImage(gif, bound);
    if (!read && input.ranOut)
        return Failure{truncatedImage(kGif)};
    return read;
}

Result<Pixels> decodeJpegPixels(const QByteArray &bytes, PixelBound bound, QSize target,
                                QStringList *warnings) {
    JpegDecoder jpeg;
    if (!jpeg.readHeader(dataOf(bytes), std::size_t(bytes.size()), target) ||
        jpeg.errors.warningCode || jpeg.errors.endOfFile)
        return jpeg.failure();
    // The canvas's bound is of the image's own size; a source's, of the pixels decoded.
    if (bound == PixelBound::Canvas) {
        if (Result<Pixels> whole =
                blankPixels(jpeg.info.image_width, jpeg.info.image_height, bound, kJpeg);
            !whole)
            return whole;
    }
    Result<Pixels> blank =
        blankPixels(jpeg.info.output_width, jpeg.info.output_height, bound, kJpeg);
    // Too large even at the scale chosen: the image is told by its own size.
    if (!blank && bound == PixelBound::Source && jpeg.info.output_width > 0 &&
        jpeg.info.output_height > 0)
        return Failure{tooManyPixels(jpeg.info.image_width, jpeg.info.image_height)};
    if (!blank)
        return blank;
    Pixels image = std::move(blank).value();
    if (!jpeg.decode(image.argb.data()) || !jpeg.readWhole())
        return jpeg.failure();
    if (warnings)
        *warnings << jpeg.warnings();
    return image;
}

Result<Canvas> decodePng(const QByteArray &bytes, Color background) {
    return canvasOfPixels(decodePngPixels(bytes, PixelBound::Canvas), background);
}

Result<Canvas> decodeGif(const QByteArray &bytes, Color background) {
    return canvasOfPixels(decodeGifPixels(bytes, PixelBound::Canvas), background);
}

Result<Canvas> decodeJpeg(const QByteArray &bytes, Color background, QStringList *warnings) {
    return canvasOfPixels(decodeJpegPixels(bytes, PixelBound::Canvas, {}, warnings), background);
}

Result<Pixels> decodeImagePixels(const QByteArray &bytes, QSize target, QStringList *warnings) {
    if (hasSignature(FileKind::Png, bytes))
        return decodePngPixels(bytes, PixelBound::Source);
    if (hasSignature(FileKind::Gif, bytes))
        return decodeGifPixels(bytes, PixelBound::Source);
    if (hasSignature(FileKind::Jpeg, bytes))
        return decodeJpegPixels(bytes, PixelBound::Source, target, warnings);
    if (hasSignature(FileKind::Bmp, bytes))
        return decodeAnyBmpPixels(bytes, PixelBound::Source);
    return Failure{QStringLiteral("%1 のどの画像でもありません。")
                       .arg(QStringList{kindName(FileKind::Bmp), kindName(FileKind::Png),
                                        kindName(FileKind::Gif), kindName(FileKind::Jpeg)}
                                .join(QStringLiteral("、")))};
}

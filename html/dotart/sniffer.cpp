#include "html/dotartreader.h"

#include "html/dotart/marks.h"
#include "html/htmltext.h"

using namespace dotart;

namespace {

struct LookedAt {
    Mark mark;
    int bytes;
    char ascii; // the character when it is ASCII, else 0
};

// Whether a row that begins with a mark holds nothing but marks up to a tag, a character
// reference or the end of its line: a fragment does, text that merely begins with a square
// does not.
template <typename MarkOf> bool rowOfMarks(qsizetype left, MarkOf markAt) {
    constexpr qsizetype kLooked = 1024;
    bool square = false;
    for (qsizetype j = 0; j < left && j < kLooked;) {
        const auto [mark, bytes, ascii] = markAt(j);
        if (ascii == '<' || ascii == '&' || ascii == '\r' || ascii == '\n')
            return square;
        if (ascii == ' ' || ascii == '\t') {
            j += bytes;
            continue;
        }
        if (mark == Mark::None)
            return false;
        square = square || mark != Mark::Blank;
        j += bytes;
    }
    return square;
}

} // namespace

bool looksLikeDotArt(const QByteArray &bytes) {
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool little = bytes.startsWith("\xFF\xFE");
        const auto at = [&](qsizetype i) {
            return little ? char16_t(uchar(bytes[i]) | uchar(bytes[i + 1]) << 8)
                          : char16_t(uchar(bytes[i]) << 8 | uchar(bytes[i + 1]));
        };
        qsizetype i = 2;
        while (i + 1 < bytes.size() &&
               (at(i) == u' ' || at(i) == u'\t' || at(i) == u'\r' || at(i) == u'\n'))
            i += 2;
        if (i + 1 >= bytes.size())
            return false;
        if (at(i) == u'<')
            return true;
        return rowOfMarks((bytes.size() - i) & ~qsizetype(1), [&](qsizetype j) {
            const char16_t c = at(i + j);
            return LookedAt{markOf(c), 2, c < 0x80 ? char(c) : '\0'};
        });
    }
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < bytes.size() && htmltext::isBlank(bytes[i]))
        ++i;
    if (i >= bytes.size())
        return false;
    const auto *u = reinterpret_cast<const unsigned char *>(bytes.constData()) + i;
    const qsizetype left = bytes.size() - i;
    // ISO-2022-JP begins its text with the escape into kanji.
    if (u[0] == '<' || bytes.mid(i, 3) == "\x1B$B")
        return true;
    // A fragment may begin with its first square, in any of the encodings read undeclared.
    for (const auto markIn : {shiftJisMark, utf8Mark, eucJpMark}) {
        if (markIn(u, left).mark == Mark::None)
            continue;
        return rowOfMarks(left, [&](qsizetype j) {
            const MarkAt m = markIn(u + j, left - j);
            return m.mark != Mark::None ? LookedAt{m.mark, m.bytes, '\0'}
                                        : LookedAt{Mark::None, 1, u[j] < 0x80 ? char(u[j]) : '\0'};
        });
    }
    return false;
}

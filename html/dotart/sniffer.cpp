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

// Whether bytes of text (no control characters but blanks and the escapes of ISO-2022-JP) hold a
// square or an outline in any of the encodings read undeclared: a page that begins with a line
// of text may hold the picture further down, or marks inside its lines that its reader names.
bool marksInText(const unsigned char *u, qsizetype size) {
    while (size > 0 && (u[size - 1] == '\0' || u[size - 1] == 0x1A))
        --size; // as the reader, which drops the padding after the text
    bool marks = false;
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char b = u[i];
        if (b < 0x20 && !htmltext::isBlank(char(b)) && b != 0x1B)
            return false;
        if (marks || b < 0x80)
            continue;
        for (const auto markIn : {shiftJisMark, utf8Mark, eucJpMark}) {
            const Mark mark = markIn(u + i, size - i).mark;
            marks = marks || mark == Mark::Square || mark == Mark::Outline;
        }
    }
    return marks;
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
        if (markOf(at(i)) != Mark::None)
            return rowOfMarks((bytes.size() - i) & ~qsizetype(1), [&](qsizetype j) {
                const char16_t c = at(i + j);
                return LookedAt{markOf(c), 2, c < 0x80 ? char(c) : '\0'};
            });
        for (; i + 1 < bytes.size(); i += 2) {
            const char16_t c = at(i);
            if (c < 0x20 && c != u'\t' && c != u'\r' && c != u'\n' && c != u'\f')
                return false;
            if (const Mark mark = markOf(c); mark == Mark::Square || mark == Mark::Outline)
                return true;
        }
        return false;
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
    // A fragment may begin with its first square, in any of the encodings read undeclared;
    // text that merely begins with a square is a text about it.
    for (const auto markIn : {shiftJisMark, utf8Mark, eucJpMark}) {
        if (markIn(u, left).mark == Mark::None)
            continue;
        return rowOfMarks(left, [&](qsizetype j) {
            const MarkAt m = markIn(u + j, left - j);
            return m.mark != Mark::None ? LookedAt{m.mark, m.bytes, '\0'}
                                        : LookedAt{Mark::None, 1, u[j] < 0x80 ? char(u[j]) : '\0'};
        });
    }
    return marksInText(u, left);
}

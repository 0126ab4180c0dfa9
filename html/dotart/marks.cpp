#include "html/dotart/marks.h"

namespace dotart {

MarkAt eucJpMark(const unsigned char *u, qsizetype left) {
    if (left < 2)
        return {};
    if (u[0] == 0xA2 && (u[1] == 0xA3 || u[1] == 0xA1)) // ■ ◆
        return {Mark::Square, 2};
    if (u[0] == 0xA1 && u[1] == 0xFC) // ●
        return {Mark::Square, 2};
    if ((u[0] == 0xA2 && u[1] == 0xA2) || (u[0] == 0xA1 && (u[1] == 0xFB || u[1] == 0xFE)))
        return {Mark::Outline, 2}; // □ ○ ◇
    if (u[0] == 0xA1 && u[1] == 0xA1)
        return {Mark::Blank, 2, true};
    return {};
}

bool breaksWithoutSpace(char32_t c) {
    // Hangul is wide but spaced by its words, so a line break between its syllables stays a
    // space: its Jamo, compatibility Jamo, syllables and half-width forms are left out.
    const bool hangul = (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) ||
                        (c >= 0xA960 && c <= 0xA97F) || (c >= 0xAC00 && c <= 0xD7FF) ||
                        (c >= 0xFFA0 && c <= 0xFFDC);
    if (hangul)
        return false;
    // The blocks of East Asian Width W and F (ideographs, kana, CJK symbols and punctuation,
    // full-width forms), and H (half-width katakana and symbols).
    return (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xA000 && c <= 0xA4CF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF01 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0xFF61 && c <= 0xFF9F) ||
           (c >= 0xFFE8 && c <= 0xFFEE) || (c >= 0x20000 && c <= 0x3FFFD);
}

int characterBytes(const unsigned char *u, qsizetype left, Encoding encoding) {
    // Read before left is checked, so the caller must have at least one byte.
    const unsigned char b = u[0];
    int n = 1;
    if (encoding == Encoding::ShiftJis) {
        // Half-width katakana, 0xA1 to 0xDF, fall between the two ranges and stay one byte.
        if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))
            n = 2;
    } else if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
    }
    // 0xE3 with two bytes left needs three, giving 0; past this check the loop below stays within
    // left.
    if (n > left)
        return 0;
    if (encoding == Encoding::Utf8)
        for (int i = 1; i < n; ++i)
            if ((u[i] & 0xC0) != 0x80)
                return 1; // not a character: a byte of its own
    return n;
}

} // namespace dotart

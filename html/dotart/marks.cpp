/*
 * Matches the two-byte EUC-JP spellings of the drawing marks, and measures a character's bytes so
 * that text can be stepped over whole.
 */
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
        return {Mark::Blank, 2};
    return {};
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

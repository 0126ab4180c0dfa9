#pragma once

#include <QtGlobal>

#include <cstdint>

// The characters a dot picture is drawn with, and how each encoding the reader takes spells them.
namespace dotart {

// The encodings a page is read in; any other is converted to UTF-8 first.
enum class Encoding { ShiftJis, Utf8 };

// What a character is to the picture: a cell in the colour around it, a cell of the background
// drawn as an outline, a blank cell of the background, or none.
enum class Mark : std::uint8_t { None, Square, Outline, Blank };

// The mark a character stands for: the squares, the outlines, the blanks.
inline Mark markOf(char32_t c) {
    switch (c) {
    case 0x25A0: // ■
    case 0x25CF: // ●
    case 0x25C6: // ◆
    case 0x2588: // █
        return Mark::Square;
    case 0x25A1: // □
    case 0x25CB: // ○
    case 0x25C7: // ◇
        return Mark::Outline;
    case 0x3000: // full-width space
    case 0x00A0: // no-break space
    case 0x2003: // em space
        return Mark::Blank;
    default:
        return Mark::None;
    }
}

// A mark found in the bytes, and how many bytes it takes.
struct MarkAt {
    Mark mark = Mark::None;
    int bytes = 0;
    bool wide = false; // the full-width space, of East Asian Width F
};

// Whether a character is of East Asian Width F, W or H and no Hangul: CSS removes a line break
// in the source between two such characters, and makes any other a space.
bool breaksWithoutSpace(char32_t c);

// Whether a line break in the source between the two characters shows as nothing, by CSS's rule
// for segment breaks; otherwise it shows as a space.
inline bool segmentBreakVanishes(char32_t before, char32_t after) {
    return breaksWithoutSpace(before) && breaksWithoutSpace(after);
}

inline MarkAt shiftJisMark(const unsigned char *u, qsizetype left) {
    if (left < 2 || u[0] != 0x81)
        return {};
    switch (u[1]) {
    case 0xA1: // ■
    case 0x9C: // ●
    case 0x9F: // ◆
        return {Mark::Square, 2};
    case 0xA0: // □
    case 0x9B: // ○
    case 0x9E: // ◇
        return {Mark::Outline, 2};
    case 0x40: // full-width space
        return {Mark::Blank, 2, true};
    default:
        return {};
    }
}

inline MarkAt utf8Mark(const unsigned char *u, qsizetype left) {
    if (left >= 2 && u[0] == 0xC2 && u[1] == 0xA0)
        return {Mark::Blank, 2};
    if (left < 3 || (u[0] != 0xE2 && u[0] != 0xE3))
        return {};
    const char32_t c = (char32_t(u[0] & 0x0F) << 12) | (char32_t(u[1] & 0x3F) << 6) | (u[2] & 0x3F);
    if ((u[1] & 0xC0) != 0x80 || (u[2] & 0xC0) != 0x80)
        return {};
    const Mark mark = markOf(c);
    return mark == Mark::None ? MarkAt{} : MarkAt{mark, 3, c == 0x3000};
}

MarkAt eucJpMark(const unsigned char *u, qsizetype left);

// How many bytes the character at u takes, or 0 when it is cut off by the end of the input.
int characterBytes(const unsigned char *u, qsizetype left, Encoding encoding);

} // namespace dotart

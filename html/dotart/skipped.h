#pragma once

#include "html/dotart/spacing.h"
#include "model/result.h"

#include <QString>
#include <QStringList>

#include <string_view>

namespace dotart {

// A count of things in Japanese: "3 つ", "12 個".
QString things(int n);

// What the reader skipped or could not follow, and the Japanese sentences that say so: the
// warnings of a picture read, or the reason a page holds none.
class SkippedContent {
public:
    // A row of text dropped, a heading's or not, with squares in it or not.
    void textRow(bool heading, bool squares);
    void image() { ++m_images; }
    void rule() { ++m_rules; }
    void embed() { ++m_embeds; }
    void control() { ++m_controls; }
    void frame() { ++m_frames; }
    void paintedTableCell() { ++m_paintedCells; }
    void tableCellWithSquares() { ++m_cellsWithSquares; }
    void squaresInScript() { m_squaresInScript = true; }
    void externalScript() { m_externalScript = true; }
    void externalSheet() { m_externalSheet = true; }
    // What the page's style sheets say that the reader does not follow.
    void styleNotes(const QStringList &notes) { m_styleNotes << notes; }
    void unsureClose() { ++m_unsureCloses; }
    // A colour of a style attribute that CSS cannot use, ignored.
    void unusableColour(const QString &value);
    // Marks shown with CSS letter-spacing after each, or blanks widened by word-spacing.
    void letterSpacing(const Spacing &spacing);
    void wordSpacing(const Spacing &spacing);

    // What stopped reading short, by the line it is on.
    void unclosedRaw(int line, std::string_view name);
    void unclosedComment(int line);
    void unclosedTag(int line);
    // The bytes of a character the end of the file cut off.
    void cutCharacter(const QString &bytes);

    int cellsWithSquares() const { return m_cellsWithSquares; }

    // The reason a page without a block of square rows is refused.
    Failure nothingToRead() const;
    // The warnings of a picture read from the block `chosen` of `blocks`, in `pages` pages;
    // `depth` is the bound on open tags past which a closing FONT is not sure.
    void addWarnings(QStringList &warnings, int blocks, int chosen, int pages,
                     std::size_t depth) const;

private:
    QStringList items() const;

    int m_textLines = 0;
    int m_headingLines = 0;
    bool m_squaresInText = false;
    int m_images = 0;
    int m_rules = 0;
    int m_embeds = 0;
    int m_controls = 0;
    int m_frames = 0;
    int m_paintedCells = 0;
    int m_cellsWithSquares = 0;
    bool m_squaresInScript = false;
    bool m_externalScript = false;
    bool m_externalSheet = false;
    QStringList m_styleNotes;
    int m_unsureCloses = 0;
    QStringList m_notes; // warnings found on the way
    QStringList m_unusableColours;
    int m_moreUnusableColours = 0;
    QStringList m_spacings; // each spacing named once
    QString m_cutCharacter;
};

} // namespace dotart

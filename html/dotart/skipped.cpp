#include "html/dotart/skipped.h"

namespace dotart {

namespace {

// Table cells painted with a colour of their own, from which on a page without rows of squares
// is a picture drawn with a table.
constexpr int kPaintedCellsOfATable = 4;

// "A", "A と B", "A、B と C".
QString listed(const QStringList &items) {
    // An empty list gives an empty string here; last() below needs at least one item.
    if (items.size() <= 1)
        return items.value(0);
    return items.mid(0, items.size() - 1).join(QStringLiteral("、")) + QStringLiteral("と") +
           items.last();
}

// A tag's name as the messages write it.
QString upperName(std::string_view name) {
    return QLatin1String(name.data(), static_cast<qsizetype>(name.size())).toString().toUpper();
}

} // namespace

QString things(int n) {
    // Japanese counts small numbers with another word: 9 gives "9 つ", 10 gives "10 個".
    return n < 10 ? QStringLiteral("%1 つ").arg(n) : QStringLiteral("%1 個").arg(n);
}

void SkippedContent::textRow(bool heading, bool squares) {
    // A row adds to one counter, but squares in any row, heading or not, set the flag for good.
    ++(heading ? m_headingLines : m_textLines);
    m_squaresInText = m_squaresInText || squares;
}

void SkippedContent::unclosedRaw(int line, std::string_view name) {
    m_notes << QStringLiteral("%1 行目の <%2> が閉じていないので、そこから後を読み飛ばし"
                              "ました。")
                   .arg(line)
                   .arg(upperName(name));
}

void SkippedContent::unclosedComment(int line) {
    m_notes << QStringLiteral("%1 行目のコメントが閉じていないので、そこから後を読み飛ばし"
                              "ました。")
                   .arg(line);
}

void SkippedContent::unclosedTag(int line) {
    m_notes << QStringLiteral("%1 行目のタグが閉じないままファイルが終わっているので、その"
                              "タグを読み飛ばしました。")
                   .arg(line);
}

void SkippedContent::unusableColour(const QString &value) {
    if (m_unusableColours.contains(value))
        return;
    if (m_unusableColours.size() < 3)
        m_unusableColours << value;
    else
        ++m_moreUnusableColours;
}

void SkippedContent::letterSpacing(const Spacing &spacing) {
    const QString value =
        QString::fromUtf8(spacing.view().data(), static_cast<qsizetype>(spacing.view().size()));
    const QString key = QStringLiteral("letter-spacing:") + value;
    if (m_spacings.contains(key))
        return;
    m_spacings << key;
    if (spacing.cells > 0)
        m_notes << QStringLiteral("CSS の letter-spacing「%1」で \"■\" のあとにすき間が空いて"
                                  "見えるので、\"■\" の間のすき間をそれぞれ背景色の %2 マスとして"
                                  "読みました。")
                       .arg(value)
                       .arg(spacing.cells);
    else if (spacing.measured)
        m_notes << QStringLiteral("CSS の letter-spacing「%1」のすき間は 1 マスの半分より狭い"
                                  "ので、\"■\" を詰めて読みました。")
                       .arg(value);
    else
        m_notes << QStringLiteral("CSS の letter-spacing「%1」は、\"■\" の間のすき間（または"
                                  "重なり）が何マス分かを決められないので、\"■\" を詰めて読み"
                                  "ました。")
                       .arg(value);
}

void SkippedContent::wordSpacing(const Spacing &spacing) {
    const QString value =
        QString::fromUtf8(spacing.view().data(), static_cast<qsizetype>(spacing.view().size()));
    const QString key = QStringLiteral("word-spacing:") + value;
    if (m_spacings.contains(key))
        return;
    m_spacings << key;
    m_notes << QStringLiteral("CSS の word-spacing「%1」は空白の幅を変えますが、その幅は読まずに、"
                              "空白を 1 マスとして読みました。")
                   .arg(value);
}

void SkippedContent::cutCharacter(const QString &bytes) {
    m_cutCharacter = bytes;
}

// Kinds with a count of zero are left out, so an empty list means that none of these six was met.
// Frames, painted cells and scripts are not among them; nothingToRead() asks for those itself.
QStringList SkippedContent::items() const {
    QStringList items;
    if (m_headingLines > 0)
        items << QStringLiteral("見出しの文字 %1 行").arg(m_headingLines);
    if (m_textLines > 0)
        items << QStringLiteral("文字 %1 行").arg(m_textLines);
    if (m_images > 0)
        items << QStringLiteral("画像 ") + things(m_images);
    if (m_rules > 0)
        items << QStringLiteral("横線 %1 本").arg(m_rules);
    if (m_embeds > 0)
        items << QStringLiteral("埋め込みの部品 ") + things(m_embeds);
    if (m_controls > 0)
        items << QStringLiteral("フォームの部品 ") + things(m_controls);
    return items;
}

Failure SkippedContent::nothingToRead() const {
    QString why;
    const QStringList items = this->items();
    // The order of the cases decides the reason: with 4 painted cells the table is named even if a
    // script holds squares too, while 3 cells fall through to the cases below.
    if (m_paintedCells >= kPaintedCellsOfATable) {
        why = QStringLiteral("表で描かれたドット絵は読めません。色を塗った表のマスが %1 個あり、"
                             "\"■\" の並ぶ行はありません。")
                  .arg(m_paintedCells);
    } else if (m_squaresInScript) {
        why = QStringLiteral("スクリプトで描かれたドット絵は読めません。\"■\" は <SCRIPT> の中に"
                             "だけあります。");
    } else if (m_frames > 0) {
        why = QStringLiteral("フレームに分かれたページで、ドット絵はありません。ドット絵は、"
                             "フレームの中に開くページのほうにあります。");
    } else if (m_squaresInText) {
        // The list in the brackets cannot be empty: textRow(), which sets this flag, counts the
        // row as well.
        why = QStringLiteral("\"■\" は文字の行の中にだけあり、\"■\" だけが並ぶ行はありません"
                             "（%1）。")
                  .arg(listed(items));
    } else if (m_externalScript) {
        why = QStringLiteral("スクリプトで描かれたドット絵は読めません。ページに \"■\" はなく、"
                             "<SCRIPT> が別のファイルを読み込んで描いています。");
    } else if (!items.isEmpty()) {
        why = QStringLiteral("ドット絵の \"■\" の行がありません。このファイルにあるのは%1です。")
                  .arg(listed(items));
    } else {
        why = QStringLiteral("\"■\" がひとつもありません。");
    }
    if (!m_cutCharacter.isEmpty())
        why += QStringLiteral("ファイルの最後のバイト %1 は文字の途中で切れています。")
                   .arg(m_cutCharacter);
    // No separator is needed, since each note ends with its own "。".
    return {why + m_notes.join(QString())};
}

void SkippedContent::addWarnings(QStringList &warnings, int blocks, int chosen, int pages,
                                 std::size_t depth) const {
    if (const QStringList items = this->items(); !items.isEmpty())
        warnings << listed(items) + QStringLiteral("を読み飛ばしました。");
    if (blocks > 1) {
        QString text = QStringLiteral("ドット絵（\"■\" の行のまとまり）が %1あり、%2 番目を"
                                      "読みました。")
                           .arg(things(blocks))
                           .arg(chosen);
        if (pages > 1)
            text += QStringLiteral("このファイルには HTML のページ %1 枚分がつながっています。")
                        .arg(pages);
        warnings << text;
    }
    warnings << m_styleNotes;
    if (!m_unusableColours.isEmpty()) {
        QString named =
            QStringLiteral("「%1」").arg(m_unusableColours.join(QStringLiteral("」「")));
        if (m_moreUnusableColours > 0)
            named +=
                QStringLiteral("など %1 個").arg(m_unusableColours.size() + m_moreUnusableColours);
        warnings << QStringLiteral("style の色%1は使えない値なので、ブラウザと同じくその指定は"
                                   "ないものとして、まわりの色で読みました。")
                        .arg(named);
    }
    if (m_externalSheet)
        warnings << QStringLiteral("LINK で読み込むスタイルシートは読めないので、その色の指定は"
                                   "読んでいません。");
    if (m_unsureCloses > 0)
        warnings << QStringLiteral("閉じない FONT が %1 段を超えて重なっているので、そのあとの "
                                   "</FONT> %2 個では、前の色に戻さずに読みました。")
                        .arg(depth)
                        .arg(m_unsureCloses);
    if (!m_cutCharacter.isEmpty())
        warnings << QStringLiteral("ファイルの最後のバイト %1 は文字の途中で切れているので、"
                                   "読み飛ばしました。")
                        .arg(m_cutCharacter);
    warnings << m_notes;
}

} // namespace dotart

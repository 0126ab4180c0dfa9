#include "convert/options.h"

#include <algorithm>

namespace {

// The columns a text takes on a terminal: East Asian wide characters take two.
int displayWidth(QStringView text) {
    int width = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                          (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                          (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                          (u >= 0xFFE0 && u <= 0xFFE6) || u == 0x25A0;
        width += wide ? 2 : 1;
    }
    return width;
}

// Breaks Japanese text into lines of at most width columns: between wide characters or at a
// space, never inside a word of Latin letters, before a closing mark or after an opening one.
QStringList wrapped(const QString &text, int width) {
    const auto isWide = [](QChar c) { return displayWidth(QStringView(&c, 1)) == 2; };
    const QString noBreakBefore = QStringLiteral("。、）」』，．・");
    const QString noBreakAfter = QStringLiteral("（「『");
    // The text cut into pieces that are never broken: a wide character, or a run of others.
    QStringList pieces;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype end = i + 1;
        if (!isWide(text[i]) && text[i] != QLatin1Char(' '))
            while (end < text.size() && !isWide(text[end]) && text[end] != QLatin1Char(' '))
                ++end;
        pieces << text.mid(i, end - i);
        i = end;
    }
    QStringList lines;
    QString line;
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        // A piece goes with the marks that may not start a line after it.
        QString unit = pieces[k];
        while (k + 1 < pieces.size() && noBreakBefore.contains(pieces[k + 1]))
            unit += pieces[++k];
        while (noBreakAfter.contains(unit.back()) && k + 1 < pieces.size())
            unit += pieces[++k];
        if (!line.isEmpty() && displayWidth(line) + displayWidth(unit) > width) {
            lines << line.trimmed();
            line.clear();
            if (unit == QLatin1String(" "))
                continue;
        }
        line += unit;
    }
    if (!line.trimmed().isEmpty())
        lines << line.trimmed();
    return lines;
}

QString optionColumn(const OptionText &option) {
    QStringList names;
    for (const QString &name : option.names)
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString column = names.join(QStringLiteral(", "));
    if (!option.valueName.isEmpty())
        column += QLatin1Char(' ') + option.valueName;
    return column;
}

} // namespace

const QList<OptionText> &optionTexts() {
    static const QList<OptionText> texts{
        {{QStringLiteral("page")},
         {},
         QStringLiteral(
             "HTML ページを書きます（既定）。エディタの「HTML出力」と同じバイト列です。"),
         true},
        {{QStringLiteral("fragment")},
         {},
         QStringLiteral("HTML の断片を書きます。「ClipBorad」がコピーする文字列と同じものを、"
                        "--encoding の文字コードで書きます。"),
         true},
        {{QStringLiteral("kvq")},
         {},
         QStringLiteral("KVQ 画像を書きます。「Save (KVQ Format)」と同じバイト列です。幅か高さが "
                        "255 を超える画像は書けません。"),
         true},
        {{QStringLiteral("png")},
         {},
         QStringLiteral("PNG 画像を書きます。1 マスを --scale のピクセルの正方形にします。-o の"
                        "名前が .png で終わるときは、つけなくても PNG です。"),
         true},
        {{QStringLiteral("gif")},
         {},
         QStringLiteral("GIF 画像を書きます（256 色まで）。-o の名前が .gif で終わるときは、"
                        "つけなくても GIF です。"),
         true},
        {{QStringLiteral("scale")},
         QStringLiteral("N"),
         QStringLiteral("画像の 1 マスの大きさを、1 から 32 ピクセルで指定します（既定は 1）。")},
        {{QStringLiteral("font-size")},
         QStringLiteral("数"),
         QStringLiteral("SPAN の font-size に入れる文字の大きさです。ポイントの数を半角数字で"
                        "指定します（既定は 10。12.5 のような小数も使えます。pt はつけません）。")},
        {{QStringLiteral("encoding")},
         QStringLiteral("文字コード"),
         QStringLiteral("ページと断片の文字コードです。shift_jis（既定）か utf-8 を指定します。"
                        "utf-8 のページは META に charset=UTF-8 と書き、BOM はつけません。")},
        {{QStringLiteral("background")},
         QStringLiteral("RRGGBB"),
         QStringLiteral("背景色を持たない入力（画像、BMP、bgcolor のない HTML、断片）の背景色を、"
                        "16 進数 6 桁で指定します。既定は FFFFFF（白。エディタの起動時の背景色）"
                        "です。KVQ 画像と bgcolor のある HTML は自分の背景色のままです。")},
        {{QStringLiteral("block")},
         QStringLiteral("N"),
         QStringLiteral("ドット絵がいくつもあるページから、N 番目のドット絵を読みます（既定は "
                        "1。最初のドット絵です）。")},
        {{QStringLiteral("o"), QStringLiteral("output")},
         QStringLiteral("出力先"),
         QStringLiteral(
             "書き出す先です。入力がひとつのときはファイルの名前を、末尾に「/」を"
             "つけるとフォルダを指定できます（名前は入力のまま、拡張子を .html、"
             ".txt（断片）、.kvq、.png、.gif に変えます）。-o\u00A0- で標準出力に書きます（入力が"
             "ひとつのとき）。-o がなければ、入力と同じフォルダに書きます。")},
        {{QStringLiteral("force")},
         {},
         QStringLiteral("すでにあるファイルを置き換えます。つけなければ置き換えません。"
                        "/dev/null や FIFO のようにファイルでないものには、つけなくても"
                        "書き込みます。")},
        {{QStringLiteral("quiet")},
         {},
         QStringLiteral("進み具合と警告を表示しません。エラーは表示します。")},
        {{QStringLiteral("h"), QStringLiteral("help")},
         {},
         QStringLiteral("この説明を表示して終わります。")},
        {{QStringLiteral("version")}, {}, QStringLiteral("版を表示して終わります。")},
    };
    return texts;
}

QString helpText() {
    constexpr int kWidth = 79;
    int column = 0;
    for (const OptionText &option : optionTexts())
        column = std::max(column, displayWidth(optionColumn(option)));
    column += 4; // two spaces before the names, two after
    QString text = QStringLiteral("使い方: kvq-convert [オプション] 入力ファイル...\n"
                                  "\n");
    const auto paragraph = [&](const QString &words) {
        text += wrapped(words, kWidth).join(QLatin1Char('\n')) + QLatin1String("\n\n");
    };
    paragraph(QStringLiteral(
        "KVQ 画像（.kvq）、BMP、PNG、GIF、JPEG の画像、ドット絵の HTML を、ドット絵の "
        "HTML ページ、HTML の断片、KVQ 画像、PNG か GIF の画像に変換します。入力の形式は中身で"
        "見分けます。"));
    const auto group = [&](const QString &heading, bool outputKinds) {
        text += heading + QLatin1Char('\n');
        for (const OptionText &option : optionTexts()) {
            if (option.outputKind != outputKinds)
                continue;
            const QString names = QStringLiteral("  ") + optionColumn(option);
            const QStringList lines = wrapped(option.description, kWidth - column);
            text += names + QString(column - displayWidth(names), QLatin1Char(' ')) +
                    lines.join(QLatin1Char('\n') + QString(column, QLatin1Char(' '))) +
                    QLatin1Char('\n');
        }
        text += QLatin1Char('\n');
    };
    group(QStringLiteral("出力の種類（どれかひとつを指定します）:"), true);
    group(QStringLiteral("オプション:"), false);
    paragraph(QStringLiteral(
        "ドット絵の HTML は、ブラウザで見えるとおりに読みます。「■」（「●」「◆」「█」も）ひとつ"
        "が 1 マス、<BR> が行の終わりです（PRE の中では改行が行の終わり）。マスの色は FONT の "
        "color や style の color、背景色は BODY の bgcolor で、色は #RRGGBB、RRGGBB、#RGB、"
        "色の名前（red など）、rgb(…) で書けます。色の「120080」は RGB(0x12, 0x00, 0x80) として"
        "読みます（ボタン文字のシステムカラーもこのコードで書かれます）。"));
    paragraph(QStringLiteral(
        "「　」と &nbsp; は背景色のマスです。枠だけの「□」「○」「◇」も背景色のマスとして読み、"
        "警告を出します。長さのそろわない行は背景色で埋めて、警告を出します。"));
    paragraph(QStringLiteral(
        "読むのは \"■\" の行のまとまりひとつで、見出し、文字、画像、横線などは読み飛ばし、"
        "何を読み飛ばしたかを警告で知らせます。まとまりがいくつもあるページでは --block で"
        "選びます。表やスクリプトで描かれたもの、フレームのページは、わけを示して読みません。"));
    paragraph(QStringLiteral(
        "文字コードは、Shift_JIS、UTF-8、BOM のある UTF-16、EUC-JP、ISO-2022-JP を中身から"
        "見分け、META の charset があればそれに従います（sjis、cp932、windows-31j などの別名"
        "も）。"));
    paragraph(QStringLiteral(
        "画像は、PNG、GIF、JPEG と、どの色数の BMP（RLE、ビットフィールドも）も読みます。透明な"
        "ところは背景色に重ねます。途中で切れた画像や壊れた画像は、わけを示して読みません。"));
    text += wrapped(QStringLiteral("終了ステータスは、すべて変換できたとき 0、変換できなかった"
                                   "入力があるとき 1、コマンドラインが誤っているとき 2 です。"),
                    kWidth)
                .join(QLatin1Char('\n')) +
            QLatin1Char('\n');
    return text;
}

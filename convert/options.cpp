/*
 * Keeps the converter's command-line options in one table and builds the Japanese help text from
 * it. The table is a written list, joined at first use with the entries from imageOptionTexts().
 * helpText() lists the joined table in two groups, the kinds of output and the other options, then
 * adds paragraphs on how input is read and on the exit status. Format names and output extensions
 * come from functions, while the limits, defaults and character codes in the sentences are literal
 * text that has to be kept in step by hand.
 */
#include "convert/options.h"

#include "convert/convert.h"
#include "files/formats.h"

// Both lists are function statics, built on the first call and kept until the program ends, so a
// caller may hold on to the reference. The closing true on page, fragment, kvq, png and gif puts
// them in the help's group of output kinds.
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
             "つけるとフォルダを指定できます（名前は入力のまま、拡張子を %1、"
             "%2（断片）、%3、%4、%5 に変えます）。-o\u00A0- で標準出力に書きます（入力が"
             "ひとつのとき）。-o がなければ、入力と同じフォルダに書きます。")
             .arg(outputExtension(FileKind::Page), outputExtension(FileKind::Fragment),
                  outputExtension(FileKind::Picture), outputExtension(FileKind::Png),
                  outputExtension(FileKind::Gif))},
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
    // The image options follow --block, before the output's place.
    static const QList<OptionText> all = [] {
        QList<OptionText> list = texts;
        // The place is found by name, so entries can be added or moved without touching this
        // search. An entry named block has to stay in the table: without it the loop would stop at
        // the list's size and the insert below would go past the end.
        qsizetype at = 0;
        while (at < list.size() && !list[at].names.contains(QStringLiteral("block")))
            ++at;
        // Raising the index before each insert puts the image options behind --block in their own
        // order. With --block at index 9, two image options would take 10 and 11 and move -o from
        // 10 to 12.
        for (const OptionText &option : imageOptionTexts())
            list.insert(++at, option);
        return list;
    }();
    return all;
}

QString helpText() {
    // Measured over the whole table and not group by group, so that the explanations in both lists
    // start at the same column.
    const int column = optionsColumn(optionTexts());
    QString text = QStringLiteral("使い方: kvq-convert [オプション] 入力ファイル...\n"
                                  "\n");
    text += helpParagraph(
        QStringLiteral("%1 を、%2 ページ、%3、%4、%5 か %6 の画像に変換します。入力の形式は中身で"
                       "見分けます。")
            .arg(readableFormatNames(), fileFormat(FileKind::Page).name,
                 fileFormat(FileKind::Fragment).name, fileFormat(FileKind::Picture).name,
                 fileFormat(FileKind::Png).name, fileFormat(FileKind::Gif).name));
    // Keeps the options whose outputKind matches, in table order, and appends them straight to the
    // text, so the order of the calls is the order in the help.
    const auto group = [&](const QString &heading, bool outputKinds) {
        QList<OptionText> listed;
        for (const OptionText &option : optionTexts())
            if (option.outputKind == outputKinds)
                listed << option;
        text += heading + QLatin1Char('\n') + optionLines(listed, column) + QLatin1Char('\n');
    };
    group(QStringLiteral("出力の種類（どれかひとつを指定します）:"), true);
    group(QStringLiteral("オプション:"), false);
    text += helpParagraph(QStringLiteral(
        "ドット絵の HTML は、ブラウザで見えるとおりに読みます。「■」（「●」「◆」「█」も）ひとつ"
        "が 1 マス、<BR> が行の終わりです（PRE の中では改行が行の終わり）。マスの色は FONT の "
        "color や style の color、背景色は BODY の bgcolor で、色は #RRGGBB、RRGGBB、#RGB、"
        "色の名前（red など）、rgb(…) で書けます。色の「120080」は RGB(0x12, 0x00, 0x80) として"
        "読みます（ボタン文字のシステムカラーもこのコードで書かれます）。"));
    text += helpParagraph(QStringLiteral(
        "「　」と &nbsp; は背景色のマスです。枠だけの「□」「○」「◇」も背景色のマスとして読み、"
        "警告を出します。長さのそろわない行は背景色で埋めて、警告を出します。"));
    text += helpParagraph(QStringLiteral(
        "読むのは \"■\" の行のまとまりひとつで、見出し、文字、画像、横線などは読み飛ばし、"
        "何を読み飛ばしたかを警告で知らせます。まとまりがいくつもあるページでは --block で"
        "選びます。表やスクリプトで描かれたもの、フレームのページは、わけを示して読みません。"));
    text += helpParagraph(QStringLiteral(
        "文字コードは、Shift_JIS、UTF-8、BOM のある UTF-16、EUC-JP、ISO-2022-JP を中身から"
        "見分け、META の charset があればそれに従います（sjis、cp932、windows-31j などの別名"
        "も）。"));
    text += helpParagraph(
        QStringLiteral("画像は、%1 を読みます（BMP はどの色数も、RLE、ビットフィールドも）。透明な"
                       "ところは背景色に重ねます。途中で切れた画像や壊れた画像は、わけを示して"
                       "読みません。")
            .arg(imageFormatNames()));
    // The statuses 0, 1 and 2 are plain text here: a change to what the program returns has to be
    // made in this sentence as well.
    text +=
        helpParagraph(QStringLiteral("終了ステータスは、すべて変換できたとき 0、変換できなかった"
                                     "入力があるとき 1、コマンドラインが誤っているとき 2 です。"));
    text.chop(1); // one line end after the last paragraph
    return text;
}

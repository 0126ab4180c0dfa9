#include "convert/commandline.h"

#include "files/fileio.h"
#include "model/version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cstdio>
#include <optional>

#include <unistd.h>

namespace {

// Inputs beyond this many show a progress line on a terminal.
constexpr int kQuietInputs = 3;

const QString kProgram = QStringLiteral("kvq-convert");

Failure usage(const QString &why) {
    return {why};
}

std::optional<Color> backgroundFrom(const QString &text) {
    const QByteArray code = text.toLatin1();
    return colorFromCode(std::string_view(code.constData(), static_cast<std::size_t>(code.size())));
}

void writeErr(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

// Messages and the progress line share standard error; a message first clears the line.
class Reporter {
public:
    Reporter(int total, bool quiet)
        : m_total(total), m_quiet(quiet),
          m_progress(!quiet && total > kQuietInputs && isatty(STDERR_FILENO)) {}
    ~Reporter() { clearLine(); }

    void progress(int done) {
        if (!m_progress)
            return;
        writeErr(QStringLiteral("\r%1: %2/%3 件を変換中").arg(kProgram).arg(done).arg(m_total));
        m_lineShown = true;
    }
    void error(const QString &message) { say(message); }
    void warning(const QString &message) {
        if (!m_quiet)
            say(message);
    }

private:
    void say(QString message) {
        clearLine();
        message.replace(QLatin1Char('\n'), QLatin1Char(' '));
        writeErr(kProgram + QStringLiteral(": ") + message + QLatin1Char('\n'));
    }
    void clearLine() {
        if (m_lineShown)
            writeErr(QStringLiteral("\r\x1b[K"));
        m_lineShown = false;
    }

    int m_total;
    bool m_quiet;
    bool m_progress;
    bool m_lineShown = false;
};

Result<> writeStandardOutput(const QByteArray &bytes) {
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush())
        return Failure{
            QStringLiteral("標準出力に書き込めませんでした（%1）。").arg(out.errorString())};
    return {};
}

// Where one input's output goes, by the -o given.
QString targetFor(const QString &input, const CommandLine &line, bool toFolder) {
    const QString name = QFileInfo(input).completeBaseName() + outputExtension(line.options.output);
    if (line.output.isEmpty()) {
        const QString folder = QFileInfo(input).path();
        return folder == QLatin1String(".") ? name : QDir(folder).filePath(name);
    }
    if (toFolder)
        return QDir(line.output).filePath(name);
    return line.output;
}

} // namespace

Result<CommandLine> parseCommandLine(const QStringList &arguments) {
    CommandLine line;
    std::optional<OutputKind> kind;
    bool optionsEnd = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString arg = arguments[i];
        if (optionsEnd || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            line.inputs << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        std::optional<QString> inlineValue;
        if (arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='))) {
            const qsizetype eq = arg.indexOf(QLatin1Char('='));
            inlineValue = arg.mid(eq + 1);
            arg.truncate(eq);
        }
        const auto value = [&]() -> std::optional<QString> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 < arguments.size())
                return arguments[++i];
            return std::nullopt;
        };
        const auto flag = [&](bool &target) -> std::optional<Failure> {
            if (inlineValue)
                return usage(QStringLiteral("%1 は値をとりません。").arg(arg));
            target = true;
            return std::nullopt;
        };
        const auto output = [&](OutputKind k) -> std::optional<Failure> {
            if (inlineValue)
                return usage(QStringLiteral("%1 は値をとりません。").arg(arg));
            if (kind && *kind != k)
                return usage(QStringLiteral("--page、--fragment、--kvq はどれかひとつだけ指定"
                                            "できます。"));
            kind = k;
            return std::nullopt;
        };
        std::optional<Failure> failed;
        if (arg == QLatin1String("--page")) {
            failed = output(OutputKind::Page);
        } else if (arg == QLatin1String("--fragment")) {
            failed = output(OutputKind::Fragment);
        } else if (arg == QLatin1String("--kvq")) {
            failed = output(OutputKind::Picture);
        } else if (arg == QLatin1String("--force")) {
            failed = flag(line.force);
        } else if (arg == QLatin1String("--quiet")) {
            failed = flag(line.quiet);
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            failed = flag(line.help);
        } else if (arg == QLatin1String("--version")) {
            failed = flag(line.version);
        } else if (arg == QLatin1String("--font-size") || arg == QLatin1String("--encoding") ||
                   arg == QLatin1String("--background") || arg == QLatin1String("--output") ||
                   arg == QLatin1String("-o")) {
            const std::optional<QString> v = value();
            if (!v)
                return usage(QStringLiteral("%1 のあとに値がありません。").arg(arg));
            if (arg == QLatin1String("--font-size")) {
                line.options.fontSize = *v;
            } else if (arg == QLatin1String("--encoding")) {
                const QString e = v->toLower();
                if (e == QLatin1String("shift_jis") || e == QLatin1String("shift-jis") ||
                    e == QLatin1String("sjis"))
                    line.options.encoding = TextEncoding::ShiftJis;
                else if (e == QLatin1String("utf-8") || e == QLatin1String("utf8"))
                    line.options.encoding = TextEncoding::Utf8;
                else
                    return usage(QStringLiteral("--encoding には shift_jis か utf-8 を指定します"
                                                "（「%1」は使えません）。")
                                     .arg(*v));
            } else if (arg == QLatin1String("--background")) {
                const std::optional<Color> c = backgroundFrom(*v);
                if (!c)
                    return usage(QStringLiteral("--background には RRGGBB（16 進数 6 桁）を指定"
                                                "します（「%1」は使えません）。")
                                     .arg(*v));
                line.options.background = *c;
            } else {
                if (v->isEmpty())
                    return usage(QStringLiteral("-o のあとの出力先が空です。"));
                line.output = *v;
            }
        } else {
            return usage(QStringLiteral("知らないオプション %1 です。").arg(arguments[i]));
        }
        if (failed)
            return *failed;
    }
    line.options.output = kind.value_or(OutputKind::Page);
    return line;
}

QString helpText() {
    return QStringLiteral(
        "使い方: kvq-convert [オプション] 入力ファイル...\n"
        "\n"
        "KVQ 画像（.kvq）、BMP などの画像、ドット絵の HTML を、ドット絵の HTML ページ、\n"
        "HTML の断片、KVQ 画像に変換します。入力の形式は中身で見分けます。\n"
        "\n"
        "出力の種類（どれかひとつ）:\n"
        "  --page               HTML ページ。エディタの「HTML出力」と同じバイト列（既定）\n"
        "  --fragment           HTML の断片。「ClipBorad」がコピーする文字列と同じもの\n"
        "                       （--encoding の文字コードで書きます。既定は Shift_JIS）\n"
        "  --kvq                KVQ 画像。「Save (KVQ Format)」と同じバイト列\n"
        "                       （幅・高さが 255 を超える画像は書けません）\n"
        "\n"
        "オプション:\n"
        "  --font-size 文字列   SPAN の font-size に入れる文字列（既定 \"10\"）\n"
        "  --encoding 文字コード  ページと断片の文字コード: shift_jis（既定）か utf-8。\n"
        "                       utf-8 のページは META に charset=UTF-8 と書き、BOM は\n"
        "                       つけません\n"
        "  --background RRGGBB  背景色を持たない入力（画像、BMP、bgcolor のない HTML や\n"
        "                       断片）の背景色。既定は FFFFFF（白、エディタの起動時の\n"
        "                       背景色）。KVQ 画像と bgcolor のある HTML は自分の背景色\n"
        "                       のままです\n"
        "  -o ファイル          出力先のファイル（入力がひとつのとき）\n"
        "  -o フォルダ/         出力先のフォルダ。名前は入力のまま、拡張子を .html、\n"
        "                       .txt（断片）、.kvq に変えます\n"
        "  -o -                 標準出力に書きます（入力がひとつのとき）\n"
        "                       -o がなければ、入力と同じフォルダに書きます\n"
        "  --force              すでにあるファイルを置き換えます（ないと置き換えません）\n"
        "  --quiet              進み具合と警告を表示しません（エラーは表示します）\n"
        "  --help               この説明を表示します\n"
        "  --version            版を表示します\n"
        "\n"
        "ドット絵の HTML は、\"■\"（\"□\"、\"●\"、\"◆\"、\"█\" も）ひとつが 1 マス、\n"
        "<BR> が行の終わり、FONT の color がマスの色、BODY の bgcolor が背景色です。\n"
        "文字コードは Shift_JIS、または BOM か META で UTF-8 と分かるもの。色の \"120080\"\n"
        "は RGB(0x12, 0x00, 0x80) として読みます（ボタン文字のシステムカラーもこの\n"
        "コードで書かれます）。長さのそろわない行は背景色で埋めて警告します。\n"
        "\n"
        "終了ステータス: 0 すべて成功、1 失敗した入力がある、2 コマンドラインの誤り\n");
}

int runConverter(const QStringList &arguments) {
    const Result<CommandLine> parsed = parseCommandLine(arguments.mid(1));
    const auto usageError = [](const QString &why) {
        writeErr(kProgram + QStringLiteral(": ") + why + QLatin1Char('\n') +
                 QStringLiteral("使い方は kvq-convert --help で表示できます。\n"));
        return kExitUsage;
    };
    if (!parsed)
        return usageError(parsed.error());
    const CommandLine &line = parsed.value();
    if (line.help) {
        std::fputs(helpText().toUtf8().constData(), stdout);
        return kExitOk;
    }
    if (line.version) {
        std::fputs(QStringLiteral("%1 %2\n").arg(kProgram, kvqVersion()).toUtf8().constData(),
                   stdout);
        return kExitOk;
    }
    if (line.inputs.isEmpty())
        return usageError(QStringLiteral("入力ファイルがありません。"));
    const bool toStandardOutput = line.output == QLatin1String("-");
    const bool toFolder =
        !toStandardOutput && !line.output.isEmpty() &&
        (line.output.endsWith(QLatin1Char('/')) || QFileInfo(line.output).isDir());
    if (toStandardOutput && line.inputs.size() > 1)
        return usageError(QStringLiteral("-o - （標準出力）に書けるのは入力がひとつのときだけ"
                                         "です。"));
    if (!line.output.isEmpty() && !toStandardOutput && !toFolder && line.inputs.size() > 1)
        return usageError(QStringLiteral("入力が複数あるときは -o にフォルダを指定します（末尾"
                                         "に / をつけます）。"));
    if (toFolder)
        QDir().mkpath(line.output);

    Reporter report(static_cast<int>(line.inputs.size()), line.quiet);
    QSet<QString> written;
    bool anyFailed = false;
    int done = 0;
    for (const QString &input : line.inputs) {
        report.progress(done++);
        const QString target = toStandardOutput ? QString() : targetFor(input, line, toFolder);
        const QString absoluteTarget = QFileInfo(target).absoluteFilePath();
        const auto fail = [&](const QString &message) {
            report.error(message);
            anyFailed = true;
        };
        // Standard output has no file name to give: the input's stands in.
        const auto cannotOutput = [&](const QString &why) {
            return toStandardOutput
                       ? QStringLiteral("「%1」: %2").arg(QDir::toNativeSeparators(input), why)
                       : cannotWrite(target, why);
        };
        if (!toStandardOutput) {
            const QFileInfo targetInfo(target);
            if (targetInfo.exists() &&
                targetInfo.canonicalFilePath() == QFileInfo(input).canonicalFilePath()) {
                fail(cannotWrite(target, QStringLiteral("入力と同じファイルには書き出せません。")));
                continue;
            }
            if (written.contains(absoluteTarget)) {
                fail(cannotWrite(target, QStringLiteral("このファイルには、いま別の入力を書き"
                                                        "出したところです。")));
                continue;
            }
            if (targetInfo.exists() && !line.force) {
                fail(cannotWrite(target, QStringLiteral("ファイルがすでにあります。置き換える"
                                                        "には --force をつけてください。")));
                continue;
            }
        }
        const Result<QByteArray> bytes = readWholeFile(input, kMaxInputBytes);
        if (!bytes) {
            fail(cannotRead(input, bytes.error()));
            continue;
        }
        const Result<InputPicture> picture =
            readInput(bytes.value(), input, line.options.background);
        if (!picture) {
            fail(cannotRead(input, picture.error()));
            continue;
        }
        for (const QString &warning : picture.value().warnings)
            report.warning(
                QStringLiteral("「%1」: %2").arg(QDir::toNativeSeparators(input), warning));
        const Result<QByteArray> out = outputBytes(picture.value().picture, line.options);
        if (!out) {
            fail(cannotOutput(out.error()));
            continue;
        }
        const Result<> saved = toStandardOutput ? writeStandardOutput(out.value())
                                                : writeWholeFile(target, out.value());
        if (!saved) {
            fail(cannotOutput(saved.error()));
            continue;
        }
        if (!toStandardOutput)
            written.insert(absoluteTarget);
    }
    return anyFailed ? kExitFailed : kExitOk;
}

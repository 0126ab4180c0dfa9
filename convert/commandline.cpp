/*
 * Runs the converter from its arguments to its exit status. parseCommandLine() turns the arguments
 * into a CommandLine or a mistake; runConverter() answers help and version, plans all outputs, and
 * only then hands the planned items to convertOne() one after another. convertOne() reads,
 * converts and writes a single input and returns its failure as text, which runConverter() prints
 * through the Reporter. The Reporter owns standard error during the conversions, because the
 * progress line and the messages share it. A mistake in the command line or the plan ends with
 * status 2 before any output is written, while a failed conversion gives 1 after the other inputs
 * have had their turn.
 */
#include "convert/commandline.h"

#include "convert/imageinput.h"
#include "convert/options.h"
#include "convert/runplan.h"
#include "files/fileio.h"
#include "files/filename.h"
#include "files/imagewriters.h"
#include "files/pictureinput.h"
#include "model/version.h"

#include <QCommandLineParser>

#include <cstdio>
#include <optional>

#include <unistd.h>

namespace {

// Inputs beyond this many show a progress line on a terminal.
constexpr int kQuietInputs = 3;

// Heads the messages on standard error and also fills the program-name place that the parser
// expects before the arguments.
const QString kProgram = QStringLiteral("kvq-convert");

// Holds only the reason; runConverter() adds the program's name and the pointer to --help.
Failure usage(const QString &why) {
    return {why};
}

std::optional<Color> backgroundFrom(const QString &text) {
    // The bytes need a variable of their own, because the string_view below only points into them.
    const QByteArray code = text.toLatin1();
    return colorFromCode(std::string_view(code.constData(), static_cast<std::size_t>(code.size())));
}

void writeErr(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    // The progress line ends without a newline, so it is flushed explicitly to appear at once.
    std::fflush(stderr);
}

// Messages and the progress line share standard error; a message first clears the line.
class Reporter {
public:
    // The progress line needs a terminal, no --quiet and more than kQuietInputs inputs: four
    // inputs show it, three do not.
    Reporter(int total, bool quiet)
        : m_total(total), m_quiet(quiet),
          m_progress(!quiet && total > kQuietInputs && isatty(STDERR_FILENO)) {}
    // Removes a progress line still standing when the run ends, so that the shell's prompt starts
    // on an empty line.
    ~Reporter() { clearLine(); }

    void progress(int done) {
        if (!m_progress)
            return;
        // The carriage return draws each count over the one before. The count only rises during a
        // run, so the new text is never shorter and leaves no remains of the old.
        writeErr(QStringLiteral("\r%1: %2/%3 件を変換中").arg(kProgram).arg(done).arg(m_total));
        m_lineShown = true;
    }
    // Errors are printed even with --quiet, which silences warnings and progress only.
    void error(const QString &message) { say(message); }
    void warning(const QString &message) {
        if (!m_quiet)
            say(message);
    }

private:
    void say(QString message) {
        clearLine();
        // Keeps each message on one line, since some failures, such as the one from
        // writeStandardOutput(), have a newline before the system's reason.
        message.replace(QLatin1Char('\n'), QLatin1Char(' '));
        writeErr(kProgram + QStringLiteral(": ") + message + QLatin1Char('\n'));
    }
    void clearLine() {
        // Returns to the first column and erases to the end of the line. It is sent only when a
        // progress line is showing, so redirected output receives no escape codes.
        if (m_lineShown)
            writeErr(QStringLiteral("\r\x1b[K"));
        m_lineShown = false;
    }

    int m_total;
    bool m_quiet;
    bool m_progress;
    bool m_lineShown = false;
};

// errno has to be read directly after the failed write, before another call can change it.
Result<> writeStandardOutput(const ByteSource &bytes) {
    // The system's reason, in the words a file's failed write uses (a full disk, a size limit).
    if (!writeAll(STDOUT_FILENO, bytes))
        return Failure{QStringLiteral("標準出力に書き込めませんでした。\n") +
                       reasonForError(errno)};
    return {};
}

// Converts one input to its planned output; the failure is the message for the user.
Result<> convertOne(const PlannedOutput &item, const CommandLine &line, Reporter &report) {
    // An empty target in the plan stands for standard output.
    const bool toStandardOutput = item.target.isEmpty();
    // Standard output has no file name to give: the input's stands in.
    const auto cannotOutput = [&](const QString &why) {
        return Failure{toStandardOutput
                           ? QStringLiteral("「%1」: %2").arg(displayFileName(item.input), why)
                           : cannotWrite(item.target, why)};
    };
    // A missing input is reported as missing, whatever stands at its output.
    if (item.replacesFile && !line.force && item.inputExists)
        return cannotOutput(QStringLiteral("ファイルがすでにあります。置き換えるには --force を"
                                           "つけてください。"));
    // An input that does not exist also gets this far, and the failed read then supplies its
    // message.
    const Result<InputPicture> picture = readConverterInput(item.input, line.options);
    if (!picture)
        return Failure{cannotRead(item.input, picture.error())};
    // This refers into picture, and the byte source made below refers to the canvas in turn, so
    // picture has to stay alive until the write has finished.
    const Canvas &canvas = picture.value().picture;
    // Warnings leave the conversion a success and do not affect the exit status.
    for (const QString &warning : picture.value().warnings)
        report.warning(QStringLiteral("「%1」: %2").arg(displayFileName(item.input), warning));
    // The page of a picture without cells is what the editor writes, but it has no "■" to
    // read a picture back from.
    if ((canvas.lngImgWid() == 0 || canvas.lngImgHei() == 0) &&
        (line.options.output == FileKind::Page || line.options.output == FileKind::Fragment))
        report.warning(QStringLiteral("「%1」: %2 × %3 の画像なので、書き出すページには「■」が"
                                      "ひとつもありません。このページから画像には戻せません。")
                           .arg(displayFileName(item.input))
                           .arg(canvas.lngImgWid())
                           .arg(canvas.lngImgHei()));
    const Result<ByteSource> out = outputSource(canvas, line.options);
    if (!out)
        return cannotOutput(out.error());
    const Result<> saved = toStandardOutput ? writeStandardOutput(out.value())
                                            : writeWholeFileFrom(item.target, out.value());
    if (!saved)
        return cannotOutput(saved.error());
    return {};
}

} // namespace

// Values are checked even when --help or --version is given, so "--help --scale 0" is reported as
// a mistake. The checks return at the first mistake found.
Result<CommandLine> parseCommandLine(const QStringList &arguments) {
    QCommandLineParser parser;
    if (const Result<> parsed =
            parseOptions(parser, qtOptions(optionTexts()), QStringList{kProgram} + arguments);
        !parsed)
        return usage(parsed.error());

    CommandLine line;
    // Counts the kinds asked for: "--kvq --page" gives 2 and is refused, and 0 lets the extension
    // of the output file decide further down.
    int kinds = 0;
    QStringList options;
    for (const OutputKind &output : outputKinds()) {
        options << QStringLiteral("--") + output.option;
        if (parser.isSet(output.option)) {
            line.options.output = output.kind;
            ++kinds;
        }
    }
    if (kinds > 1)
        return usage(QStringLiteral("%1 はどれかひとつだけ指定できます。")
                         .arg(options.join(QStringLiteral("、"))));
    line.force = parser.isSet(QStringLiteral("force"));
    line.quiet = parser.isSet(QStringLiteral("quiet"));
    line.help = parser.isSet(QStringLiteral("help"));
    line.version = parser.isSet(QStringLiteral("version"));
    if (parser.isSet(QStringLiteral("font-size"))) {
        line.options.fontSize = parser.value(QStringLiteral("font-size"));
        // The text is shown as names are, so that control characters in it stay harmless; a
        // text refused stays refused once shown so.
        if (!checkFontSize(line.options.fontSize))
            return usage(QStringLiteral("--font-size: ") +
                         checkFontSize(displayFileName(line.options.fontSize)).error());
    }
    if (parser.isSet(QStringLiteral("encoding"))) {
        const QString given = parser.value(QStringLiteral("encoding"));
        // Only the comparison is in lower case, so "Shift_JIS" is accepted while a refused name is
        // shown as it was typed.
        const QString e = given.toLower();
        if (e == QLatin1String("shift_jis") || e == QLatin1String("shift-jis") ||
            e == QLatin1String("sjis"))
            line.options.encoding = PageEncoding::ShiftJis;
        else if (e == QLatin1String("utf-8") || e == QLatin1String("utf8"))
            line.options.encoding = PageEncoding::Utf8;
        else
            return usage(QStringLiteral("--encoding には shift_jis か utf-8 を指定します"
                                        "（「%1」は使えません）。")
                             .arg(displayFileName(given)));
    }
    if (parser.isSet(QStringLiteral("background"))) {
        const QString given = parser.value(QStringLiteral("background"));
        const std::optional<Color> c = backgroundFrom(given);
        if (!c)
            return usage(QStringLiteral("--background には RRGGBB（16 進数 6 桁）を指定します"
                                        "（「%1」は使えません）。")
                             .arg(displayFileName(given)));
        line.options.background = *c;
    }
    if (parser.isSet(QStringLiteral("block"))) {
        const QString given = parser.value(QStringLiteral("block"));
        bool ok = false;
        const int block = given.toInt(&ok);
        // There is no upper limit here, as no page has been read yet. A number that overflows int
        // is still refused, because ok is false.
        if (!ok || block < 1 || given.startsWith(QLatin1Char('+')))
            return usage(
                QStringLiteral("--block には 1 からの番号を指定します（「%1」は使えません）。")
                    .arg(displayFileName(given)));
        line.options.block = block;
    }
    if (parser.isSet(QStringLiteral("scale"))) {
        const QString given = parser.value(QStringLiteral("scale"));
        bool ok = false;
        const int scale = given.toInt(&ok);
        if (!ok || scale < 1 || scale > kMaxImageScale || given.startsWith(QLatin1Char('+')))
            return usage(QStringLiteral("--scale には 1 から %1 までの数を指定します（「%2」は"
                                        "使えません）。")
                             .arg(kMaxImageScale)
                             .arg(displayFileName(given)));
        line.options.scale = scale;
    }
    // This reads the palette file too, so a palette that cannot be read counts as a usage mistake
    // and stops the run before any input is opened.
    const Result<ImageCellRequest> cells = imageCellRequest(parser);
    if (!cells)
        return usage(cells.error());
    line.options.cells = cells.value();
    if (parser.isSet(QStringLiteral("output"))) {
        line.output = parser.value(QStringLiteral("output"));
        // An empty output in CommandLine means beside each input, so an empty value typed after -o
        // must not pass for that.
        if (line.output.isEmpty())
            return usage(QStringLiteral("-o のあとの出力先が空です。"));
        // An image file named without a kind of output is written as its extension says.
        if (kinds == 0)
            line.options.output = imageKindFor(line.output).value_or(line.options.output);
    }
    // A page, a fragment or a picture file has no pixels to scale: --scale there is a mistake
    // to tell, not an option to drop.
    if (parser.isSet(QStringLiteral("scale")) && line.options.output != FileKind::Png &&
        line.options.output != FileKind::Gif)
        return usage(QStringLiteral("--scale は画像（PNG か GIF）を書くときだけ指定できます。"
                                    "ページ、断片、KVQ 画像には使えません。"));
    // The list may be empty here; runConverter() complains about that only after help and version
    // have had their turn.
    line.inputs = parser.positionalArguments();
    return line;
}

int runConverter(const QStringList &arguments) {
    // The program's own name is dropped here, and parseCommandLine() puts kProgram in its place.
    const Result<CommandLine> parsed = parseCommandLine(arguments.mid(1));
    const auto usageError = [](const QString &why) {
        writeErr(kProgram + QStringLiteral(": ") + why + QLatin1Char('\n') +
                 QStringLiteral("使い方は kvq-convert --help で表示できます。\n"));
        return kExitUsage;
    };
    if (!parsed)
        return usageError(parsed.error());
    const CommandLine &line = parsed.value();
    // Comes before the check for inputs, so that --help and --version work alone. With both given,
    // help wins.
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
    const OutputPlace place = outputPlaceOf(line.output);
    // Standard output and a single named file can each take one result only, so several inputs are
    // refused before planning.
    if (place.kind == OutputPlace::StandardOutput && line.inputs.size() > 1)
        return usageError(QStringLiteral("-o - （標準出力）に書けるのは入力がひとつのときだけ"
                                         "です。"));
    if (place.kind == OutputPlace::File && line.inputs.size() > 1)
        return usageError(QStringLiteral("入力が複数あるときは -o にフォルダを指定します（末尾"
                                         "に / をつけます）。"));

    // The whole run is planned before anything is written, so that no output can overwrite an
    // input that is still to be read, nor another output.
    const Result<QList<PlannedOutput>> plan = planRun(line.inputs, place, line.options.output);
    if (!plan) {
        // The plan's failure holds one clash per line, and each is printed with the program's name
        // before it.
        for (const QString &clash : plan.error().split(QLatin1Char('\n')))
            writeErr(kProgram + QStringLiteral(": ") + clash + QLatin1Char('\n'));
        writeErr(kProgram + QStringLiteral(": 何も書き出さずに終わります。\n"));
        return kExitUsage;
    }
    // The folder is made only once the plan has passed, so a refused run leaves no new folder
    // behind. Failing to make it is status 1, as the command line itself was right.
    if (place.kind == OutputPlace::Folder) {
        if (const Result<> made = makeFolder(place.path); !made) {
            writeErr(kProgram + QStringLiteral(": ") + made.error() + QLatin1Char('\n'));
            return kExitFailed;
        }
    }

    Reporter report(static_cast<int>(plan.value().size()), line.quiet);
    bool anyFailed = false;
    int done = 0;
    for (const PlannedOutput &item : plan.value()) {
        // Passes the count before this item, failed ones included: five inputs show 0/5 up to 4/5.
        report.progress(done++);
        // A failure is noted and the loop goes on, so one bad input does not keep the rest from
        // being converted.
        if (const Result<> converted = convertOne(item, line, report); !converted) {
            report.error(converted.error());
            anyFailed = true;
        }
    }
    return anyFailed ? kExitFailed : kExitOk;
}

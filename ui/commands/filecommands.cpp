#include "ui/commands/filecommands.h"

#include "editing/editorstate.h"
#include "files/fileio.h"
#include "files/filename.h"
#include "files/pictureinput.h"
#include "html/dotart.h"
#include "ui/common/appfolder.h"
#include "ui/common/messages.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

#include <utility>

namespace {

QString filterOf(FileKind kind) {
    return fileFormat(kind).filter;
}

// The font-size box holds a number for the page's SPAN; other text would make the browser ignore
// the size, so the HTML commands say so instead of writing it.
bool fontSizeUsable(QWidget *window, const QString &typed) {
    const Result<> size = checkFontSize(typed);
    if (!size)
        showError(window, QStringLiteral("HTML を作れません。\n") + size.error());
    return bool(size);
}

} // namespace

FileCommands::FileCommands(QWidget *window, EditorState &state, const QString &appFolder,
                           PointSize pointSize)
    : QObject(window), m_window(window), m_state(state), m_appFolder(appFolder),
      m_pointSize(std::move(pointSize)), m_opener([](const QString &path) {
          return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
      }),
      m_fileDialog(
          [window](CommonDialog::Mode mode, const QString &initialName, const QString &filter) {
              return CommonDialog::choose(window, mode, initialName, filter);
          }) {}

QString FileCommands::documentFile(const QString &name) const {
    return documentFolder(m_appFolder) + QLatin1Char('/') + name;
}

bool FileCommands::openDocument(const QString &path) {
    return m_opener && m_opener(path);
}

std::optional<QString> FileCommands::chooseFile(CommonDialog::Mode mode, const QString &initialName,
                                                const QString &filter) {
    std::optional<QString> path = m_fileDialog(mode, initialName, filter);
    if (!path || path->isEmpty())
        return std::nullopt;
    return path;
}

void FileCommands::Save_Image() {
    const std::optional<QString> path =
        chooseFile(CommonDialog::Mode::Save, documentFile(QStringLiteral("new.kvq")),
                   filterOf(FileKind::Picture));
    if (!path)
        return;
    const Result<ByteSource> bytes = fileFormat(FileKind::Picture).write(m_state.canvas(), {});
    if (!bytes) {
        showError(m_window, bytes.error());
        return;
    }
    if (writeFile(*path, bytes.value()))
        m_state.markSaved();
}

void FileCommands::loadPicture() {
    if (const std::optional<QString> path =
            chooseFile(CommonDialog::Mode::Open, {}, filterOf(FileKind::Picture)))
        open(*path, ReadRules::load());
}

void FileCommands::Open_BMP() {
    if (const std::optional<QString> path =
            chooseFile(CommonDialog::Mode::Open, {}, filterOf(FileKind::Bmp)))
        Load_BMP(*path);
}

void FileCommands::Load_BMP(const QString &path) {
    open(path, ReadRules::bmpImport(m_state.canvas().background()));
}

void FileCommands::openFile(const QString &path) {
    // Told by its content, as the converter tells it; an image keeps the editor's background,
    // as BMP import does, and its transparent pixels show it.
    open(path, ReadRules::anyFormat(m_state.canvas().background()));
}

void FileCommands::open(const QString &path, const ReadRules &rules) {
    const Result<InputPicture> read = readInputFile(path, rules);
    if (!read) {
        // An image larger than the canvas is offered at a size it holds instead.
        if (rules.accept == ReadRules::Accept::AnyFormat && m_tooLarge && m_tooLarge(path))
            return;
        showError(m_window, cannotRead(path, read.error()));
        return;
    }
    const InputPicture &input = read.value();
    if (input.kind == InputKind::Bmp || input.kind == InputKind::Image)
        m_state.importImage(input.picture);
    else
        m_state.setCanvas(input.picture);
    m_state.markSaved();
    if (!input.warnings.isEmpty())
        showError(m_window,
                  QStringLiteral("「%1」を読み込みました。\n%2")
                      .arg(displayFileName(path), input.warnings.join(QLatin1Char('\n'))));
}

bool FileCommands::writeFile(const QString &path, const ByteSource &bytes) {
    const Result<> written = writeWholeFileFrom(path, bytes, FifoReader::MustBeThere);
    if (!written)
        showError(m_window, cannotWrite(path, written.error()));
    return bool(written);
}

bool FileCommands::writePage(const QString &path, const QString &fontSize) {
    // The page the converter writes, by the same writer.
    const Result<ByteSource> page =
        fileFormat(FileKind::Page)
            .write(m_state.canvas(), WriteOptions{fontSize, PageEncoding::ShiftJis});
    return page && writeFile(path, page.value());
}

void FileCommands::exportHtml() {
    const QString size = m_pointSize();
    if (!fontSizeUsable(m_window, size))
        return;
    const std::optional<QString> path =
        chooseFile(CommonDialog::Mode::Save, documentFile(QStringLiteral("new.html")),
                   filterOf(FileKind::Page));
    if (path)
        writePage(*path, size);
}

QString FileCommands::previewPath() const {
    return previewFolder(m_appFolder) + QStringLiteral("/prev.htm");
}

void FileCommands::previewHtml() {
    const QString size = m_pointSize();
    if (!fontSizeUsable(m_window, size))
        return;
    const QString path = previewPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (writePage(path, size) && !openDocument(path))
        showError(m_window, QStringLiteral("プレビューのページを「%1」に書き出しましたが、開ける"
                                           "アプリケーションが見つかりませんでした。このファイルを"
                                           "ブラウザーで開いてください。")
                                .arg(displayFileName(path)));
}

void FileCommands::copyFragment() {
    const QString size = m_pointSize();
    if (fontSizeUsable(m_window, size))
        QGuiApplication::clipboard()->setText(buildFragment(m_state.canvas(), size));
}

void FileCommands::showHelp() {
    const QString path = findAppFile(m_appFolder, QStringLiteral("help/index.html"));
    if (QFileInfo::exists(path) && !openDocument(path))
        showError(m_window,
                  QStringLiteral("ヘルプのページ「%1」を開けるアプリケーションが見つかり"
                                 "ませんでした。このファイルをブラウザーで開いてください。")
                      .arg(displayFileName(path)));
}

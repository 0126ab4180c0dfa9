#include "ui/commands/filecommands.h"

#include "editing/editorstate.h"
#include "files/fileio.h"
#include "files/filename.h"
#include "files/pictureinput.h"
#include "html/dotart.h"
#include "model/quoting.h"
#include "ui/common/appfolder.h"
#include "ui/common/messages.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <utility>

#include <sys/stat.h>

namespace {

QString filterOf(FileKind kind) {
    return fileFormat(kind).filter;
}

// The font-size box holds a number for the page's SPAN; other text would make the browser ignore
// the size, so the HTML commands say so instead of writing it.
bool fontSizeUsable(QWidget *window, const QString &typed) {
    const Result<> size = checkFontSize(typed);
    // The message is shown here, so a caller that gets false has nothing left to do but stop.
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
          }) {
    // Undoing a load must not leave the picture before it under the loaded file's name, where
    // 上書き保存 would write it over that file.
    connect(&m_state, &EditorState::anotherPictureShown, this, [this] {
        const Canvas &shown = m_state.canvas();
        const auto own = std::find_if(m_filePictures.cbegin(), m_filePictures.cend(),
                                      [&shown](const auto &file) { return file.second == shown; });
        setPictureFile(own == m_filePictures.cend() ? QString() : own->first);
    });
}

QString FileCommands::documentFile(const QString &name) const {
    return documentFolder(m_appFolder) + QLatin1Char('/') + name;
}

bool FileCommands::openDocument(const QString &path) {
    // With no opener set this counts as a failed opening, so the callers show their message.
    return m_opener && m_opener(path);
}

std::optional<QString> FileCommands::chooseFile(CommonDialog::Mode mode, const QString &initialName,
                                                const QString &filter) {
    std::optional<QString> path = m_fileDialog(mode, initialName, filter);
    // An empty path counts as a cancelled dialog, so the callers never have to handle an empty
    // name.
    if (!path || path->isEmpty())
        return std::nullopt;
    return path;
}

QString FileCommands::proposedFile(const QString &suffix) const {
    if (m_pictureFile.isEmpty())
        return documentFile(QStringLiteral("new") + suffix);
    const QFileInfo file(m_pictureFile);
    return file.path() + QLatin1Char('/') + file.completeBaseName() + suffix;
}

void FileCommands::setPictureFile(const QString &path) {
    if (!path.isEmpty()) {
        m_filePictures.removeIf([&path](const auto &file) { return file.first == path; });
        m_filePictures.prepend({path, m_state.canvas()});
        // A few are enough for the undo steps a user walks back through.
        constexpr qsizetype kKept = 8;
        if (m_filePictures.size() > kKept)
            m_filePictures.resize(kKept);
    }
    if (path == m_pictureFile)
        return;
    m_pictureFile = path;
    Q_EMIT pictureFileChanged();
}

RecentFiles &FileCommands::recent() {
    // Read when first needed, not before the window shows, which does without it.
    if (!std::exchange(m_recentRead, true))
        if (const Result<> read = m_recent.load(); !read)
            m_recentUnread = read.error();
    return m_recent;
}

void FileCommands::remember(const QString &path) {
    const Result<> kept = recent().add(path);
    if (kept) {
        m_recentUnread.clear();
    } else if (!std::exchange(m_recentUnkept, true)) {
        showError(m_window, kept.error() + QStringLiteral("\n\n最近使ったファイルの一覧は、次に"
                                                          "起動するときには残りません。"));
    }
}

void FileCommands::Save_Image() {
    const std::optional<QString> path =
        chooseFile(CommonDialog::Mode::Save, proposedFile(QStringLiteral(".kvq")),
                   filterOf(FileKind::Picture));
    if (path)
        writePicture(*path);
}

void FileCommands::saveInPlace() {
    if (m_pictureFile.isEmpty())
        Save_Image();
    else
        writePicture(m_pictureFile);
}

bool FileCommands::writePicture(const QString &path) {
    const Result<ByteSource> bytes = fileFormat(FileKind::Picture).write(m_state.canvas(), {});
    if (!bytes) {
        showError(m_window, bytes.error());
        return false;
    }
    if (!writeFile(path, bytes.value()))
        return false;
    m_state.markSaved();
    setPictureFile(path);
    remember(path);
    return true;
}

void FileCommands::loadPicture() {
    if (const std::optional<QString> path =
            chooseFile(CommonDialog::Mode::Open, {}, filterOf(FileKind::Picture)))
        loadChosen(*path);
}

void FileCommands::loadChosen(const QString &path) {
    // Told by its content as the command line tells it, so that a PNG is not taken for a
    // picture file with a nonsense size; a file of no other known kind is read as a picture
    // file, as Load always read it, with that reading's reasons.
    const Result<QByteArray> bytes = readWholeFile(path, kMaxInputFileBytes);
    if (!bytes) {
        showError(m_window, cannotRead(path, bytes.error()));
        return;
    }
    const std::optional<FileKind> kind = guessKind(bytes.value());
    const ReadRules rules = kind && *kind != FileKind::Picture
                                ? ReadRules::anyFormat(m_state.canvas().background())
                                : ReadRules::load();
    take(path, rules, pictureFromBytes(bytes.value(), path, rules));
}

void FileCommands::fillRecentMenu(QMenu *menu) {
    // Built afresh each time it opens, so that it shows the list as it is now.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        const QStringList &files = recent().files();
        if (!m_recentUnread.isEmpty()) {
            // Why, where the pointer rests on it; the next file loaded or saved starts it anew.
            QAction *unread = menu->addAction(QStringLiteral("（一覧を読めません）"));
            unread->setEnabled(false);
            unread->setToolTip(m_recentUnread);
            menu->setToolTipsVisible(true);
        }
        if (files.isEmpty()) {
            if (m_recentUnread.isEmpty())
                menu->addAction(QStringLiteral("（なし）"))->setEnabled(false);
            return;
        }
        int n = 0;
        for (const QString &file : files) {
            ++n;
            // An "&" of the name is shown, not taken for the access key.
            QString shown = displayFileName(QDir::toNativeSeparators(file));
            shown.replace(QLatin1Char('&'), QLatin1String("&&"));
            QAction *entry = menu->addAction(QStringLiteral("&%1 %2").arg(n).arg(shown));
            entry->setObjectName(QStringLiteral("mnu_Recent%1").arg(n));
            connect(entry, &QAction::triggered, this, [this, file] { openRecent(file); });
        }
    });
}

void FileCommands::openRecent(const QString &path) {
    struct stat info {};
    if (::stat(nativeFileName(path).constData(), &info) != 0 && errno == ENOENT) {
        const Result<> removed = recent().remove(path);
        showError(m_window, QStringLiteral("「%1」はもうありません。最近使ったファイルの一覧から"
                                           "外しました。")
                                    .arg(displayFileName(path)) +
                                (removed ? QString() : QStringLiteral("\n\n") + removed.error()));
        return;
    }
    loadChosen(path);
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
    take(path, rules, readInputFile(path, rules));
}

void FileCommands::take(const QString &path, const ReadRules &rules,
                        const Result<InputPicture> &read) {
    if (!read) {
        // An image larger than the canvas is offered at a size it holds instead. One whose bytes
        // are damaged is told so, not refused for the size its header claims.
        if (rules.accept == ReadRules::Accept::AnyFormat && m_tooLarge) {
            const Result<bool> offered = m_tooLarge(path);
            if (offered && offered.value())
                return;
            showError(m_window, cannotRead(path, offered ? read.error() : offered.error()));
            return;
        }
        showError(m_window, cannotRead(path, read.error()));
        return;
    }
    const InputPicture &input = read.value();
    if (input.kind == InputKind::Bmp || input.kind == InputKind::Image)
        m_state.importImage(input.picture);
    else
        m_state.setCanvas(input.picture);
    m_state.markSaved();
    // Only a picture file is saved back to; an image or a page stays as it was.
    setPictureFile(input.kind == InputKind::Picture ? path : QString());
    remember(path);
    if (!input.warnings.isEmpty())
        showError(m_window, QStringLiteral("「%1」を読み込みました。\n%2")
                                .arg(displayFileName(path),
                                     listedEntries(input.warnings, QStringLiteral("\n"))));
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
    const std::optional<QString> path = chooseFile(
        CommonDialog::Mode::Save, proposedFile(QStringLiteral(".html")), filterOf(FileKind::Page));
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
    // The preview is the editor's own file: never written through a link or into another's file.
    const Result<ByteSource> page =
        fileFormat(FileKind::Page)
            .write(m_state.canvas(), WriteOptions{size, PageEncoding::ShiftJis});
    const Result<> written = page ? writeOwnFileFrom(path, page.value()) : page.failure();
    if (!written)
        showError(m_window, cannotWrite(path, written.error()));
    else if (!openDocument(path))
        showError(m_window, QStringLiteral("プレビューのページを「%1」に書き出しましたが、開ける"
                                           "アプリケーションが見つかりませんでした。このファイルを"
                                           "ブラウザーで開いてください。")
                                .arg(displayFileName(path)));
}

void FileCommands::copyFragment() {
    const QString size = m_pointSize();
    // With an unusable size the clipboard keeps what it held.
    if (fontSizeUsable(m_window, size))
        QGuiApplication::clipboard()->setText(buildFragment(m_state.canvas(), size));
}

void FileCommands::showHelp() {
    const QString path = findAppFile(m_appFolder, QStringLiteral("help/index.html"));
    // Existence is asked first, so the message about a missing application never names a page that
    // is not there.
    if (QFileInfo::exists(path) && !openDocument(path))
        showError(m_window,
                  QStringLiteral("ヘルプのページ「%1」を開けるアプリケーションが見つかり"
                                 "ませんでした。このファイルをブラウザーで開いてください。")
                      .arg(displayFileName(path)));
}

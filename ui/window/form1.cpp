#include "ui/window/form1.h"

#include "files/filename.h"
#include "files/palettefile.h"
#include "html/dotart.h"
#include "model/version.h"
#include "ui/canvas/canvasview.h"
#include "ui/canvas/viewarea.h"
#include "ui/commands/editcommands.h"
#include "ui/commands/filecommands.h"
#include "ui/commands/floatingplacer.h"
#include "ui/commands/imagecommands.h"
#include "ui/commands/imageexport.h"
#include "ui/common/appfolder.h"
#include "ui/common/fonts.h"
#include "ui/common/messages.h"
#include "ui/common/placement.h"
#include "ui/common/twips.h"
#include "ui/palette/keptpalette.h"
#include "ui/palette/paletteeditor.h"
#include "ui/palette/palettekeys.h"
#include "ui/palette/swatch.h"
#include "ui/tools/selection.h"
#include "ui/tools/tools.h"
#include "ui/window/form2.h"
#include "ui/window/statusline.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <type_traits>
#include <utility>

namespace {

constexpr int kViewLeft = 1560;
constexpr int kViewTop = 120;
constexpr int kWindowExtraWidth = 2200;  // outer width minus the view's width
constexpr int kWindowExtraHeight = 2365; // outer height minus the view's height
constexpr int kPaletteRise = 2200;       // from the window's bottom edge to the first row
constexpr int kSwatchPitch = 360;
constexpr int kPaletteLeft = 240;
constexpr int kCellPitch = 240;
// The window is never smaller than for the start-up picture, so that every swatch shows.
constexpr QSize kStartUpOuter(6390, 6555);

} // namespace

Form1::Form1(const QString &appFolder, QWidget *parent)
    : QMainWindow(parent),
      m_appFolder(appFolder.isEmpty() ? QCoreApplication::applicationDirPath() : appFolder) {
    setObjectName(QStringLiteral("Form1"));
    setAcceptDrops(true);
    setFont(designFont(kGothic, 12));
    m_files = new FileCommands(this, m_state, m_appFolder, [this] { return Text2->text(); });
    buildControls();
    buildMenus();
    buildMenuKeys();
    buildPaletteEditing();
    buildImageExport();
    buildImageCommands();
    buildEverydayCommands();
    connectState();
    // Any other command places floating cells first, so that it works on the picture as shown.
    m_placer = new FloatingPlacer(m_tools->selection(), this);
    m_placer->watch(this, QList<QObject *>{mnu_Tool} << m_edit->selectionCommands());
    startUp();
}

Form1::~Form1() {
    if (m_newDialog)
        delete m_newDialog.data();
}

QString Form1::title() {
    return QStringLiteral("KVQ EDITOR Ver") + kvqVersion();
}

void Form1::buildControls() {
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    const auto label = [client](const QString &name, const QString &text, const QFont &font,
                                int left, int top) {
        auto *l = new QLabel(text, client);
        l->setObjectName(name);
        l->setFont(font);
        l->move(twips::toPixels(left, top));
        l->adjustSize();
        return l;
    };
    const auto button = [client](const QString &name, const QString &text, const QFont &font,
                                 QRect tw) {
        auto *b = new QPushButton(text, client);
        b->setObjectName(name);
        b->setFont(font);
        b->setGeometry(twips::toPixels(tw.x(), tw.y(), tw.width(), tw.height()));
        return b;
    };
    const QFont minchoBold = designFont(kMincho, 9.75, true);
    const QFont gothicSmall = designFont(kGothic, 9.75);

    Label3[0] = label(QStringLiteral("Label3(0)"), QStringLiteral("ペン色"), minchoBold, 120, 120);
    Label3[1] =
        label(QStringLiteral("Label3(1)"), QStringLiteral("サイズ指定"), minchoBold, 120, 2280);
    Label5 = label(QStringLiteral("Label5"), QStringLiteral("pt"), gothicSmall, 960, 2520);

    Label4 = new QLabel(client);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(twips::toPixels(120, 840, 1335, 255));

    Command1 = button(QStringLiteral("Command1"), QStringLiteral("背景塗換"),
                      designFont(kMincho, 9.75), {120, 1200, 1335, 375});
    Command5 = button(QStringLiteral("Command5"), QStringLiteral("色の置換"), gothicSmall,
                      {120, 1680, 1335, 375});
    Command2 = button(QStringLiteral("Command2"), QStringLiteral("プレビュー"), gothicSmall,
                      {240, 2880, 1095, 375});
    Command4 = button(QStringLiteral("Command4"), QStringLiteral("ClipBorad"), gothicSmall,
                      {240, 3360, 1095, 375});

    Text2 = new QLineEdit(client);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setFont(gothicSmall);
    Text2->setGeometry(twips::toPixels(480, 2520, 375, 240));
    Text2->setTextMargins(0, 0, 0, 0);
    // A file dropped on the box opens as anywhere else in the window, not as text in the box.
    Text2->setAcceptDrops(false);

    m_viewArea = new ViewArea(client);
    m_viewArea->setObjectName(QStringLiteral("viewArea"));
    m_viewArea->move(twips::toPixels(kViewLeft, kViewTop));
    m_viewArea->setLineStep(twips::toPixels(kCellPitch));
    Picture1 = new CanvasView(m_state);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    m_viewArea->setWidget(Picture1);

    const QFont paletteFont = designFont(kGothic, 18);
    const QFont penFont = designFont(kGothic, 20.25);
    for (int s = 0; s < kSwatchCount; ++s) {
        auto *swatch = new Swatch(s, client);
        swatch->setObjectName(QStringLiteral("Label1(%1)").arg(s));
        swatch->setGlyphFont(s < kPaletteColors ? paletteFont : penFont);
        connect(swatch, &Swatch::pressed, &m_state, &EditorState::pressSwatch);
        // Like any label, a swatch stays beneath the buttons and boxes it may slide under.
        swatch->lower();
        Label1[static_cast<std::size_t>(s)] = swatch;
    }
    Label1[kLeftPenSwatch]->move(twips::toPixels(480, 360));
    Label1[kRightPenSwatch]->move(twips::toPixels(840, 360));

    m_tools = new Tools(m_state, Picture1, m_viewArea, this);
    new PaletteKeys(m_state, Label1, this);
    connect(Picture1, &CanvasView::inSightWanted, m_viewArea, [this](const QRect &cell) {
        m_viewArea->ensureVisible(cell.center().x(), cell.center().y(), cell.width(),
                                  cell.height());
    });
    connect(Command1, &QPushButton::clicked, &m_state, &EditorState::fillBackground);
    connect(Command5, &QPushButton::clicked, &m_state, &EditorState::toggleReplace);
    connect(Command2, &QPushButton::clicked, m_files, &FileCommands::previewHtml);
    connect(Command4, &QPushButton::clicked, m_files, &FileCommands::copyFragment);

    // Undo and redo are keys of the whole window, in no menu. A focused line edit claims Ctrl+Z
    // before a shortcut sees it, so the font-size box keeps undoing its own text.
    const auto bind = [this](QKeyCombination keys, void (EditorState::*step)()) {
        connect(new QShortcut(QKeySequence(keys), this), &QShortcut::activated, &m_state, step);
    };
    bind(Qt::CTRL | Qt::Key_Z, &EditorState::undo);
    bind(Qt::CTRL | Qt::Key_Y, &EditorState::redo);
    bind(Qt::CTRL | Qt::SHIFT | Qt::Key_Z, &EditorState::redo);
}

void Form1::buildMenus() {
    const auto item = [](QMenu *menu, const QString &name, const QString &caption, auto *receiver,
                         auto command) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(name);
        if constexpr (!std::is_null_pointer_v<decltype(command)>)
            connect(action, &QAction::triggered, receiver, command);
        return action;
    };
    const auto menu = [this](const QString &name, const QString &caption) {
        QMenu *m = menuBar()->addMenu(caption);
        m->setObjectName(name);
        m->menuAction()->setObjectName(name);
        return m;
    };
    mnu_File = menu(QStringLiteral("mnu_File"), QStringLiteral("(&F)ile"));
    mnu_New = item(mnu_File, QStringLiteral("mnu_New"), QStringLiteral("新規作成"), this,
                   &Form1::newPicture);
    mnu_Save = item(mnu_File, QStringLiteral("mnu_Save"), QStringLiteral("Save (KVQ Format)"),
                    m_files, &FileCommands::Save_Image);
    mnu_LoadKVQ = item(mnu_File, QStringLiteral("mnu_LoadKVQ"), QStringLiteral("Load (KVQ Format)"),
                       m_files, &FileCommands::loadPicture);
    mnu_Open = item(mnu_File, QStringLiteral("mnu_Open"), QStringLiteral("Open (BMP File)"),
                    m_files, &FileCommands::Open_BMP);
    mnu_Creat_HTML = item(mnu_File, QStringLiteral("mnu_Creat_HTML"), QStringLiteral("HTML出力"),
                          m_files, &FileCommands::exportHtml);
    mnu_Sep = mnu_File->addSeparator();
    mnu_Sep->setObjectName(QStringLiteral("mnu_Sep"));
    mnu_Exit = mnu_File->addAction(QStringLiteral("(&E)xit"));
    mnu_Exit->setObjectName(QStringLiteral("mnu_Exit"));
    connect(mnu_Exit, &QAction::triggered, this, &QWidget::close);

    buildEditMenu();

    mnu_Setting = menu(QStringLiteral("mnu_Setting"), QStringLiteral("(&S)etting"));
    mnu_PalEdit = item(mnu_Setting, QStringLiteral("mnu_PalEdit"), QStringLiteral("パレット編集"),
                       this, nullptr);

    mnu_Tool = menu(QStringLiteral("mnu_Tool"), QStringLiteral("(&T)ool"));
    m_tools->fillMenu(mnu_Tool);
    buildStatusLine();

    mnu_Help = menu(QStringLiteral("mnu_Help"), QStringLiteral("(&H)elp"));
    mnu_Helper = item(mnu_Help, QStringLiteral("mnu_Helper"), QStringLiteral("Help"), m_files,
                      &FileCommands::showHelp);
}

void Form1::buildMenuKeys() {
    // Keys of the whole window, like undo, so that the menus show none. A key runs its item only
    // while the item is in reach: the replace mode greys the File menu out, and the New dialog
    // disables the window.
    bindMenuKey(Qt::CTRL | Qt::Key_N, mnu_File, mnu_New);
    bindMenuKey(Qt::CTRL | Qt::Key_O, mnu_File, mnu_LoadKVQ);
    // Ctrl+S is 上書き保存's; the design's Save keeps the dialog, as a Save As does.
    bindMenuKey(Qt::CTRL | Qt::SHIFT | Qt::Key_S, mnu_File, mnu_Save);
    bindMenuKey(Qt::CTRL | Qt::Key_Q, mnu_File, mnu_Exit);
    bindMenuKey(Qt::Key_F1, mnu_Help, mnu_Helper);
}

void Form1::bindMenuKey(QKeySequence keys, QMenu *menu, QAction *item) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, [this, menu, item] {
        if (isEnabled() && menu->menuAction()->isEnabled() && item->isEnabled())
            item->trigger();
    });
}

void Form1::buildEditMenu() {
    mnu_Edit = menuBar()->addMenu(QStringLiteral("(&E)dit"));
    mnu_Edit->setObjectName(QStringLiteral("mnu_Edit"));
    mnu_Edit->menuAction()->setObjectName(QStringLiteral("mnu_Edit"));
    m_edit = new EditCommands(
        this, m_state, *m_tools, m_viewArea, [this] { return Text2->text(); }, this);
    m_edit->fillMenu(mnu_Edit);
}

void Form1::buildStatusLine() {
    m_status = new StatusLine(m_state, *m_tools, this);
    setStatusBar(m_status);
    m_status->hide();
    connect(Picture1, &CanvasView::hovered, m_status, &StatusLine::setHovered);
    connect(m_viewArea, &ViewArea::zoomChanged, m_status, &StatusLine::setZoom);
    connect(m_edit, &EditCommands::pictureReplaced, m_files, &FileCommands::forgetPictureFile);
    connect(m_edit, &EditCommands::note, this, [this](const QString &note) {
        // What a paste's reader made up for is said where it can be seen.
        m_status->setNote(note);
        mnu_StatusLine->setChecked(true);
    });
    mnu_StatusLine = mnu_Tool->addAction(QStringLiteral("ステータスバー"));
    mnu_StatusLine->setObjectName(QStringLiteral("mnu_StatusLine"));
    mnu_StatusLine->setCheckable(true);
    connect(mnu_StatusLine, &QAction::toggled, this, [this](bool on) {
        m_status->setVisible(on);
        layoutForGrid();
    });
    connect(&m_state, &EditorState::replaceModeChanged, mnu_StatusLine, &QAction::setDisabled);
}

int Form1::statusExtent() const {
    return m_status && !m_status->isHidden() ? m_status->sizeHint().height() : 0;
}

void Form1::connectState() {
    connect(&m_state, &EditorState::swatchChanged, this, [this](int s) {
        Label1[static_cast<std::size_t>(s)]->setColor(
            m_state.palette().swatches[static_cast<std::size_t>(s)]);
    });
    connect(&m_state, &EditorState::readoutChanged, Label4, &QLabel::setText);
    connect(&m_state, &EditorState::gridRebuilt, this, &Form1::layoutForGrid);
    connect(&m_state, &EditorState::replaceModeChanged, this, &Form1::onReplaceModeChanged);
}

void Form1::startUp() {
    setWindowTitle(title());
    m_state.startUp(startUpPalette());

    Text2->setText(QStringLiteral("10"));
    Command4->setToolTip(QString());
}

PaletteColors Form1::startUpPalette() {
    const QString palettePath = appFile(QStringLiteral("def.pal"));
    const Result<PaletteColors> colors = loadPaletteFile(palettePath);
    m_designPalette = colors ? colors.value() : builtInPalette();
    if (!colors)
        whenPlaced([this, message = colors.error() +
                                    QStringLiteral("\n\n組み込みのパレットで起動します。")] {
            showError(this, message);
        });
    const Result<std::optional<PaletteColors>> kept = KeptPalette::load();
    if (!kept) {
        // Left where it is: the next palette applied replaces it.
        whenPlaced(
            [this, message = kept.error() + QStringLiteral("\n\n前に使ったパレットの代わりに、元の"
                                                           "パレットで起動します。")] {
                showError(this, message);
            });
        return m_designPalette;
    }
    return kept.value().value_or(m_designPalette);
}

void Form1::buildPaletteEditing() {
    connect(mnu_PalEdit, &QAction::triggered, this, &Form1::editPalette);
    // The palette applied last is the one the next start shows; undoing an apply brings the
    // one before back, there too.
    connect(&m_state, &EditorState::paletteApplied, this, &Form1::keepPalette);
}

void Form1::keepPalette() {
    if (const Result<> kept = KeptPalette::keep(m_state.paletteColors(), m_designPalette); !kept)
        showError(this, kept.error() + QStringLiteral("\n\n次に起動するときは、このパレット"
                                                      "になりません。"));
}

void Form1::editPalette() {
    if (!isEnabled() || m_state.blnReplace())
        return;
    // One at a time; a closed one may wait for its deletion still.
    for (const PaletteEditor *open : findChildren<PaletteEditor *>())
        if (open->isVisible())
            return;
    auto *dialog = new PaletteEditor(
        m_state.paletteColors(), m_designPalette, m_state.canvas(),
        [this](CommonDialog::Mode mode, const QString &name, const QString &filter) {
            return m_files->chooseFile(mode, name, filter);
        },
        documentFolder(m_appFolder), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const bool same = dialog->colors() == m_state.paletteColors();
        m_state.applyPalette(dialog->colors());
        // The design's palette again makes no step when it is shown already, and still
        // removes a palette kept from before.
        if (same && dialog->colors() == m_designPalette)
            keepPalette();
    });
    dialog->open();
}

void Form1::buildImageExport() {
    m_imageExport = new ImageExport(this, m_state, *m_files, m_appFolder);
    mnu_Export_Image = new QAction(QStringLiteral("画像出力…"), mnu_File);
    mnu_Export_Image->setObjectName(QStringLiteral("mnu_Export_Image"));
    mnu_File->insertAction(mnu_Sep, mnu_Export_Image);
    connect(mnu_Export_Image, &QAction::triggered, m_imageExport, &ImageExport::run);
}

void Form1::buildImageCommands() {
    auto *images = new ImageCommands(this, m_state, *m_files);
    auto *fromImage = new QAction(QStringLiteral("画像から作成…"), mnu_File);
    fromImage->setObjectName(QStringLiteral("mnu_FromImage"));
    mnu_File->insertAction(mnu_Sep, fromImage);
    connect(fromImage, &QAction::triggered, images, &ImageCommands::makeFromImage);
    m_files->setTooLargeImage(
        [images](const QString &path) { return images->offerTooLarge(path); });
    m_edit->setTooLargeImage([images](Pixels image) { images->makeFrom(std::move(image)); });

    auto *scale = new QAction(QStringLiteral("拡大縮小(&Z)…"), mnu_Edit);
    scale->setObjectName(QStringLiteral("mnu_Scale"));
    QAction *canvasSize = mnu_Edit->findChild<QAction *>(QStringLiteral("mnu_CanvasSize"));
    const QList<QAction *> entries = mnu_Edit->actions();
    const qsizetype at = entries.indexOf(canvasSize);
    mnu_Edit->insertAction(at >= 0 && at + 1 < entries.size() ? entries[at + 1] : nullptr, scale);
    connect(scale, &QAction::triggered, this, [this, images] {
        // The picture as shown is what is scaled; its selection goes with its old size.
        m_tools->selection().clear();
        images->scalePicture();
    });
    connect(&m_state, &EditorState::replaceModeChanged, scale, &QAction::setDisabled);
}

void Form1::buildEverydayCommands() {
    mnu_SaveInPlace = new QAction(QStringLiteral("上書き保存"), mnu_File);
    mnu_SaveInPlace->setObjectName(QStringLiteral("mnu_SaveInPlace"));
    mnu_File->insertAction(mnu_Sep, mnu_SaveInPlace);
    connect(mnu_SaveInPlace, &QAction::triggered, m_files, &FileCommands::saveInPlace);
    bindMenuKey(Qt::CTRL | Qt::Key_S, mnu_File, mnu_SaveInPlace);
    mnu_Recent = new QMenu(QStringLiteral("最近使ったファイル"), mnu_File);
    mnu_Recent->setObjectName(QStringLiteral("mnu_Recent"));
    mnu_Recent->menuAction()->setObjectName(QStringLiteral("mnu_Recent"));
    mnu_File->insertMenu(mnu_Sep, mnu_Recent);
    m_files->fillRecentMenu(mnu_Recent);

    connect(m_files, &FileCommands::pictureFileChanged, this, &Form1::showTitle);
    connect(&m_state, &EditorState::savedChanged, this, &Form1::showTitle);

    mnu_SwapPens = mnu_Tool->addAction(QStringLiteral("ペンの入れ替え"));
    mnu_SwapPens->setObjectName(QStringLiteral("mnu_SwapPens"));
    mnu_SwapPens->setShortcut(QKeySequence(Qt::Key_X));
    connect(mnu_SwapPens, &QAction::triggered, this, [this] {
        const Color left = m_state.palette().lngPenL();
        const Color right = m_state.palette().lngPenR;
        // The left pen last, so that the readout shows the colour the left button now paints.
        m_state.pickColor(left, kRightButton);
        m_state.pickColor(right, kLeftButton);
    });
    // Off with the other tool keys in replace mode, where a press replaces a colour.
    connect(&m_state, &EditorState::replaceModeChanged, mnu_SwapPens, &QAction::setDisabled);

    mnu_PageView = mnu_Tool->addAction(QStringLiteral("ページの見た目で表示"));
    mnu_PageView->setObjectName(QStringLiteral("mnu_PageView"));
    mnu_PageView->setCheckable(true);
    connect(mnu_PageView, &QAction::toggled, this, [this](bool on) {
        Picture1->setPageView(on ? std::optional<QString>(Text2->text()) : std::nullopt);
    });
    // The page view follows the size typed for the page.
    connect(Text2, &QLineEdit::textChanged, this, [this](const QString &size) {
        if (mnu_PageView->isChecked())
            Picture1->setPageView(size);
    });
    connect(&m_state, &EditorState::replaceModeChanged, mnu_PageView, &QAction::setDisabled);
}

void Form1::showTitle() {
    const QString file = m_files->pictureFile();
    if (file.isEmpty()) {
        setWindowTitle(title());
        return;
    }
    setWindowTitle((m_state.isSaved() ? QString() : QStringLiteral("*")) +
                   displayFileName(QFileInfo(file).fileName()) + QStringLiteral(" - ") + title());
}

Result<> Form1::Creat_Label(const QVariant &lngWid, qint32 lngHei) {
    return m_state.Creat_Label(lngWid, lngHei);
}

QString Form1::Creat_HTML() const {
    return ::Creat_HTML(m_state.canvas());
}

void Form1::layoutForGrid() {
    const QSize view = CanvasView::sizeInTwips(m_state.canvas());
    const QSize formula(view.width() + kWindowExtraWidth, view.height() + kWindowExtraHeight);
    // Taken from the design's outer size in pixels, so that there the area is the picture exactly.
    m_viewExtra = twips::toPixels(formula) - twips::toPixels(view) + QSize(0, statusExtent());
    setOuterSize(fittedOuterSize(twips::toPixels(formula) + QSize(0, statusExtent()),
                                 twips::toPixels(view)));
    layOutViewArea();
    Arrange_Palette();
}

QSize Form1::fittedOuterSize(QSize formula, QSize picture) const {
    const QSize ceiling = screen()->availableGeometry().size();
    QSize outer = formula.expandedTo(twips::toPixels(kStartUpOuter) + QSize(0, statusExtent()))
                      .boundedTo(ceiling);
    // A bar across one side of the view takes room from the other: that side gets the room
    // while the screen has it, so that it needs no bar of its own.
    const int bar = m_viewArea->barExtent();
    for (int pass = 0; pass < 2; ++pass) {
        const QSize area = outer - m_viewExtra;
        if (area.width() < picture.width())
            outer.setHeight(
                std::max(outer.height(), std::min(formula.height() + bar, ceiling.height())));
        if (area.height() < picture.height())
            outer.setWidth(
                std::max(outer.width(), std::min(formula.width() + bar, ceiling.width())));
    }
    return outer;
}

void Form1::setOuterSize(QSize outer) {
    const QMargins frame = frameMargins();
    m_sizedForFrame = frame;
    const QSize frameExtent(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QRect available = screen()->availableGeometry();
    setMinimumSize(
        (twips::toPixels(kStartUpOuter) + QSize(0, statusExtent())).boundedTo(available.size()) -
        frameExtent);
    resize(outer - frameExtent);
    if (!isVisible() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    // The window keeps the corner the user put it at, moved only as far as the screen needs: one
    // that grew past an edge comes back inside, palette and all, and goes back to that corner
    // once it is small enough again.
    const QRect now = frameGeometry();
    const QPoint corner = keptOnScreen(m_userCorner.value_or(now.topLeft()), now.size(), available);
    if (corner == now.topLeft())
        return;
    m_movedTo = corner;
    move(corner);
}

QMargins Form1::frameMargins() const {
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

void Form1::layOutViewArea() {
    m_viewArea->resize(frameGeometry().size() - m_viewExtra);
}

void Form1::Arrange_Palette() {
    // The palette hangs from the edge of the window above the status line.
    const int outerHeight = twips::fromPixels(frameGeometry().height() - statusExtent());
    for (int s = 0; s < kPaletteColors; ++s) {
        const int row = s / 16;
        const int column = s % 16;
        Label1[static_cast<std::size_t>(s)]->move(twips::toPixels(
            kPaletteLeft + kSwatchPitch * column, outerHeight - kPaletteRise + kSwatchPitch * row));
    }
}

void Form1::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    layOutViewArea();
    Arrange_Palette();
}

void Form1::moveEvent(QMoveEvent *event) {
    QMainWindow::moveEvent(event);
    // Every place but the one the window chose itself is the user's or the system's, and the
    // window comes back to it after a rebuild.
    const QPoint corner = frameGeometry().topLeft();
    if (corner != m_movedTo &&
        !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        m_userCorner = corner;
    refitToFrame();
}

void Form1::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    refitToFrame();
    armPlacedSteps();
}

void Form1::whenPlaced(std::function<void()> step) {
    m_placedSteps.push_back(std::move(step));
    armPlacedSteps();
}

void Form1::armPlacedSteps() {
    if ((m_placedSteps.empty() && m_startUpShown) || !isVisible())
        return;
    // A message shown before the window manager has placed the window would open at the
    // screen's edge: wait until the window is on screen, then centre the message on it.
    if (windowHandle()->isExposed())
        QTimer::singleShot(0, this, &Form1::runPlacedSteps);
    else
        windowHandle()->installEventFilter(this);
}

void Form1::runPlacedSteps() {
    // One after the other: each may hold a message open, and the next waits for it, also when
    // the message's own event loop comes here again.
    if (std::exchange(m_runningSteps, true))
        return;
    while (!m_placedSteps.empty()) {
        const std::function<void()> step = std::move(m_placedSteps.front());
        m_placedSteps.erase(m_placedSteps.begin());
        step();
    }
    m_runningSteps = false;
    if (!std::exchange(m_startUpShown, true))
        Q_EMIT startUpShown();
}

bool Form1::eventFilter(QObject *watched, QEvent *event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose &&
        windowHandle()->isExposed()) {
        windowHandle()->removeEventFilter(this);
        QTimer::singleShot(0, this, &Form1::runPlacedSteps);
    }
    return QMainWindow::eventFilter(watched, event);
}

void Form1::refitToFrame() {
    if (frameMargins() != m_sizedForFrame)
        layoutForGrid();
}

void Form1::closeEvent(QCloseEvent *event) {
    // Cells still floating are part of the picture the recovery copy keeps.
    m_placer->placeFloating();
    if (m_newDialog)
        m_newDialog->close();
    event->accept();
}

bool Form1::takesDrops() const {
    return isEnabled() && !(m_newDialog && m_newDialog->isVisible()) && !m_state.blnReplace();
}

void Form1::dragEnterEvent(QDragEnterEvent *event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (takesDrops() && std::ranges::any_of(urls, &QUrl::isLocalFile))
        event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent *event) {
    if (!takesDrops())
        return;
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    // Opened once the drop is over: the messages of opening wait for the user, and the program
    // the file came from should not wait with them.
    QTimer::singleShot(0, this, [this, paths] {
        if (paths.size() > 1)
            showError(this, QStringLiteral("%1 個のファイルがドロップされました。一度に開ける"
                                           "のは一つだけなので、最初の「%2」を開きます。")
                                .arg(paths.size())
                                .arg(QDir::toNativeSeparators(paths.first())));
        m_files->openFile(paths.first());
    });
}

void Form1::onReplaceModeChanged(bool on) {
    setCursor(on ? Qt::UpArrowCursor : Qt::ArrowCursor);
    for (QWidget *w : {static_cast<QWidget *>(Command1), static_cast<QWidget *>(Command2),
                       static_cast<QWidget *>(Command4)})
        w->setEnabled(!on);
    mnu_File->menuAction()->setEnabled(!on);
    mnu_Setting->menuAction()->setEnabled(!on);
    mnu_Tool->menuAction()->setEnabled(!on);
    mnu_Edit->menuAction()->setEnabled(!on);
}

QString Form1::appFile(const QString &name) const {
    return findAppFile(m_appFolder, name);
}

void Form1::newPicture() {
    if (m_newDialog && m_newDialog->isVisible())
        return;
    m_newDialog = new Form2(this);
    connect(m_newDialog, &Form2::sizeChosen, this, [this](int w, int h) {
        // The dialog says only sizes the rebuild takes.
        const Result<> rebuilt = Creat_Label(w, h);
        Q_ASSERT(rebuilt);
        m_files->forgetPictureFile();
    });
    connect(m_newDialog, &QDialog::finished, this, [this] { setEnabled(true); });
    // No owner, but transient for the main window, so that a window manager keeps it above the
    // window that takes no input while it is open.
    if (QWindow *owner = windowHandle()) {
        m_newDialog->winId();
        m_newDialog->windowHandle()->setTransientParent(owner);
    }
    m_newDialog->show();
    m_newDialog->raise();
    m_newDialog->activateWindow();
    setEnabled(false);
}

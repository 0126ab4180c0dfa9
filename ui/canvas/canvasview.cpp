/*
 * Draws the canvas's cells as blocks of ink on the background and turns mouse and keyboard input
 * into signals that name grid cells. Changes of the editor state arrive as signals and become
 * updates of the pixels they touch; paintEvent then composes those pixels from the canvas, the
 * floating selection and the preview. Both drawing and hit testing read the cell edges in
 * m_columns and m_rows, so layOutCells must have run before either axis is used. Mouse drags and
 * Space drags share m_dragging and m_dragAt, and m_dragButton stays NoButton for a Space drag.
 */
#include "ui/canvas/canvasview.h"

#include "editing/editorstate.h"
#include "html/dotart.h"
#include "ui/canvas/cursorframe.h"
#include "ui/canvas/shownselection.h"
#include "ui/common/cellscreen.h"
#include "ui/common/fonts.h"
#include "ui/common/twips.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "model/shapes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

constexpr int kCellOrigin = 100; // twips from the view's corner to cell 0
// At 96 dpi and zoom 1 the 240 twips come to 16 pixels.
constexpr int kCellPitch = 240;  // twips from one cell to the next
// The margin counts both sides: 100 twips before cell 0 and the remaining 250 after the last cell.
constexpr int kViewMargin = 350; // twips the view adds to the cells' extent
constexpr int kBandLines = 32;   // lines composed before they are drawn

// Up to this many changed cells repaint cell by cell; more repaint runs of neighbouring cells,
// and a row of more runs than this its span from the first to the last.
constexpr qsizetype kMaxSeparateCells = 64;
constexpr int kMaxRunsInRow = 4;

// Twips of the design in pixels of the view at a zoom; at 1 exactly as the window's layout.
int toViewPixels(int tw, double zoom) {
    if (zoom == 1.0)
        return twips::toPixels(tw);
    // At 96 dpi and zoom 2, 240 twips give 32 pixels and 100 twips give 13.33, rounded to 13.
    return static_cast<int>(std::lround(tw * twips::dpi() * zoom / 1440.0));
}

int scaled(int px, double zoom) {
    return zoom == 1.0 ? px : static_cast<int>(std::lround(px * zoom));
}

// The pixel a colour leaves on the view's RGB32 pixels when painted over background, made by
// the same Qt calls that once drew the cells, so that a translucent system colour blends alike.
quint32 pixelOver(quint32 background, const QColor &color) {
    QImage one(1, 1, QImage::Format_RGB32);
    one.setPixel(0, 0, background);
    QPainter(&one).fillRect(0, 0, 1, 1, color);
    return one.pixel(0, 0);
}

quint32 backgroundPixel(const QColor &color) {
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(color);
    return one.pixel(0, 0);
}

} // namespace

CanvasView::CanvasView(const EditorState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_glyph(GlyphInk::measure(designFont(kGothic, 12))) {
    // Qt erases nothing before a paint with this attribute, so paintEvent has to cover every
    // exposed pixel itself, the margins included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Reached by Tab alone, so that the mouse's use shows no cursor.
    setFocusPolicy(Qt::TabFocus);
    // The cell under the pointer is reported for the status line.
    setMouseTracking(true);
    // A changed region repaints its own cells, a new background repaints the whole view, and a
    // rebuilt grid also needs a new widget size. The constructor sets no size itself; rebuild
    // does.
    connect(&state, &EditorState::regionChanged, this, &CanvasView::onRegionChanged);
    connect(&state, &EditorState::backgroundChanged, this, qOverload<>(&QWidget::update));
    connect(&state, &EditorState::gridRebuilt, this, &CanvasView::rebuild);
}

// k must be a cell of the grid, as nothing here checks it. With 10 columns, cell 23 lies in column
// 3 of row 2.
QRect CanvasView::cellRect(int k) const {
    layOutCells();
    const auto column = static_cast<std::size_t>(k % m_laidOutColumns);
    const auto row = static_cast<std::size_t>(k / m_laidOutColumns);
    // Neighbouring cells share an edge value, and a QRect made from two corners includes both, so
    // the far corner steps back one pixel to keep the boxes from overlapping.
    return QRect(QPoint(m_columns.box[column], m_rows.box[row]),
                 QPoint(m_columns.box[column + 1] - 1, m_rows.box[row + 1] - 1));
}

QRect CanvasView::cursorRect() const {
    return cellRect(cellIndexAt(m_state.canvas(), m_cursor));
}

int CanvasView::cellAt(QPoint pos) const {
    layOutCells();
    const int column = m_columns.cellAt(pos.x());
    const int row = m_rows.cellAt(pos.y());
    if (column < 0 || row < 0)
        return -1;
    const int k = row * m_laidOutColumns + column;
    // The last row may hold fewer cells than there are columns. With 10 columns and 23 cells, a
    // hit on column 5 of row 2 gives 25, which is no cell.
    return k < m_state.canvas().cellCount() ? k : -1;
}

// A size of zero or less leaves the margin alone. A canvas of 32 by 16 cells takes 350 + 7680 =
// 8030 by 350 + 3840 = 4190 twips.
QSize CanvasView::sizeInTwips(const Canvas &canvas) {
    return {kViewMargin + kCellPitch * std::max(canvas.lngImgWid(), 0),
            kViewMargin + kCellPitch * std::max(canvas.lngImgHei(), 0)};
}

void CanvasView::rebuild() {
    if (m_page) {
        // The design's margins around cells of the page's size.
        layOutCells();
        // The last edge in box already includes the origin, so only the 250 twips after the last
        // cell are added.
        const int tail = toViewPixels(kViewMargin - kCellOrigin, m_zoom);
        setFixedSize(m_columns.box.back() + tail, m_rows.box.back() + tail);
    } else {
        const QSize tw = sizeInTwips(m_state.canvas());
        setFixedSize(toViewPixels(tw.width(), m_zoom), toViewPixels(tw.height(), m_zoom));
    }
    // Preview indexes belong to the old grid and could point past the end of the new one. The
    // emptied m_inPreview makes the next setPreview size it afresh.
    m_preview.clear();
    m_inPreview.clear();
    m_cursor = clampToGrid(m_state.canvas(), m_cursor);
    update();
}

// No value returns the view to the design's pitch; a value shows the cells as large as a page of
// that font size would. Text that is no number, or a size outside 1 to 400, still switches to the
// page view but keeps the last good size.
void CanvasView::setPageView(const std::optional<QString> &fontSize) {
    if (fontSize) {
        bool number = false;
        const double points = fontSize->toDouble(&number);
        // What a browser could not show at a size keeps the size shown.
        if (number && points >= 1 && points <= 400 && checkFontSize(*fontSize))
            m_pagePoints = points;
    }
    const std::optional<PageCell> page =
        fontSize ? std::optional<PageCell>(PageCell::measure(m_pagePoints)) : std::nullopt;
    // The size is compared with the one the cells were last laid out for, because m_pagePoints may
    // just have been overwritten. Leaving early also keeps the preview, which rebuild would drop.
    if (page.has_value() == m_page.has_value() && (!page || m_laidOutPage == m_pagePoints))
        return;
    m_page = page;
    rebuild();
}

// The mean over the whole axis, since rounded boxes differ by a pixel: 10 cells across 163 pixels
// give 16.3. An axis without cells answers with the design's pitch at zoom 1.
QSizeF CanvasView::cellPitch() const {
    layOutCells();
    const auto pitch = [](const Axis &axis) {
        const auto cells = static_cast<double>(axis.box.size() - 1);
        return cells > 0 ? (axis.box.back() - axis.box.front()) / cells : pitchAt(1.0);
    };
    return {pitch(m_columns), pitch(m_rows)};
}

// Not rounded, unlike the edges on screen: at 96 dpi, zoom 1.3 gives 20.8 pixels.
double CanvasView::pitchAt(double zoom) {
    return kCellPitch * twips::dpi() / 1440.0 * zoom;
}

void CanvasView::setZoom(double zoom) {
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    rebuild();
}

// The list must be sorted and hold only cells of the canvas: the set algorithms below rely on its
// order, and m_inPreview is indexed without a check.
void CanvasView::setPreview(const QList<int> &ascending, Color c) {
    const int count = m_state.canvas().cellCount();
    if (m_inPreview.size() != static_cast<std::size_t>(count))
        m_inPreview.assign(static_cast<std::size_t>(count), false);
    // The cells that come or go; with a new colour, every cell shown.
    QList<int> changed;
    // Going from cells 1, 2, 3 to 2, 3, 4 in the same colour repaints 1 and 4; in a new colour it
    // repaints all four.
    const bool recolored = c != m_previewColor;
    std::set_symmetric_difference(m_preview.begin(), m_preview.end(), ascending.begin(),
                                  ascending.end(), std::back_inserter(changed));
    if (recolored) {
        changed.clear();
        std::set_union(m_preview.begin(), m_preview.end(), ascending.begin(), ascending.end(),
                       std::back_inserter(changed));
    }
    // The old marks are cleared before the new ones are set, because a cell in both lists has to
    // end up marked.
    for (int k : m_preview)
        m_inPreview[static_cast<std::size_t>(k)] = false;
    for (int k : ascending)
        m_inPreview[static_cast<std::size_t>(k)] = true;
    m_preview = ascending;
    m_previewColor = c;
    if (!changed.isEmpty())
        update(pixelsOf(CellRegion::of(std::move(changed))));
}

QRect CanvasView::cellsRect(QRect cells) const {
    const Canvas &canvas = m_state.canvas();
    // A floating piece may hang over the grid's edge, so the cells are cut to the grid before they
    // index the edges. A rectangle wholly outside gives an empty result.
    const QRect r = cells & QRect(0, 0, gridColumns(canvas), gridRows(canvas));
    if (r.isEmpty())
        return {};
    layOutCells();
    return QRect(QPoint(m_columns.box[std::size_t(r.left())], m_rows.box[std::size_t(r.top())]),
                 QPoint(m_columns.box[std::size_t(r.right()) + 1] - 1,
                        m_rows.box[std::size_t(r.bottom()) + 1] - 1));
}

// Only the pointer is kept, so the selection must stay alive until another one or null is shown,
// and selectionChanged has to be called when it moves.
void CanvasView::showSelection(const ShownSelection *selection) {
    m_selection = selection;
    selectionChanged();
}

QRect CanvasView::selectionFrame() const {
    return m_selection ? m_selection->rect() : QRect();
}

// In grid cells and possibly partly outside the grid; empty when no piece floats.
QRect CanvasView::floatingCells() const {
    if (!m_selection || !m_selection->piece())
        return {};
    const Canvas &piece = *m_selection->piece();
    return QRect(m_selection->pieceAt(), QSize(piece.lngImgWid(), piece.lngImgHei()));
}

void CanvasView::selectionChanged() {
    const QRect piece = floatingCells();
    // The hole counts only while a piece floats, which is also the only time composeLine blanks
    // it.
    const QRect hole = piece.isEmpty() ? QRect() : m_selection->hole();
    if (piece != m_pieceShown || hole != m_holeShown) {
        // The old places are repainted along with the new ones, otherwise the piece would leave
        // its picture behind. The union is one bounding rectangle, so cells lying between the
        // places are repainted too.
        update(cellsRect(m_pieceShown)
                   .united(cellsRect(m_holeShown))
                   .united(cellsRect(piece))
                   .united(cellsRect(hole)));
        m_pieceShown = piece;
        m_holeShown = hole;
    }
    if (const QRect frame = selectionFrame(); frame != m_frame) {
        // The frame is updated once at its old place and once at its new one, which is why m_frame
        // changes between the two calls.
        updateFrame(m_frame);
        m_frame = frame;
        updateFrame(m_frame);
    }
}

void CanvasView::updateFrame(QRect cells) {
    const QRect box = cellsRect(cells);
    if (box.isEmpty())
        return;
    // The frame's two lines on each side, not the cells inside.
    update(QRect(box.left(), box.top(), box.width(), 2));
    // bottom() is the last row inside the box: with top 10 and height 20 it is 29, so the strip
    // starts at 28 and covers rows 28 and 29.
    update(QRect(box.left(), box.bottom() - 1, box.width(), 2));
    update(QRect(box.left(), box.top(), 2, box.height()));
    update(QRect(box.right() - 1, box.top(), 2, box.height()));
}

void CanvasView::setGridShown(bool on) {
    if (on == m_grid)
        return;
    m_grid = on;
    update();
}

void CanvasView::paintGrid(QPainter &painter, const QRect &exposed) const {
    if (!m_grid)
        return;
    // Below 8 pixels a cell the lines would crowd out the picture, so the grid is left out
    // although it stays switched on.
    if (const QSizeF pitch = cellPitch(); std::min(pitch.width(), pitch.height()) < 8)
        return;
    // Dots of black and white in turn show on every colour.
    QPen light(Qt::white, 0);
    QPen dark(Qt::black, 0, Qt::CustomDashLine);
    dark.setDashPattern({1, 1});
    const int top = std::max(exposed.top(), m_rows.box.front());
    // The last edge lies one pixel past the last cell, so it gets no line; each line drawn is the
    // first pixel column or row of a cell.
    const int bottom = std::min(exposed.bottom(), m_rows.box.back() - 1);
    const int left = std::max(exposed.left(), m_columns.box.front());
    const int right = std::min(exposed.right(), m_columns.box.back() - 1);
    if (top > bottom || left > right)
        return;
    const auto lines = [&](const std::vector<int> &box, int from, int to, auto draw) {
        const auto first = std::lower_bound(box.begin(), box.end(), from);
        for (auto it = first; it != box.end() && *it <= to; ++it)
            draw(*it);
    };
    // Solid white goes down first and the black dots over it, so the gaps between the dots show
    // white rather than the cells.
    painter.setPen(light);
    lines(m_columns.box, left, right, [&](int x) { painter.drawLine(x, top, x, bottom); });
    lines(m_rows.box, top, bottom, [&](int y) { painter.drawLine(left, y, right, y); });
    // The dots keep their places from the grid's corner, whatever part is repainted.
    dark.setDashOffset(top - m_rows.box.front());
    painter.setPen(dark);
    lines(m_columns.box, left, right, [&](int x) { painter.drawLine(x, top, x, bottom); });
    // The pattern repeats every 2 pixels. If the grid starts at 6 and the repaint at 9, the offset
    // is 3 and the line begins on a gap, just as pixel 9 would in a full repaint.
    dark.setDashOffset(left - m_columns.box.front());
    // The painter holds its own copy of the pen, so a changed dash offset takes effect only when
    // the pen is set again.
    painter.setPen(dark);
    lines(m_rows.box, top, bottom, [&](int y) { painter.drawLine(left, y, right, y); });
}

// Fills one axis from the design's twips. box holds one edge more than there are cells, and cell i
// spans box[i] up to but not including box[i + 1]; the ink spans are half-open in the same way.
void CanvasView::Axis::layOut(int cells, double zoom, int inkOffset, int inkSize) {
    box.resize(static_cast<std::size_t>(cells) + 1);
    inkBegin.resize(static_cast<std::size_t>(cells));
    inkEnd.resize(static_cast<std::size_t>(cells));
    inkOffset = scaled(inkOffset, zoom);
    // At least one pixel of ink, so that cells don't vanish at a small zoom.
    inkSize = std::max(scaled(inkSize, zoom), 1);
    for (int i = 0; i <= cells; ++i)
        box[static_cast<std::size_t>(i)] = toViewPixels(kCellOrigin + kCellPitch * i, zoom);
    for (std::size_t i = 0; i < inkBegin.size(); ++i) {
        // The glyph's ink placed in the cell's box and cut to it.
        inkBegin[i] = std::clamp(box[i] + inkOffset, box[i], box[i + 1]);
        // The lower limit is inkBegin, so a span can be empty but never reversed. In a box from 22
        // to 38, offset 1 and size 14 give ink from 23 to 37.
        inkEnd[i] = std::clamp(box[i] + inkOffset + inkSize, inkBegin[i], box[i + 1]);
    }
}

// The page view's counterpart of layOut, with pitch and ink already in fractional screen pixels. A
// pitch of 10.4 puts the edges 0, 10, 21, 31 and 42 pixels from the origin, where adding a rounded
// pitch would reach only 40.
void CanvasView::Axis::layOutPage(int cells, int origin, double pitch, double inkOffset,
                                  double inkSize) {
    box.resize(static_cast<std::size_t>(cells) + 1);
    inkBegin.resize(static_cast<std::size_t>(cells));
    inkEnd.resize(static_cast<std::size_t>(cells));
    // Each box from the exact place, so that a fractional pitch never adds up to a drift.
    for (int i = 0; i <= cells; ++i)
        box[static_cast<std::size_t>(i)] = origin + static_cast<int>(std::lround(pitch * i));
    for (std::size_t i = 0; i < inkBegin.size(); ++i) {
        const double at = origin + pitch * double(i);
        inkBegin[i] = std::clamp(static_cast<int>(std::lround(at + inkOffset)), box[i], box[i + 1]);
        // The end is held at least one pixel past the begin, so thin ink stays visible, unless the
        // begin already lies on the box's far edge.
        inkEnd[i] = std::clamp(static_cast<int>(std::lround(at + inkOffset + inkSize)),
                               std::min(inkBegin[i] + 1, box[i + 1]), box[i + 1]);
    }
}

int CanvasView::Axis::cellAt(int pixel) const {
    // The last edge belongs to no cell, and fewer than two edges mean that there are no cells at
    // all.
    if (box.size() < 2 || pixel < box.front() || pixel >= box.back())
        return -1;
    // Finds the first edge beyond the pixel; the cell is the one before it. With edges 7, 23 and
    // 39, pixel 23 finds 39 at index 2 and so belongs to cell 1.
    const auto after = std::upper_bound(box.begin(), box.end(), pixel);
    return static_cast<int>(after - box.begin()) - 1;
}

// Continues the grid outside its edges at the mean pitch, so a drag keeps a place there. With
// edges 7, 23 and 39, pixel 6 is cell -1, pixel -10 is cell -2 and pixel 39 is cell 2. The axis
// must have been laid out, as box may not be empty here.
int CanvasView::Axis::cellBeyond(int pixel) const {
    if (const int inside = cellAt(pixel); inside >= 0)
        return inside;
    const int cells = static_cast<int>(box.size()) - 1;
    const int pitch = std::max((box.back() - box.front()) / std::max(cells, 1), 1);
    if (pixel < box.front())
        return -1 - (box.front() - 1 - pixel) / pitch;
    return cells + (pixel - box.back()) / pitch;
}

// Brings both axes up to date on demand, which is why const methods may call it freely: with
// nothing changed it costs a few comparisons.
void CanvasView::layOutCells() const {
    const Canvas &canvas = m_state.canvas();
    const int columns = gridColumns(canvas);
    const int rows = gridRows(canvas);
    const double dpi = twips::dpi();
    const std::optional<double> page =
        m_page ? std::optional<double>(m_pagePoints) : std::optional<double>();
    // Everything the edges are computed from has to be compared here and recorded at the end. An
    // input left out would leave stale edges for drawing and hit testing alike.
    if (columns == m_laidOutColumns && rows == m_laidOutRows && dpi == m_laidOutDpi &&
        m_zoom == m_laidOutZoom && page == m_laidOutPage)
        return;
    if (m_page) {
        // CSS pixels are 96 to the inch, as the design's twips are 1440.
        const double scale = dpi / 96.0 * m_zoom;
        // The page view keeps the design's origin; only the pitch and the ink come from the page.
        const int origin = toViewPixels(kCellOrigin, m_zoom);
        const QRectF ink = m_page->ink;
        m_columns.layOutPage(columns, origin, m_page->pitch.width() * scale, ink.x() * scale,
                             ink.width() * scale);
        m_rows.layOutPage(rows, origin, m_page->pitch.height() * scale, ink.y() * scale,
                          ink.height() * scale);
    } else {
        const QRect ink = m_glyph.ink;
        m_columns.layOut(columns, m_zoom, ink.x(), ink.width());
        m_rows.layOut(rows, m_zoom, ink.y(), ink.height());
    }
    m_laidOutPage = page;
    m_laidOutColumns = columns;
    m_laidOutRows = rows;
    m_laidOutDpi = dpi;
    m_laidOutZoom = m_zoom;
}

// The result may cover more than the cells asked for, never less; extra pixels only cost painting
// time. Rows are grouped as they come, so the cells must be in ascending order.
QRegion CanvasView::pixelsOf(const CellRegion &region) const {
    const QList<int> &ks = region.cells();
    QRegion pixels;
    if (ks.size() <= kMaxSeparateCells) {
        for (int k : ks)
            pixels += cellRect(k);
        return pixels;
    }
    // A rectangle a run of neighbouring cells, or a row's span when it has many runs: banded
    // by construction, so the region is set in one go instead of merged rectangle by rectangle.
    layOutCells();
    std::vector<QRect> spans;
    std::vector<QRect> runs;
    for (qsizetype i = 0; i < ks.size();) {
        const int row = ks[i] / m_laidOutColumns;
        runs.clear();
        while (i < ks.size() && ks[i] / m_laidOutColumns == row) {
            const int first = ks[i];
            int last = first;
            // The row is checked as well as the index: with 10 columns, cells 9 and 10 follow each
            // other but lie at opposite ends of two rows. Cells 3, 4, 5 and 8 give the runs 3 to 5
            // and 8.
            for (++i; i < ks.size() && ks[i] == last + 1 && ks[i] / m_laidOutColumns == row; ++i)
                last = ks[i];
            runs.push_back(cellRect(first).united(cellRect(last)));
        }
        if (runs.size() > kMaxRunsInRow)
            spans.push_back(runs.front().united(runs.back()));
        else
            spans.insert(spans.end(), runs.begin(), runs.end());
    }
    pixels.setRects(spans.data(), static_cast<int>(spans.size()));
    return pixels;
}

void CanvasView::onRegionChanged(const CellRegion &region) {
    update(pixelsOf(region));
}

// Pixels [left, right) of a line through the ink of cell row `row`: the background with the ink
// of every cell of the row that reaches into them.
void CanvasView::composeLine(quint32 *line, int row, int left, int right) const {
    // The caller must have laid out the cells and set m_backgroundPixel and m_systemInkPixel, as
    // paintEvent does before its first line.
    std::fill(line, line + (right - left), m_backgroundPixel);
    const Canvas &canvas = m_state.canvas();
    const int columns = m_laidOutColumns;
    const int first = row * columns;
    // A last row that is not full has fewer cells than columns; reading on would run past the
    // canvas's cells.
    const int inRow = std::min(columns, canvas.cellCount() - first);
    const Color *cells = canvas.cells().data() + first;
    const bool previewed = !m_preview.isEmpty();
    // The floating cells of this row, and the cells they were lifted from, by column.
    const Color *pieceRow = nullptr;
    int pieceLeft = 0;
    int pieceRight = 0;
    int holeLeft = 0;
    int holeRight = 0;
    if (m_selection && m_selection->piece()) {
        const Canvas &piece = *m_selection->piece();
        const QPoint at = m_selection->pieceAt();
        const QRect hole = m_selection->hole();
        const int y = row - at.y();
        if (y >= 0 && y < piece.lngImgHei()) {
            pieceRow = piece.cells().data() + qsizetype(y) * piece.lngImgWid();
            pieceLeft = at.x();
            pieceRight = pieceLeft + piece.lngImgWid();
        }
        // An empty QRect has its bottom above its top, so without a hole no row passes this test.
        if (row >= hole.top() && row <= hole.bottom()) {
            holeLeft = hole.left();
            holeRight = hole.right() + 1;
        }
    }
    const Color background = canvas.background();
    // The first column whose box reaches past left.
    const auto boxEnds = m_columns.box.begin() + 1;
    // Searching the right edges skips the columns that end at or before left. With edges 7, 23 and
    // 39 and left at 23, the search starts with column 1.
    const int begin =
        static_cast<int>(std::upper_bound(boxEnds, m_columns.box.end(), left) - boxEnds);
    for (int c = begin; c < inRow; ++c) {
        const std::size_t i = static_cast<std::size_t>(c);
        if (m_columns.box[i] >= right)
            break;
        const int from = std::max(m_columns.inkBegin[i], left);
        const int to = std::min(m_columns.inkEnd[i], right);
        if (from >= to)
            continue;
        // Later sources cover earlier ones: the canvas's cell, then the floating piece or, where
        // no piece lies, the emptied hole, and the preview over all of them.
        Color color = cells[c];
        if (pieceRow && c >= pieceLeft && c < pieceRight)
            color = pieceRow[c - pieceLeft];
        else if (c >= holeLeft && c < holeRight)
            color = background;
        if (previewed && m_inPreview[static_cast<std::size_t>(first + c)])
            color = m_previewColor;
        // A system colour has no red, green and blue of its own here; its pixel was blended from
        // the palette beforehand.
        const quint32 pixel = isSystemColor(color)
                                  ? m_systemInkPixel
                                  : qRgb(redOf(color), greenOf(color), blueOf(color));
        std::fill(line + (from - left), line + (to - left), pixel);
    }
}

// The exposed rectangle is composed line by line into a band, not drawn a rectangle a cell:
// that way a whole 181 x 181 view took three times as long (bench/README.md).
void CanvasView::paintEvent(QPaintEvent *event) {
    const QRect exposed = event->rect() & rect();
    if (exposed.isEmpty())
        return;
    layOutCells();
    const Canvas &canvas = m_state.canvas();
    const QColor background = screenColor(canvas.background(), palette());
    const QColor buttonText = palette().color(QPalette::ButtonText);
    // A change of palette or background is noticed here, at the next paint. The background pixel
    // must be renewed first, since the system ink is blended over it.
    if (background != m_pixelsForBackground || buttonText != m_pixelsForButtonText) {
        m_backgroundPixel = backgroundPixel(background);
        m_systemInkPixel = pixelOver(m_backgroundPixel, buttonText);
        m_pixelsForBackground = background;
        m_pixelsForButtonText = buttonText;
    }

    const int width = exposed.width();
    // At a scale other than 1 the lines are resampled as they are drawn, and one draw of the
    // whole rectangle samples them exactly as one picture-sized image would be sampled.
    const bool unscaled = devicePixelRatioF() == 1.0;
    const int bandLines = unscaled ? std::min(exposed.height(), kBandLines) : exposed.height();
    // The band only grows and is kept between paints, so it may be larger than this paint needs;
    // drawBand therefore copies just the part in use.
    if (m_band.width() < width || m_band.height() < bandLines)
        m_band = QImage(std::max(width, m_band.width()), std::max(bandLines, m_band.height()),
                        QImage::Format_RGB32);

    // Lines through the ink are composed into the band and drawn a band at a time; unscaled,
    // lines of background alone are filled where they lie, with nothing to copy.
    QPainter painter(this);
    int bandTop = exposed.top();
    int composed = 0;
    int blankTop = exposed.top();
    int blank = 0;
    // Draws the composed lines and empties the band. Of composed and blank at most one is above
    // zero, because starting either kind of line flushes the other.
    const auto drawBand = [&] {
        if (composed)
            painter.drawImage(QPoint(exposed.left(), bandTop), m_band,
                              QRect(0, 0, width, composed));
        composed = 0;
    };
    const auto fillBlank = [&] {
        if (blank)
            painter.fillRect(QRect(exposed.left(), blankTop, width, blank),
                             QColor::fromRgb(m_backgroundPixel));
        blank = 0;
    };
    int composedRow = -1; // the cell row whose ink line the band's last line holds
    for (int y = exposed.top(); y <= exposed.bottom(); ++y) {
        const int row = m_rows.cellAt(y);
        const bool inInk = row >= 0 && y >= m_rows.inkBegin[static_cast<std::size_t>(row)] &&
                           y < m_rows.inkEnd[static_cast<std::size_t>(row)];
        // Between the inks and in the margins there is only background. At another scale these
        // lines go through the band as well, to keep the picture in one draw.
        if (!inInk && unscaled) {
            drawBand();
            if (!blank)
                blankTop = y;
            ++blank;
            composedRow = -1;
            continue;
        }
        fillBlank();
        // A full band is drawn before the next line is written. That sets composed to 0, so the
        // row's ink is composed anew instead of being copied from a line before the band's first.
        if (composed == bandLines)
            drawBand();
        if (!composed)
            bandTop = y;
        auto *line = reinterpret_cast<quint32 *>(m_band.scanLine(composed));
        if (!inInk) {
            std::fill(line, line + width, m_backgroundPixel);
            composedRow = -1;
        } else if (row == composedRow && composed > 0) {
            // All lines through one row's ink are alike, so a row with 14 of them is composed once
            // and then copied, except where a new band begins.
            std::memcpy(line, m_band.constScanLine(composed - 1), sizeof(quint32) * width);
        } else {
            composeLine(line, row, exposed.left(), exposed.left() + width);
            composedRow = row;
        }
        ++composed;
    }
    drawBand();
    fillBlank();
    // The grid, the selection frame and the cursor go on top in this order, after the last cells
    // have been flushed.
    paintGrid(painter, exposed);

    if (const QRect frame = cellsRect(selectionFrame());
        !frame.isEmpty() && frame.intersects(exposed)) {
        // A dashed dark line over a light one, plain on any colour.
        painter.setPen(QPen(Qt::white, 0));
        // A one-pixel outline reaches one pixel further than the rectangle's size, so the size is
        // reduced by one to stay in the box. With the inner line below, this makes the two pixels
        // a side that updateFrame repaints.
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
        QPen dashes(Qt::black, 0, Qt::CustomDashLine);
        dashes.setDashPattern({3, 3});
        painter.setPen(dashes);
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
        painter.setPen(QPen(Qt::black, 0));
        painter.drawRect(frame.adjusted(1, 1, -2, -2));
    }

    if (hasFocus()) {
        const int k = cellIndexAt(canvas, m_cursor);
        const QRect ink = inkRect(k);
        // Recorded even when this paint doesn't touch the cursor, as focusOutEvent relies on it.
        m_cursorShown = cursorExtent(k);
        if (m_cursorShown.intersects(exposed)) {
            const Color c = canvas.cell(k);
            const QColor shownInk = isSystemColor(c) ? QColor::fromRgb(m_systemInkPixel)
                                                     : QColor(redOf(c), greenOf(c), blueOf(c));
            CursorFrame::draw(painter, ink, shownInk);
        }
    }
}

// Unlike cellAt this always gives a place, negative or past the last cell when the pointer is
// outside the grid.
QPoint CanvasView::gridAt(QPointF pos) const {
    layOutCells();
    const QPoint p = pos.toPoint();
    return {m_columns.cellBeyond(p.x()), m_rows.cellBeyond(p.y())};
}

void CanvasView::startDrag() {
    m_dragging = true;
    // Escape and Shift reach the drag wherever the keyboard focus is.
    qApp->installEventFilter(this);
}

// Callers end the drag before they emit its last signal, so a receiver finds no drag under way.
// m_dragAt is left as it was, which mousePressEvent uses to report where the old drag ended.
void CanvasView::endDrag() {
    m_dragging = false;
    m_dragButton = Qt::NoButton;
    qApp->removeEventFilter(this);
}

void CanvasView::mousePressEvent(QMouseEvent *event) {
    // A press outside the cells starts nothing and leaves a drag under way alone.
    const int k = cellAt(event->position().toPoint());
    if (k < 0)
        return;
    // Every press acts, as the design's pen has it: one under way ends where it was.
    if (m_dragging) {
        endDrag();
        Q_EMIT gridReleased(m_dragAt, event->modifiers());
    }
    m_dragButton = event->button();
    m_dragAt = cellPosition(m_state.canvas(), k);
    startDrag();
    Q_EMIT gridPressed(m_dragAt, k, mouseButtonCode(event->button()), event->modifiers());
}

void CanvasView::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    // (-1, -1) stands for no cell and is reported only if a cell was reported before it.
    if (std::exchange(m_hovered, QPoint(-1, -1)) != QPoint(-1, -1))
        Q_EMIT hovered(m_hovered);
}

void CanvasView::mouseMoveEvent(QMouseEvent *event) {
    {
        const int k = cellAt(event->position().toPoint());
        const QPoint cell = k >= 0 ? cellPosition(m_state.canvas(), k) : QPoint(-1, -1);
        // Reported once per cell entered, not once per movement, and also during a drag.
        if (cell != std::exchange(m_hovered, cell))
            Q_EMIT hovered(cell);
    }
    // A drag begun with Space follows the cursor keys, not the pointer.
    if (!m_dragging || m_dragButton == Qt::NoButton)
        return;
    const QPoint at = gridAt(event->position());
    if (at == m_dragAt)
        return;
    m_dragAt = at;
    Q_EMIT gridDragged(at, event->modifiers());
}

void CanvasView::mouseReleaseEvent(QMouseEvent *event) {
    // Letting go of another button than the one that began the drag doesn't end it.
    if (!m_dragging || event->button() != m_dragButton)
        return;
    const QPoint at = gridAt(event->position());
    endDrag();
    Q_EMIT gridReleased(at, event->modifiers());
}

bool CanvasView::eventFilter(QObject *watched, QEvent *event) {
    if (m_dragging && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && event->type() == QEvent::KeyPress) {
            endDrag();
            Q_EMIT dragCancelled();
            // Escape is consumed, so it doesn't also reach the widget that has the focus, where it
            // might close or cancel something else.
            return true;
        }
        // The place is sent again although it hasn't moved, so the shape follows Shift at once.
        // The event's modifiers already count the key itself: present on its press, gone on its
        // release.
        if (key->key() == Qt::Key_Shift && !key->isAutoRepeat() && m_dragButton != Qt::NoButton)
            Q_EMIT gridDragged(m_dragAt, key->modifiers());
    }
    return QWidget::eventFilter(watched, event);
}

void CanvasView::keyPressEvent(QKeyEvent *event) {
    QPoint step;
    // F counts only without modifiers, so that combinations such as Ctrl+F pass on to the handling
    // below.
    if (event->key() == Qt::Key_F && !event->isAutoRepeat() &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        m_fillHeld = true;
        if (m_dragging && m_dragButton == Qt::NoButton)
            Q_EMIT gridDragged(m_cursor, Qt::ShiftModifier);
        return;
    }
    // While a selection is framed, the arrows, Enter and Escape go to it and the cursor stays put;
    // during a drag they keep their usual meaning.
    if (!selectionFrame().isEmpty() && !m_dragging) {
        const int by = event->modifiers() & Qt::ShiftModifier ? 8 : 1;
        const std::array<std::pair<Qt::Key, QPoint>, 4> arrows = {{{Qt::Key_Left, {-by, 0}},
                                                                   {Qt::Key_Right, {by, 0}},
                                                                   {Qt::Key_Up, {0, -by}},
                                                                   {Qt::Key_Down, {0, by}}}};
        for (const auto &[key, move] : arrows)
            if (event->key() == key) {
                Q_EMIT selectionKey(key, move);
                return;
            }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
            event->key() == Qt::Key_Escape) {
            Q_EMIT selectionKey(Qt::Key(event->key()), {});
            return;
        }
    }
    switch (event->key()) {
    case Qt::Key_Left:
        step = {-1, 0};
        break;
    case Qt::Key_Right:
        step = {1, 0};
        break;
    case Qt::Key_Up:
        step = {0, -1};
        break;
    case Qt::Key_Down:
        step = {0, 1};
        break;
    case Qt::Key_Space:
        // A held Space repeats, and each repeat would otherwise begin a new drag. m_dragButton is
        // left at NoButton, which marks the drag as one made by keys.
        if (!event->isAutoRepeat() && !m_dragging) {
            m_dragAt = m_cursor;
            startDrag();
            Q_EMIT gridPressed(m_cursor, cellIndexAt(m_state.canvas(), m_cursor),
                               event->modifiers() & Qt::ShiftModifier ? kRightButton : kLeftButton,
                               keyModifiers(event->modifiers()));
        }
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    moveCursor(clampToGrid(m_state.canvas(), m_cursor + step));
    // At the grid's edge the clamped cursor doesn't move, so no drag is reported.
    if (m_dragging && m_dragButton == Qt::NoButton && m_cursor != m_dragAt) {
        m_dragAt = m_cursor;
        Q_EMIT gridDragged(m_cursor, keyModifiers(event->modifiers()));
    }
}

// From the keys Shift chooses the right pen, so F held is what fills a shape; Ctrl still picks.
Qt::KeyboardModifiers CanvasView::keyModifiers(Qt::KeyboardModifiers held) const {
    Qt::KeyboardModifiers out = held & Qt::ControlModifier;
    if (m_fillHeld)
        out |= Qt::ShiftModifier;
    return out;
}

void CanvasView::keyReleaseEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_F && !event->isAutoRepeat()) {
        // The modifiers are not looked at here: F may be let go while Ctrl is down, and the flag
        // must not stay set.
        m_fillHeld = false;
        if (m_dragging && m_dragButton == Qt::NoButton)
            Q_EMIT gridDragged(m_cursor, {});
        return;
    }
    // Space ends only a drag that Space began; with a mouse drag under way its release goes to the
    // base class.
    if (event->key() != Qt::Key_Space || event->isAutoRepeat() || !m_dragging ||
        m_dragButton != Qt::NoButton) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    endDrag();
    Q_EMIT gridReleased(m_cursor, keyModifiers(event->modifiers()));
}

void CanvasView::moveCursor(QPoint to) {
    if (to == m_cursor)
        return;
    // The old place is repainted as well as the new one, or the frame would remain around the cell
    // the cursor left.
    updateCell(m_cursor);
    m_cursor = to;
    updateCell(m_cursor);
    Q_EMIT inSightWanted(cellRect(cellIndexAt(m_state.canvas(), m_cursor)));
}

void CanvasView::updateCell(QPoint cell) {
    if (const int k = cellIndexAt(m_state.canvas(), cell); k >= 0)
        update(cursorExtent(k));
}

QRect CanvasView::inkRect(int k) const {
    layOutCells();
    const auto column = static_cast<std::size_t>(k % m_laidOutColumns);
    const auto row = static_cast<std::size_t>(k / m_laidOutColumns);
    // inkEnd is one past the last ink pixel, hence the step back for the inclusive corner.
    return QRect(QPoint(m_columns.inkBegin[column], m_rows.inkBegin[row]),
                 QPoint(m_columns.inkEnd[column] - 1, m_rows.inkEnd[row] - 1));
}

// Takes in the cell's box and the frame around its ink, so one update erases or draws the whole
// cursor.
QRect CanvasView::cursorExtent(int k) const {
    return cellRect(k).united(CursorFrame::extent(inkRect(k)));
}

void CanvasView::focusInEvent(QFocusEvent *) {
    updateCell(m_cursor);
    Q_EMIT inSightWanted(cellRect(cellIndexAt(m_state.canvas(), m_cursor)));
}

void CanvasView::focusOutEvent(QFocusEvent *) {
    // The focus also goes while the window is taken down, after the state: the cursor's place
    // from its last paint is all this needs.
    update(m_cursorShown);
}

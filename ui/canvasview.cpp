#include "ui/canvasview.h"

#include "editing/editorstate.h"
#include "ui/cellscreen.h"
#include "ui/fonts.h"
#include "ui/twips.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kCellOrigin = 100; // twips from the view's corner to cell 0
constexpr int kCellPitch = 240;  // twips from one cell to the next
constexpr int kViewMargin = 350; // twips the view adds to the cells' extent
constexpr int kBandLines = 32;   // lines composed before they are drawn

// Up to this many changed cells repaint cell by cell; more repaint each touched row's span.
constexpr qsizetype kMaxSeparateCells = 64;

int columnsOf(const Canvas &canvas) {
    return std::max(canvas.lngImgWid(), 1);
}

// Rows that hold at least one cell; the last may be partly filled.
int rowsOf(const Canvas &canvas) {
    const int w = columnsOf(canvas);
    return (canvas.cellCount() + w - 1) / w;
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
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&state, &EditorState::regionChanged, this, &CanvasView::onRegionChanged);
    connect(&state, &EditorState::backgroundChanged, this, qOverload<>(&QWidget::update));
    connect(&state, &EditorState::gridRebuilt, this, &CanvasView::rebuild);
}

QRect CanvasView::cellRect(int k) const {
    layOutCells();
    const auto column = static_cast<std::size_t>(k % m_laidOutColumns);
    const auto row = static_cast<std::size_t>(k / m_laidOutColumns);
    return QRect(QPoint(m_columns.box[column], m_rows.box[row]),
                 QPoint(m_columns.box[column + 1] - 1, m_rows.box[row + 1] - 1));
}

int CanvasView::cellAt(QPoint pos) const {
    layOutCells();
    const int column = m_columns.cellAt(pos.x());
    const int row = m_rows.cellAt(pos.y());
    if (column < 0 || row < 0)
        return -1;
    const int k = row * m_laidOutColumns + column;
    return k < m_state.canvas().cellCount() ? k : -1;
}

QSize CanvasView::sizeInTwips(const Canvas &canvas) {
    return {kViewMargin + kCellPitch * std::max(canvas.lngImgWid(), 0),
            kViewMargin + kCellPitch * std::max(canvas.lngImgHei(), 0)};
}

void CanvasView::rebuild() {
    setFixedSize(twips::toPixels(sizeInTwips(m_state.canvas())));
    update();
}

void CanvasView::Axis::layOut(int cells, int inkOffset, int inkSize) {
    box.resize(static_cast<std::size_t>(cells) + 1);
    inkBegin.resize(static_cast<std::size_t>(cells));
    inkEnd.resize(static_cast<std::size_t>(cells));
    for (int i = 0; i <= cells; ++i)
        box[static_cast<std::size_t>(i)] = twips::toPixels(kCellOrigin + kCellPitch * i);
    for (std::size_t i = 0; i < inkBegin.size(); ++i) {
        // The glyph's ink placed in the cell's box and cut to it.
        inkBegin[i] = std::clamp(box[i] + inkOffset, box[i], box[i + 1]);
        inkEnd[i] = std::clamp(box[i] + inkOffset + inkSize, inkBegin[i], box[i + 1]);
    }
}

int CanvasView::Axis::cellAt(int pixel) const {
    if (box.size() < 2 || pixel < box.front() || pixel >= box.back())
        return -1;
    const auto after = std::upper_bound(box.begin(), box.end(), pixel);
    return static_cast<int>(after - box.begin()) - 1;
}

void CanvasView::layOutCells() const {
    const Canvas &canvas = m_state.canvas();
    const int columns = columnsOf(canvas);
    const int rows = rowsOf(canvas);
    const double dpi = twips::dpi();
    if (columns == m_laidOutColumns && rows == m_laidOutRows && dpi == m_laidOutDpi)
        return;
    const QRect ink = m_glyph.ink;
    m_columns.layOut(columns, ink.x(), ink.width());
    m_rows.layOut(rows, ink.y(), ink.height());
    m_laidOutColumns = columns;
    m_laidOutRows = rows;
    m_laidOutDpi = dpi;
}

QRegion CanvasView::pixelsOf(const CellRegion &region) const {
    const QList<int> &ks = region.cells();
    QRegion pixels;
    if (ks.size() <= kMaxSeparateCells) {
        for (int k : ks)
            pixels += cellRect(k);
        return pixels;
    }
    // One rectangle a row, from its first to its last changed cell: banded by construction, so
    // the region is set in one go instead of merged rectangle by rectangle.
    layOutCells();
    std::vector<QRect> spans;
    for (qsizetype i = 0; i < ks.size();) {
        const int row = ks[i] / m_laidOutColumns;
        const int first = ks[i] % m_laidOutColumns;
        int last = first;
        for (; i < ks.size() && ks[i] / m_laidOutColumns == row; ++i)
            last = ks[i] % m_laidOutColumns;
        spans.push_back(cellRect(row * m_laidOutColumns + first)
                            .united(cellRect(row * m_laidOutColumns + last)));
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
    std::fill(line, line + (right - left), m_backgroundPixel);
    const Canvas &canvas = m_state.canvas();
    const int columns = m_laidOutColumns;
    const int first = row * columns;
    const int inRow = std::min(columns, canvas.cellCount() - first);
    const Color *cells = canvas.cells().data() + first;
    // The first column whose box reaches past left.
    const auto boxEnds = m_columns.box.begin() + 1;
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
        const Color color = cells[c];
        const quint32 pixel = isSystemColor(color)
                                  ? m_systemInkPixel
                                  : qRgb(redOf(color), greenOf(color), blueOf(color));
        std::fill(line + (from - left), line + (to - left), pixel);
    }
}

// The compositor painted a whole 181 x 181 view in 4 ms instead of 12 with a rectangle a cell
// (view_rebuild 16x16_to_181x181, measured before the window was held to its screen).
void CanvasView::paintEvent(QPaintEvent *event) {
    const QRect exposed = event->rect() & rect();
    if (exposed.isEmpty())
        return;
    layOutCells();
    const Canvas &canvas = m_state.canvas();
    const QColor background = screenColor(canvas.background(), palette());
    const QColor buttonText = palette().color(QPalette::ButtonText);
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
        if (!inInk && unscaled) {
            drawBand();
            if (!blank)
                blankTop = y;
            ++blank;
            composedRow = -1;
            continue;
        }
        fillBlank();
        if (composed == bandLines)
            drawBand();
        if (!composed)
            bandTop = y;
        auto *line = reinterpret_cast<quint32 *>(m_band.scanLine(composed));
        if (!inInk) {
            std::fill(line, line + width, m_backgroundPixel);
            composedRow = -1;
        } else if (row == composedRow && composed > 0) {
            std::memcpy(line, m_band.constScanLine(composed - 1), sizeof(quint32) * width);
        } else {
            composeLine(line, row, exposed.left(), exposed.left() + width);
            composedRow = row;
        }
        ++composed;
    }
    drawBand();
    fillBlank();
}

void CanvasView::mousePressEvent(QMouseEvent *event) {
    const int k = cellAt(event->position().toPoint());
    if (k >= 0)
        Q_EMIT cellPressed(k, mouseButtonCode(event->button()));
}

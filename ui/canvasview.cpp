#include "ui/canvasview.h"

#include "model/editorstate.h"
#include "ui/fonts.h"
#include "ui/swatch.h"
#include "ui/twips.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr int kCellOrigin = 100; // twips from the view's corner to cell 0
constexpr int kCellPitch = 240;  // twips from one cell to the next
constexpr int kViewMargin = 350; // twips the view adds to the cells' extent

int columnsOf(const Canvas &canvas) {
    return std::max(canvas.lngImgWid, 1);
}

} // namespace

CanvasView::CanvasView(const EditorState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_glyph(GlyphInk::measure(designFont(kGothic, 12))) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&state, &EditorState::cellChanged, this, [this](int k) {
        redrawCell(k);
        update(cellRect(k));
    });
    connect(&state, &EditorState::cellsChanged, this, &CanvasView::onCellsChanged);
    connect(&state, &EditorState::backgroundChanged, this, [this] {
        redrawAll();
        update();
    });
    connect(&state, &EditorState::gridRebuilt, this, &CanvasView::rebuild);
}

QRect CanvasView::cellRect(int k) const {
    const int w = columnsOf(m_state.canvas());
    const int column = k % w;
    const int row = k / w;
    const int left = twips::toPixels(kCellOrigin + kCellPitch * column);
    const int top = twips::toPixels(kCellOrigin + kCellPitch * row);
    const int right = twips::toPixels(kCellOrigin + kCellPitch * (column + 1));
    const int bottom = twips::toPixels(kCellOrigin + kCellPitch * (row + 1));
    return QRect(left, top, right - left, bottom - top);
}

int CanvasView::cellAt(QPoint pos) const {
    const Canvas &canvas = m_state.canvas();
    const double scale = twips::dpi() / 1440.0;
    const int column =
        static_cast<int>(std::floor((pos.x() + 0.5 - kCellOrigin * scale) / (kCellPitch * scale)));
    const int row =
        static_cast<int>(std::floor((pos.y() + 0.5 - kCellOrigin * scale) / (kCellPitch * scale)));
    const int w = columnsOf(canvas);
    const int rows = canvas.cellCount() / w;
    if (column < 0 || row < 0 || column >= w || row >= rows)
        return -1;
    return row * w + column;
}

QSize CanvasView::sizeInTwips(const Canvas &canvas) {
    return {kViewMargin + kCellPitch * std::max(canvas.lngImgWid, 0),
            kViewMargin + kCellPitch * std::max(canvas.lngImgHei, 0)};
}

void CanvasView::rebuild() {
    setFixedSize(twips::toPixels(sizeInTwips(m_state.canvas())));
    redrawAll();
    update();
}

void CanvasView::redrawAll() {
    const Canvas &canvas = m_state.canvas();
    if (m_image.size() != size())
        m_image = QImage(size(), QImage::Format_RGB32);
    m_image.fill(screenColor(canvas.background, palette()));
    QPainter painter(&m_image);
    for (int k = 0; k < canvas.cellCount(); ++k) {
        const QRect box = cellRect(k);
        painter.fillRect(m_glyph.ink.translated(box.topLeft()).intersected(box),
                         screenColor(canvas.cells[k], palette()));
    }
}

void CanvasView::redrawCell(int k) {
    const Canvas &canvas = m_state.canvas();
    const QRect box = cellRect(k);
    QPainter painter(&m_image);
    painter.fillRect(box, screenColor(canvas.background, palette()));
    painter.fillRect(m_glyph.ink.translated(box.topLeft()).intersected(box),
                     screenColor(canvas.cells[k], palette()));
}

void CanvasView::onCellsChanged(const QList<int> &ks) {
    if (ks.size() > 64) {
        redrawAll();
        update();
        return;
    }
    QRegion region;
    for (int k : ks) {
        redrawCell(k);
        region += cellRect(k);
    }
    update(region);
}

void CanvasView::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    painter.drawImage(event->rect(), m_image, event->rect());
}

void CanvasView::mousePressEvent(QMouseEvent *event) {
    const int k = cellAt(event->position().toPoint());
    if (k >= 0)
        Q_EMIT cellPressed(k, mouseButtonCode(event->button()));
}

#include "model/editorstate.h"

EditorState::EditorState(QObject *parent) : QObject(parent) {}

void EditorState::startUp(const PaletteColors &colors) {
    rebuildCanvas(m_canvas, 16, 16);
    m_palette = Palette::startUp(colors);
    for (int s = 0; s < kSwatchCount; ++s)
        Q_EMIT swatchChanged(s);
    setReadout(colors[kStartSwatch]);
    m_canvas.background = m_palette.lngPenL;
    Q_EMIT backgroundChanged();
    m_canvas.cells.fill(m_palette.lngPenL);
    Q_EMIT gridRebuilt();
}

Status EditorState::Creat_Label(const QVariant &lngWid, qint32 lngHei) {
    Status status = rebuildCanvas(m_canvas, lngWid, lngHei);
    if (status)
        Q_EMIT gridRebuilt();
    return status;
}

void EditorState::setCanvas(const Canvas &canvas) {
    const bool backgroundDiffers = canvas.background != m_canvas.background;
    m_canvas = canvas;
    if (backgroundDiffers)
        Q_EMIT backgroundChanged();
    Q_EMIT gridRebuilt();
}

void EditorState::pressSwatch(int s, int button) {
    if (s < 0 || s >= kSwatchCount)
        return;
    setReadout(m_palette.swatches[static_cast<std::size_t>(s)]);
    const int penSwatch = button == kLeftButton ? kLeftPenSwatch : kRightPenSwatch;
    const Color before = m_palette.swatches[penSwatch];
    m_palette.pick(s, button);
    if (m_palette.swatches[penSwatch] != before)
        Q_EMIT swatchChanged(penSwatch);
}

void EditorState::pressCell(int k, int button) {
    if (k < 0 || k >= m_canvas.cellCount())
        return;
    if (m_blnReplace) {
        Replace_Color(m_canvas.cells[k], button);
        return;
    }
    const Color pen = m_palette.penFor(button);
    if (m_canvas.cells[k] == pen)
        return;
    m_canvas.cells[k] = pen;
    Q_EMIT cellChanged(k);
}

void EditorState::Replace_Color(Color old, int button) {
    const Color pen = m_palette.penFor(button);
    if (pen == old)
        return;
    QList<int> changed;
    for (int k = 0; k < m_canvas.cellCount(); ++k) {
        if (m_canvas.cells[k] == old) {
            m_canvas.cells[k] = pen;
            changed.append(k);
        }
    }
    if (!changed.isEmpty())
        Q_EMIT cellsChanged(changed);
}

void EditorState::fillBackground() {
    if (m_canvas.background == m_palette.lngPenL)
        return;
    m_canvas.background = m_palette.lngPenL;
    Q_EMIT backgroundChanged();
}

void EditorState::toggleReplace() {
    m_blnReplace = !m_blnReplace;
    Q_EMIT replaceModeChanged(m_blnReplace);
}

void EditorState::setReadout(Color c) {
    m_readout = QLatin1Char('#') + colorCode(c);
    Q_EMIT readoutChanged(m_readout);
}

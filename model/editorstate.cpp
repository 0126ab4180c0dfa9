/*
 * Holds the palette, the canvas, the colour readout and the replace mode, and announces changes to
 * them through signals. Presses on swatches choose the pens, and presses on cells paint with them,
 * either one cell or every cell of the same colour. A signal goes out after the state it reports
 * is stored, so a listener can read the new value at once.
 */
#include "model/editorstate.h"

EditorState::EditorState(QObject *parent) : QObject(parent) {}

void EditorState::startUp(const PaletteColors &colors) {
    m_palette = Palette::startUp(colors);
    // The whole palette is already in place at the first of these signals, but the canvas is still
    // the earlier one.
    for (int s = 0; s < kSwatchCount; ++s)
        Q_EMIT swatchChanged(s);
    setReadout(colors[kStartSwatch]);
    // 16 x 16 is always within the limit.
    m_canvas = Canvas::sized(16, 16, m_palette.lngPenL, m_palette.lngPenL).value();
    Q_EMIT backgroundChanged();
    Q_EMIT gridRebuilt();
}

Result<> EditorState::Creat_Label(const QVariant &lngWid, qint32 lngHei) {
    Result<> rebuilt = m_canvas.rebuild(lngWid, lngHei);
    if (rebuilt)
        Q_EMIT gridRebuilt();
    return rebuilt;
}

void EditorState::setCanvas(const Canvas &canvas) {
    // Must be compared before the assignment, which overwrites the old background.
    const bool backgroundDiffers = canvas.background() != m_canvas.background();
    m_canvas = canvas;
    if (backgroundDiffers)
        Q_EMIT backgroundChanged();
    Q_EMIT gridRebuilt();
}

void EditorState::importImage(const Canvas &image) {
    Canvas picture = image;
    // Taking over the current background means setCanvas() finds no difference and signals only
    // the rebuilt grid.
    picture.setBackground(m_canvas.background());
    setCanvas(picture);
}

void EditorState::pressSwatch(int s, int button) {
    if (s < 0 || s >= kSwatchCount)
        return;
    setReadout(m_palette.swatches[static_cast<std::size_t>(s)]);
    const int penSwatch = button == kLeftButton ? kLeftPenSwatch : kRightPenSwatch;
    const Color before = m_palette.swatches[penSwatch];
    m_palette.pick(s, button);
    // Pressing a pen swatch with its own button changes no swatch, so only the readout is
    // signalled.
    if (m_palette.swatches[penSwatch] != before)
        Q_EMIT swatchChanged(penSwatch);
}

void EditorState::pressCell(int k, int button) {
    if (k < 0 || k >= m_canvas.cellCount())
        return;
    // In replace mode the pressed cell only supplies the colour to look for.
    if (m_blnReplace) {
        Replace_Color(m_canvas.cell(k), button);
        return;
    }
    const Color pen = m_palette.penFor(button);
    if (m_canvas.cell(k) == pen)
        return;
    m_canvas.setCell(k, pen);
    Q_EMIT regionChanged(CellRegion::of({k}));
}

void EditorState::Replace_Color(Color old, int button) {
    const Color pen = m_palette.penFor(button);
    if (pen == old)
        return;
    QList<int> changed;
    // The scan runs upwards, so the indices come out ascending as CellRegion expects: replacing 0
    // by 5 in cells 0, 5, 0 reports 0 and 2.
    const std::span<Color> cells = m_canvas.cells();
    for (int k = 0; k < static_cast<int>(cells.size()); ++k) {
        if (cells[static_cast<std::size_t>(k)] == old) {
            cells[static_cast<std::size_t>(k)] = pen;
            changed.append(k);
        }
    }
    if (!changed.isEmpty())
        Q_EMIT regionChanged(CellRegion::of(std::move(changed)));
}

void EditorState::fillBackground() {
    if (m_canvas.background() == m_palette.lngPenL)
        return;
    m_canvas.setBackground(m_palette.lngPenL);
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

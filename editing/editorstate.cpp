#include "editing/editorstate.h"

#include <algorithm>
#include <utility>

// One cell painted. The step holds the colour the cell does not show: the pen's while undone,
// the one painted over while it stands.
class EditorState::PaintStep : public HistoryStep {
public:
    PaintStep(EditorState &state, int k, Color other) : m_state(state), m_k(k), m_other(other) {}
    qsizetype stateBytes() const override { return sizeof(m_k) + sizeof(m_other); }

    void redo() override { swap(); }
    void undo() override { swap(); }

private:
    void swap() {
        const Color shown = m_state.m_canvas.cell(m_k);
        m_state.m_canvas.setCell(m_k, m_other);
        m_other = shown;
        Q_EMIT m_state.regionChanged(CellRegion::of({m_k}));
    }

    EditorState &m_state;
    int m_k;
    Color m_other;
};

// One replace: every listed cell went from one colour to the other.
class EditorState::ReplaceStep : public HistoryStep {
public:
    ReplaceStep(EditorState &state, QList<int> ascending, Color from, Color to)
        : m_state(state), m_cells(std::move(ascending)), m_from(from), m_to(to) {}
    qsizetype stateBytes() const override {
        return m_cells.size() * qsizetype(sizeof(int)) + qsizetype(sizeof(m_from) + sizeof(m_to));
    }

    void redo() override { paint(m_to); }
    void undo() override { paint(m_from); }

private:
    void paint(Color c) {
        const std::span<Color> cells = m_state.m_canvas.cells();
        for (int k : m_cells)
            cells[static_cast<std::size_t>(k)] = c;
        Q_EMIT m_state.regionChanged(CellRegion::of(m_cells));
    }

    EditorState &m_state;
    QList<int> m_cells;
    Color m_from;
    Color m_to;
};

// One background fill; the step holds the background not shown.
class EditorState::BackgroundStep : public HistoryStep {
public:
    BackgroundStep(EditorState &state, Color other) : m_state(state), m_other(other) {}
    qsizetype stateBytes() const override { return sizeof(m_other); }

    void redo() override { swap(); }
    void undo() override { swap(); }

private:
    void swap() {
        const Color shown = m_state.m_canvas.background();
        m_state.m_canvas.setBackground(m_other);
        m_other = shown;
        Q_EMIT m_state.backgroundChanged();
    }

    EditorState &m_state;
    Color m_other;
};

// One whole picture replaced, by a rebuild, a load or an import. The step holds the picture not
// shown, so it never keeps two; it is counted at the larger of the two.
class EditorState::PictureStep : public HistoryStep {
public:
    PictureStep(EditorState &state, Canvas other)
        : m_state(state), m_bytes(std::max(state.m_canvas.memoryBytes(), other.memoryBytes()) +
                                  qsizetype(sizeof(Canvas))),
          m_other(std::move(other)) {}
    qsizetype stateBytes() const override { return m_bytes; }

    void redo() override { m_state.swapPicture(m_other); }
    void undo() override { m_state.swapPicture(m_other); }

private:
    EditorState &m_state;
    qsizetype m_bytes;
    Canvas m_other;
};

// Cells painted with one colour by a tool: a line, a rectangle, a fill or a whole stroke. The
// cells are kept in the order they were painted with the colours they had; a step of an open
// stroke takes in the next step of the same stroke.
class EditorState::CellsStep : public HistoryStep {
public:
    CellsStep(EditorState &state, QList<int> cells, QList<Color> before, Color after, int stroke)
        : m_state(state), m_cells(std::move(cells)), m_before(std::move(before)), m_after(after),
          m_stroke(stroke) {}
    qsizetype stateBytes() const override {
        return m_cells.size() * qsizetype(sizeof(int) + sizeof(Color)) + qsizetype(sizeof(m_after));
    }
    bool mergeWith(const HistoryStep &other) override {
        const auto *next = dynamic_cast<const CellsStep *>(&other);
        if (!m_stroke || !next || next->m_stroke != m_stroke || next->m_after != m_after)
            return false;
        m_cells += next->m_cells;
        m_before += next->m_before;
        return true;
    }

    void redo() override {
        const std::span<Color> cells = m_state.m_canvas.cells();
        for (int k : m_cells)
            cells[static_cast<std::size_t>(k)] = m_after;
        changed();
    }
    void undo() override {
        const std::span<Color> cells = m_state.m_canvas.cells();
        for (qsizetype i = m_cells.size() - 1; i >= 0; --i)
            cells[static_cast<std::size_t>(m_cells[i])] = m_before[i];
        changed();
    }

private:
    void changed() {
        // A fill, rectangle or line comes in order already, and sorting a copy of every cell
        // showed in a whole-canvas fill (bench/README.md).
        if (std::is_sorted(m_cells.cbegin(), m_cells.cend())) {
            Q_EMIT m_state.regionChanged(CellRegion::of(m_cells));
            return;
        }
        QList<int> ascending = m_cells;
        std::sort(ascending.begin(), ascending.end());
        Q_EMIT m_state.regionChanged(CellRegion::of(std::move(ascending)));
    }

    EditorState &m_state;
    QList<int> m_cells;
    QList<Color> m_before;
    Color m_after;
    int m_stroke;
};

// One palette applied: the step holds the 64 colours not shown.
class EditorState::PaletteStep : public HistoryStep {
public:
    PaletteStep(EditorState &state, const PaletteColors &other) : m_state(state), m_other(other) {}
    qsizetype stateBytes() const override { return sizeof(m_other); }

    void redo() override { swap(); }
    void undo() override { swap(); }

private:
    void swap() {
        for (int s = 0; s < kPaletteColors; ++s) {
            const auto i = static_cast<std::size_t>(s);
            const Color shown = m_state.m_palette.swatches[i];
            if (shown == m_other[i])
                continue;
            m_state.m_palette.swatches[i] = m_other[i];
            m_other[i] = shown;
            Q_EMIT m_state.swatchChanged(s);
        }
        Q_EMIT m_state.paletteApplied();
    }

    EditorState &m_state;
    PaletteColors m_other;
};

EditorState::EditorState(QObject *parent) : QObject(parent) {
    connect(&m_history, &History::changed, this, &EditorState::updateSaved);
}

void EditorState::markSaved() {
    m_saved = m_canvas; // shares the cells until the next change
    m_history.closeNewest();
    updateSaved();
}

void EditorState::updateSaved() {
    const bool saved = m_canvas == m_saved;
    if (std::exchange(m_isSaved, saved) != saved)
        Q_EMIT savedChanged(saved);
}

void EditorState::startUp(const PaletteColors &colors) {
    m_palette = Palette::startUp(colors);
    for (int s = 0; s < kSwatchCount; ++s)
        Q_EMIT swatchChanged(s);
    setReadout(colors[kStartSwatch]);
    // 16 x 16 is always within the limit.
    m_canvas = Canvas::sized(16, 16, m_palette.lngPenL(), m_palette.lngPenL()).value();
    markSaved();
    m_history.clear();
    Q_EMIT backgroundChanged();
    Q_EMIT gridRebuilt();
}

Result<> EditorState::Creat_Label(const QVariant &lngWid, qint32 lngHei) {
    Canvas rebuilt = m_canvas;
    if (Result<> status = rebuilt.rebuild(lngWid, lngHei); !status)
        return status;
    setCanvas(rebuilt);
    return {};
}

void EditorState::setCanvas(const Canvas &canvas) {
    // The same picture again changes nothing to take back; the grid is laid out anew all the same.
    if (canvas == m_canvas) {
        Q_EMIT gridRebuilt();
        return;
    }
    m_history.push(std::make_unique<PictureStep>(*this, canvas));
}

void EditorState::swapPicture(Canvas &other) {
    std::swap(m_canvas, other);
    if (other != m_saved)
        Q_EMIT unsavedPictureReplaced(other);
    if (m_canvas.background() != other.background())
        Q_EMIT backgroundChanged();
    Q_EMIT gridRebuilt();
}

void EditorState::importImage(const Canvas &image) {
    Canvas picture = image;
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
    if (m_palette.swatches[penSwatch] != before)
        Q_EMIT swatchChanged(penSwatch);
}

void EditorState::pressCell(int k, int button) {
    if (k < 0 || k >= m_canvas.cellCount())
        return;
    if (m_blnReplace) {
        Replace_Color(m_canvas.cell(k), button);
        return;
    }
    const Color pen = m_palette.penFor(button);
    if (m_canvas.cell(k) == pen)
        return;
    m_history.push(std::make_unique<PaintStep>(*this, k, pen));
}

void EditorState::Replace_Color(Color old, int button) {
    const Color pen = m_palette.penFor(button);
    if (pen == old)
        return;
    QList<int> changed;
    const std::span<const Color> cells = std::as_const(m_canvas).cells();
    for (int k = 0; k < static_cast<int>(cells.size()); ++k) {
        if (cells[static_cast<std::size_t>(k)] == old)
            changed.append(k);
    }
    if (!changed.isEmpty())
        m_history.push(std::make_unique<ReplaceStep>(*this, std::move(changed), old, pen));
}

void EditorState::fillBackground() {
    if (m_canvas.background() == m_palette.lngPenL())
        return;
    m_history.push(std::make_unique<BackgroundStep>(*this, m_palette.lngPenL()));
}

void EditorState::toggleReplace() {
    m_blnReplace = !m_blnReplace;
    Q_EMIT replaceModeChanged(m_blnReplace);
}

void EditorState::setReadout(Color c) {
    m_readout = QLatin1Char('#') + colorCode(c);
    Q_EMIT readoutChanged(m_readout);
}

void EditorState::paintCells(const QList<int> &cells, Color c) {
    QList<int> changed;
    QList<Color> before;
    changed.reserve(cells.size());
    before.reserve(cells.size());
    for (int k : cells) {
        if (k < 0 || k >= m_canvas.cellCount() || m_canvas.cell(k) == c)
            continue;
        changed.append(k);
        before.append(m_canvas.cell(k));
    }
    if (!changed.isEmpty())
        m_history.push(
            std::make_unique<CellsStep>(*this, std::move(changed), std::move(before), c, m_stroke));
}

void EditorState::beginStroke() {
    m_stroke = ++m_strokesBegun;
}

void EditorState::endStroke() {
    m_stroke = 0;
}

void EditorState::pickColor(Color c, int button) {
    setReadout(c);
    const int penSwatch = button == kLeftButton ? kLeftPenSwatch : kRightPenSwatch;
    if (button != kLeftButton)
        m_palette.lngPenR = c;
    if (std::exchange(m_palette.swatches[penSwatch], c) != c)
        Q_EMIT swatchChanged(penSwatch);
}

PaletteColors EditorState::paletteColors() const {
    PaletteColors colors;
    std::copy_n(m_palette.swatches.cbegin(), kPaletteColors, colors.begin());
    return colors;
}

void EditorState::applyPalette(const PaletteColors &colors) {
    if (colors == paletteColors())
        return;
    m_history.push(std::make_unique<PaletteStep>(*this, colors));
}

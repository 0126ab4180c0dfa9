#include "editing/editorstate.h"

#include <algorithm>
#include <utility>

// One background fill, one whole picture replaced (by a rebuild, a load or an import) or
// reshaped (turned, cropped, resized), or one palette applied. The step holds the value not shown,
// so it never keeps two; a picture is counted at the larger of the two.
template <typename Value, void (EditorState::*swap)(Value &)>
class EditorState::SwapStep : public HistoryStep {
public:
    SwapStep(EditorState &state, Value other, qsizetype bytes = sizeof(Value))
        : m_state(state), m_bytes(bytes), m_other(std::move(other)) {}
    qsizetype stateBytes() const override { return m_bytes; }

    void redo() override { (m_state.*swap)(m_other); }
    void undo() override { (m_state.*swap)(m_other); }

private:
    EditorState &m_state;
    qsizetype m_bytes;
    Value m_other;
};

// Cells given colours: one press of the pen, a replace, a tool's stroke, fill, line or shape, a
// reshaped selection. One cell pressed alone is kept in a compact form: its index and the colour
// it does not show (the pen's while undone, the one painted over while it stands), so that ten
// thousand presses take a few hundred KiB. Any other change keeps its cells with the colours
// before and after, each list holding one colour when every cell had or takes the same; a step
// of an open stroke takes in the next step of the same stroke.
class EditorState::CellsStep : public HistoryStep {
public:
    // One cell, k, takes c.
    CellsStep(EditorState &state, int k, Color c) : m_state(&state), m_k(k), m_other(c) {}
    CellsStep(EditorState &state, QList<int> cells, QList<Color> before, QList<Color> after,
              int stroke)
        : m_many(new Many{state, std::move(cells), std::move(before), std::move(after), stroke}),
          m_k(kMany) {}
    ~CellsStep() override {
        if (m_k == kMany)
            delete m_many;
    }
    CellsStep(const CellsStep &) = delete;
    CellsStep &operator=(const CellsStep &) = delete;

    qsizetype stateBytes() const override {
        if (m_k != kMany)
            return sizeof(m_k) + sizeof(m_other);
        return m_many->cells.size() * qsizetype(sizeof(int)) +
               (m_many->before.size() + m_many->after.size()) * qsizetype(sizeof(Color));
    }
    bool mergeWith(const HistoryStep &other) override {
        const auto *next = dynamic_cast<const CellsStep *>(&other);
        if (m_k != kMany || !next || next->m_k != kMany)
            return false;
        Many &mine = *m_many;
        const Many &theirs = *next->m_many;
        if (!mine.stroke || theirs.stroke != mine.stroke || mine.after.size() != 1 ||
            theirs.after != mine.after)
            return false;
        if (mine.before.size() != 1 || theirs.before != mine.before) {
            mine.before = perCell(mine.before, mine.cells.size());
            mine.before += perCell(theirs.before, theirs.cells.size());
        }
        mine.cells += theirs.cells;
        return true;
    }

    void redo() override { paint(false); }
    void undo() override { paint(true); }

private:
    static constexpr int kMany = -1;
    struct Many {
        EditorState &state;
        QList<int> cells;
        QList<Color> before; // one a cell, or one for all
        QList<Color> after;
        int stroke;
    };

    static QList<Color> perCell(const QList<Color> &colors, qsizetype cells) {
        return colors.size() == cells ? colors : QList<Color>(cells, colors.first());
    }

    void paint(bool back) {
        if (m_k != kMany) {
            const Color shown = m_state->m_canvas.cell(m_k);
            m_state->m_canvas.setCell(m_k, m_other);
            m_other = shown;
            Q_EMIT m_state->regionChanged(CellRegion::of({m_k}));
            return;
        }
        const Many &many = *m_many;
        const QList<Color> &colors = back ? many.before : many.after;
        const std::span<Color> cells = many.state.m_canvas.cells();
        // No cell is listed twice, so the order does not matter.
        if (colors.size() == 1) {
            for (int k : many.cells)
                cells[static_cast<std::size_t>(k)] = colors.first();
        } else {
            for (qsizetype i = 0; i < many.cells.size(); ++i)
                cells[static_cast<std::size_t>(many.cells[i])] = colors[i];
        }
        // A fill, rectangle or line comes in order already, and sorting a copy of every cell
        // showed in a whole-canvas fill (bench/README.md).
        if (std::is_sorted(many.cells.cbegin(), many.cells.cend())) {
            Q_EMIT many.state.regionChanged(CellRegion::of(many.cells));
            return;
        }
        QList<int> ascending = many.cells;
        std::sort(ascending.begin(), ascending.end());
        Q_EMIT many.state.regionChanged(CellRegion::of(std::move(ascending)));
    }

    // The compact form needs the state, the cell and a colour; the other form keeps them all
    // in its block, and m_k tells the two apart.
    union {
        EditorState *m_state;
        Many *m_many;
    };
    int m_k;
    Color m_other = 0;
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

namespace {

// The width the design hands a rebuild, a number or a text holding one, as a whole number.
Result<qint32> widthFromVariant(const QVariant &width) {
    bool ok = false;
    qint32 value = 0;
    if (width.typeId() == QMetaType::QString) {
        value = width.toString().trimmed().toInt(&ok);
    } else {
        const qlonglong wide = width.toLongLong(&ok);
        ok = ok && wide >= INT32_MIN && wide <= INT32_MAX;
        value = static_cast<qint32>(wide);
    }
    if (!ok)
        return Failure{QStringLiteral("幅「%1」は整数ではありません。").arg(width.toString())};
    return value;
}

} // namespace

Result<> EditorState::Creat_Label(const QVariant &lngWid, qint32 lngHei) {
    const Result<qint32> width = widthFromVariant(lngWid);
    if (!width)
        return width.failure();
    Canvas rebuilt = m_canvas;
    if (Result<> status = rebuilt.rebuild(width.value(), lngHei); !status)
        return status;
    setCanvas(rebuilt);
    return {};
}

void EditorState::setCanvas(const Canvas &canvas) {
    replacePicture(canvas, Replacement::AnotherPicture);
}

void EditorState::replacePicture(const Canvas &canvas, Replacement kind) {
    // The same picture again changes nothing to take back; the grid is laid out anew all the same.
    if (canvas == m_canvas) {
        Q_EMIT gridRebuilt();
        return;
    }
    const qsizetype bytes =
        std::max(m_canvas.memoryBytes(), canvas.memoryBytes()) + qsizetype(sizeof(Canvas));
    if (kind == Replacement::AnotherPicture)
        m_history.push(std::make_unique<SwapStep<Canvas, &EditorState::swapAnotherPicture>>(
            *this, canvas, bytes));
    else
        m_history.push(std::make_unique<SwapStep<Canvas, &EditorState::swapSamePicture>>(
            *this, canvas, bytes));
}

void EditorState::changePicture(const Canvas &picture) {
    if (picture.lngImgWid() != m_canvas.lngImgWid() ||
        picture.lngImgHei() != m_canvas.lngImgHei() ||
        picture.background() != m_canvas.background() ||
        picture.cellCount() != m_canvas.cellCount()) {
        replacePicture(picture, Replacement::SamePicture);
        return;
    }
    QList<int> changed;
    QList<Color> before;
    QList<Color> after;
    const std::span<const Color> now = std::as_const(m_canvas).cells();
    const std::span<const Color> next = picture.cells();
    for (std::size_t k = 0; k < now.size(); ++k)
        if (now[k] != next[k]) {
            changed.append(static_cast<int>(k));
            before.append(now[k]);
            after.append(next[k]);
        }
    if (changed.isEmpty())
        return;
    if (changed.size() == 1) {
        m_history.push(std::make_unique<CellsStep>(*this, changed.first(), after.first()));
        return;
    }
    m_history.push(std::make_unique<CellsStep>(*this, std::move(changed), std::move(before),
                                               std::move(after), 0));
}

void EditorState::swapPicture(Canvas &other, Replacement kind) {
    std::swap(m_canvas, other);
    // A reshape leaves the same picture in place, changed: nothing of it is lost.
    if (kind == Replacement::AnotherPicture && other != m_saved)
        Q_EMIT unsavedPictureReplaced(other);
    if (m_canvas.background() != other.background())
        Q_EMIT backgroundChanged();
    Q_EMIT gridRebuilt();
    if (kind == Replacement::AnotherPicture)
        Q_EMIT anotherPictureShown();
}

void EditorState::swapAnotherPicture(Canvas &other) {
    swapPicture(other, Replacement::AnotherPicture);
}

void EditorState::swapSamePicture(Canvas &other) {
    swapPicture(other, Replacement::SamePicture);
}

void EditorState::swapBackground(Color &other) {
    const Color shown = m_canvas.background();
    m_canvas.setBackground(other);
    other = shown;
    Q_EMIT backgroundChanged();
}

void EditorState::swapPalette(PaletteColors &other) {
    for (int s = 0; s < kPaletteColors; ++s) {
        const auto i = static_cast<std::size_t>(s);
        const Color shown = m_palette.swatches[i];
        if (shown == other[i])
            continue;
        m_palette.swatches[i] = other[i];
        other[i] = shown;
        Q_EMIT swatchChanged(s);
    }
    Q_EMIT paletteApplied();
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
    if (m_palette.setPen(button, m_palette.swatches[static_cast<std::size_t>(s)]))
        Q_EMIT swatchChanged(Palette::penSwatchFor(button));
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
    m_history.push(std::make_unique<CellsStep>(*this, k, pen));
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
        m_history.push(std::make_unique<CellsStep>(*this, std::move(changed), QList<Color>{old},
                                                   QList<Color>{pen}, 0));
}

void EditorState::fillBackground() {
    if (m_canvas.background() == m_palette.lngPenL())
        return;
    m_history.push(std::make_unique<SwapStep<Color, &EditorState::swapBackground>>(
        *this, m_palette.lngPenL()));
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
    if (changed.isEmpty())
        return;
    if (changed.size() == 1 && !m_stroke) {
        m_history.push(std::make_unique<CellsStep>(*this, changed.first(), c));
        return;
    }
    // Cells of one colour before, as a fill's always are, keep it once.
    if (std::all_of(before.cbegin(), before.cend(), [&](Color b) { return b == before.first(); }))
        before.resize(1);
    m_history.push(std::make_unique<CellsStep>(*this, std::move(changed), std::move(before),
                                               QList<Color>{c}, m_stroke));
}

void EditorState::beginStroke() {
    m_stroke = ++m_strokesBegun;
}

void EditorState::endStroke() {
    m_stroke = 0;
}

void EditorState::pickColor(Color c, int button) {
    setReadout(c);
    if (m_palette.setPen(button, c))
        Q_EMIT swatchChanged(Palette::penSwatchFor(button));
}

PaletteColors EditorState::paletteColors() const {
    PaletteColors colors;
    std::copy_n(m_palette.swatches.cbegin(), kPaletteColors, colors.begin());
    return colors;
}

void EditorState::applyPalette(const PaletteColors &colors) {
    if (colors == paletteColors())
        return;
    m_history.push(
        std::make_unique<SwapStep<PaletteColors, &EditorState::swapPalette>>(*this, colors));
}

#pragma once

#include "editing/history.h"
#include "model/canvas.h"
#include "model/cellregion.h"
#include "model/palette.h"

#include <QObject>
#include <QVariant>

// The one owner of the picture, the palette, the pens, the replace mode and the history of the
// picture's changes. Every change goes through it, and it says exactly what changed so that a
// view repaints only that; an undo or redo says so in the same signals.
class EditorState : public QObject {
    Q_OBJECT
public:
    explicit EditorState(QObject *parent = nullptr);

    const Canvas &canvas() const { return m_canvas; }
    const Palette &palette() const { return m_palette; }
    bool blnReplace() const { return m_blnReplace; }
    // The colour readout: "#" and the code of the swatch picked last.
    const QString &readout() const { return m_readout; }
    const History &history() const { return m_history; }

    // Start-up: a 16 x 16 grid, the palette, and pen, background and cells in swatch 13's colour.
    void startUp(const PaletteColors &colors);

    // Rebuilds the grid; every cell takes cell 0's colour. A refused size changes nothing.
    Result<> Creat_Label(const QVariant &lngWid, qint32 lngHei);
    // Replaces the whole picture, background included, as a load does.
    void setCanvas(const Canvas &canvas);
    // Makes the picture the given one as one step: the cells that differ when its size and
    // background are the same (repainted alone), else the whole picture. The picture stays the
    // same one, changed (a turn, flip, crop or new canvas size): never replaced work.
    void changePicture(const Canvas &picture);
    // Replaces size and cells with an imported image's; the background stays.
    void importImage(const Canvas &image);

    void pressSwatch(int s, int button);
    // Paints cell k with the button's pen, or replaces its colour in replace mode.
    void pressCell(int k, int button);
    // Every cell whose colour equals old takes the button's pen (chosen once, before the scan).
    void Replace_Color(Color old, int button);
    void fillBackground();
    void toggleReplace();

    // Paints the listed cells with c as one step of the history; cells that already have c are
    // left out. While a stroke is open, every paint joins the stroke's one step.
    void paintCells(const QList<int> &cells, Color c);
    void beginStroke();
    void endStroke();
    // Gives the button's pen a colour as a pick of a swatch of that colour would, readout and all.
    void pickColor(Color c, int button);

    // The 64 palette colours, without the pens.
    PaletteColors paletteColors() const;
    // Gives swatches 0 to 63 these colours as one step of the history; the pens keep theirs.
    // The same colours again make no step.
    void applyPalette(const PaletteColors &colors);

    // Take back the newest change to the picture that stands, or make the newest undone one
    // again; pens, readout and replace mode stay as they are.
    void undo() { m_history.undo(); }
    void redo() { m_history.redo(); }
    // Bounds the bytes the history keeps (64 MiB unless set), from the next change on.
    void setHistoryLimit(qsizetype bytes) { m_history.setMaxBytes(bytes); }
    // The picture as it is now is the saved one: saved, loaded, imported or started with.
    void markSaved();
    // Whether the picture, background included, equals the saved one, however it got there.
    bool isSaved() const { return m_isSaved; }
    const Canvas &savedPicture() const { return m_saved; }

Q_SIGNALS:
    // Cells changed colour; the grid's size did not change.
    void regionChanged(const CellRegion &region);
    // The grid was rebuilt or replaced: its size and every cell may differ.
    void gridRebuilt();
    void backgroundChanged();
    void swatchChanged(int s);
    void readoutChanged(const QString &text);
    void replaceModeChanged(bool on);
    // The palette's colours changed by applying a palette, or by undoing or redoing that.
    void paletteApplied();
    // The picture became the saved one again, or stopped being it.
    void savedChanged(bool saved);
    // A load, import, rebuild, restore or its undo put another picture in place of previous,
    // which differed from the saved one; a reshape of the picture shown does not.
    void unsavedPictureReplaced(const Canvas &previous);
    // Another picture took the place of the one shown (not the same one reshaped), by a load, an
    // import, a new picture or the undo or redo of one.
    void anotherPictureShown();

private:
    // The steps of the history: a value swapped with the one shown (the background, the whole
    // picture, the palette), and cells given colours.
    template <typename Value, void (EditorState::*swap)(Value &)> class SwapStep;
    class CellsStep;

    void setReadout(Color c);
    // Compares the picture with the saved one after each change, and says when that flips.
    void updateSaved();
    // Whether a whole-picture step puts another picture in place, or reshapes the one shown.
    enum class Replacement { AnotherPicture, SamePicture };
    void replacePicture(const Canvas &canvas, Replacement kind);
    // Each makes the given value the one shown and keeps the one before in its place.
    void swapPicture(Canvas &other, Replacement kind);
    void swapAnotherPicture(Canvas &other);
    void swapSamePicture(Canvas &other);
    void swapBackground(Color &other);
    void swapPalette(PaletteColors &other);

    Canvas m_canvas;
    Palette m_palette;
    bool m_blnReplace = false;
    QString m_readout;
    History m_history;
    Canvas m_saved;
    bool m_isSaved = true;
    int m_stroke = 0; // the open stroke's number, or 0
    int m_strokesBegun = 0;
};

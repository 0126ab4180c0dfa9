#pragma once

#include <QObject>

#include <array>

class EditorState;
class Swatch;

// The palette from the keyboard: Tab reaches it as one stop, the arrow keys move the focus among
// the 64 swatches, Space picks the focused colour for the left pen and Shift+Space for the right.
// A pick with the mouse brings the palette's keyboard cursor to the swatch picked.
class PaletteKeys : public QObject {
    Q_OBJECT
public:
    PaletteKeys(EditorState &state, const std::array<Swatch *, 66> &swatches,
                QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusSwatch(int s);
    void followPick(int s);

    EditorState &m_state;
    const std::array<Swatch *, 66> &m_swatches;
    int m_focused = 0; // the swatch that is the palette's stop in the Tab order
};

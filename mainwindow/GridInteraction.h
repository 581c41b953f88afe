#pragma once
#include <QList>
#include <QObject>
#include <QPoint>
#include <functional>
#include <vector>

#include "core/M3u.h"

class FlexGrid;
class QAction;
class QMenu;
class QMimeData;
class QWidget;

// The file list under the mouse and the keyboard: the program's own multi-row
// selection (Ctrl and Shift), sorting by a header double-click, playing by double-click
// or Enter, the context menu, the tooltip, dragging the selection out as a file list,
// and the wheel moving the list one row at a time.
class GridInteraction : public QObject {
    Q_OBJECT
public:
    // What the interaction needs of the main window.
    struct Host {
        FlexGrid* grid = nullptr;
        QWidget* window = nullptr;
        QMenu* mnuKontext = nullptr;
        QAction* mnuKontextDetails = nullptr;
        // mnuKontextAnsicht (its menu action), mnuKontextFilename, mnuKontextRandom, mnuKontextPlay.
        QList<QAction*> singleRowItems;
        // Enables or disables a command through the window's guard, which keeps a command
        // that does not exist yet disabled. Empty: the item itself is switched.
        std::function<void(QAction* item, bool on)> enableCommand;
        // A press in the list: the tree-drag texts emptied, SetControlsState(3),
        // DragFromTree false and DragFromGrid true.
        std::function<void()> pressed;
        // Release or end of a drag: DragFromGrid false.
        std::function<void()> released;
        std::function<void()> resetLetterColors;
        std::function<void(const QString& key, const QString& text)> setPanelText;
        // LoadDatabase with an empty File_id list; may throw.
        std::function<void()> reload;
        // Shows the player window with the selection and plays it. Empty while the
        // program has no player of its own: files then go to the desktop's default program.
        std::function<void()> playInPlayer;
    };

    explicit GridInteraction(const Host& host, QObject* parent = nullptr);

    // Public procedures of the main window.
    void grdMp3_SelChange();
    void grdMp3_DblClick();
    void ScrollUp();
    void ScrollDown();
    // The wheel message of the window's hook (522): one row per message.
    void Msg_Before(int& uMsg, qintptr& wParam, qintptr& lParam, qintptr& retVal);
    // The selection as an M3U playlist handed to the desktop's default player; false when
    // the playlist could not be written (the user was told).
    bool PlaySelectedFiles();
    // The selected rows as playlist entries, in selection order.
    std::vector<m3u::Entry> selectedEntries() const;
    // Plays the current row as a double-click on a data row does (the details window's play picture).
    void playCurrentRow();

    // Handlers of the grid's events.
    void grdMp3_MouseDown(int button, int shift, QPoint pos);
    void grdMp3_MouseUp(int button, int shift, QPoint pos);
    void grdMp3_MouseMove(int button, int shift, QPoint pos);
    void grdMp3_Click();
    void grdMp3_KeyPress(int ascii);
    void grdMp3_FocusEvent();
    void grdMp3_OLEStartDrag();
    void grdMp3_OLECompleteDrag();

    // The drag's data: the selected rows' paths in selection order (copy only).
    QMimeData* dragData() const;
    // A fill of the list forgets the remembered selection's end.
    void resetSelectionBounds();
    // The list's first visible row as recorded at the last click or selection change; the
    // commands that reload the list scroll back to it.
    int savedTopRow() const { return m_savedTopRow; }
    void setSavedTopRow(int row) { m_savedTopRow = row; }

    bool ctrlDown() const { return m_ctrlDown; }
    bool shiftDown() const { return m_shiftDown; }
    bool leftButtonDown() const { return m_leftButtonDown; }
    bool rightButtonDown() const { return m_rightButtonDown; }
    int scrollPosition() const { return m_scrollPosition; }
    // Drag out starts only when this is set (tests call grdMp3_OLEStartDrag themselves).
    void setDragOutEnabled(bool on) { m_dragOutEnabled = on; }

private:
    void SelectRowRange(int first, int last);
    void EnableContextMenu(int mode);
    void playRow();
    void sortByColumn(int col);

    Host m_h;
    bool m_ctrlDown = false;
    bool m_shiftDown = false;
    bool m_leftButtonDown = false;
    bool m_rightButtonDown = false;
    bool m_justDeselected = false;
    int m_savedTopRow = 0;
    int m_lastSelection[4] = {0, 0, 0, 0}; // first column, last column, first row, last row
    int m_scrollPosition = 0;
    bool m_dragOutEnabled = true;
};

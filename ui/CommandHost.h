#pragma once
#include "core/ErrorReport.h"

#include <QString>
#include <functional>

class FlexGrid;
class QWidget;

// What the commands on the file list need of the main window: the list itself, the
// window as owner of dialogs, the status bar, the two rebuilds and the selection handling.
struct CommandHost {
    FlexGrid* grid = nullptr;
    QWidget* window = nullptr;
    // Status-bar panel by key ("Scanning").
    std::function<void(const QString& key, const QString& text)> setPanelText;
    // Refills the file list (an empty text outside list mode); failures pass to the caller.
    std::function<void(const QString& fileIdList)> loadDatabase;
    // Rebuilds the category tree from the tables; failures pass to the caller.
    std::function<void()> loadTree;
    // The grid's selection handling for its current row.
    std::function<void()> selChange;
    // Makes `top` the first visible row the list recorded (what a later reload scrolls back to).
    std::function<void(int top)> keepTopRow;

    void panel(const QString& key, const QString& text) const
    {
        if (setPanelText)
            setPanelText(key, text);
    }
};

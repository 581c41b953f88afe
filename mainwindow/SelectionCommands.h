#pragma once
#include "ui/CommandHost.h"

// Delete and swap on the files of the rows selected in the file list. Neither touches a
// file on disk.
class SelectionCommands {
public:
    explicit SelectionCommands(CommandHost host) : m_host(std::move(host)) {}

    // Removes the selected files from the collection with their category entries, rebuilds
    // the tree and the list and selects the row that took the current row's place.
    void mnuKontextDelete_Click();
    void mnuEditDelete_Click() { mnuKontextDelete_Click(); }

    // Swaps artist and title of every selected file, then reloads the list.
    void ExchangeInterpretTitle();
    void mnuEditExchange_Click() { ExchangeInterpretTitle(); }
    void mnuKontextExchange_Click() { ExchangeInterpretTitle(); }

private:
    // Selects the row that took `row`'s place and scrolls back to `top`.
    void reselectAfterDelete(int row, int top);

    CommandHost m_host;
};

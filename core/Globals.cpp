#include "core/Globals.h"
#include "platform/Database.h"
#include "platform/NeverDestroyed.h"

#include <algorithm>

namespace {
// Outside Globals: a fresh program state keeps the list that exists.
const ListedFiles*& listedSlot()
{
    static const ListedFiles* files = nullptr;
    return files;
}
} // namespace

const ListedFiles* listedFiles()
{
    return listedSlot();
}

void setListedFiles(const ListedFiles* files)
{
    listedSlot() = files;
}

QString RowTexts::item(int row) const
{
    const ListedFiles* files = listedFiles();
    if (!files || row < 1 || row > files->listedCount())
        return {};
    return m_field == Field::Path ? files->listedPath(row) : files->listedName(row);
}

int RowTexts::count() const
{
    const ListedFiles* files = listedFiles();
    return files ? files->listedCount() : 0;
}

void SelectedRowList::add(int row)
{
    if (m_index.insert(row).second)
        m_rows.push_back(row);
}

void SelectedRowList::remove(int row)
{
    if (m_index.erase(row))
        m_rows.erase(std::remove(m_rows.begin(), m_rows.end(), row), m_rows.end());
}

namespace {
std::unique_ptr<Globals>& globalsSlot()
{
    // Holds no connection (its owner lives in main's frame); the tag object inside is released
    // in order by releaseGlobals(), never by a static destructor.
    static platform::NeverDestroyed<std::unique_ptr<Globals>> g(std::make_unique<Globals>());
    return g.get();
}
} // namespace

Globals& G()
{
    return *globalsSlot();
}

void resetGlobals()
{
    releaseGlobals();
    globalsSlot() = std::make_unique<Globals>();
}

void releaseGlobals()
{
    Globals& g = G();
    closeDb();
    g.SelectedRows.clear();
    g.ExpandedNodes.clear();
    g.ID3v2Object.reset();
}

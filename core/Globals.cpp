#include "core/Globals.h"
#include "core/Errors.h"
#include "platform/Database.h"

#include <algorithm>

void RowTexts::add(int row, const QString& text)
{
    if (row <= 0)
        return;
    if (std::size_t(row) >= m_items.size())
        m_items.resize(std::size_t(row) + 1);
    m_items[std::size_t(row)] = text;
}

int RowTexts::count() const
{
    return int(std::count_if(m_items.begin(), m_items.end(), [](const auto& i) { return i.has_value(); }));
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
    static std::unique_ptr<Globals> g = std::make_unique<Globals>();
    return g;
}
} // namespace

Globals& G()
{
    return *globalsSlot();
}

void resetGlobals()
{
    globalsSlot() = std::make_unique<Globals>();
}

platform::DbConnection& Db()
{
    if (!G().DbConnection)
        throw AppError(ErrNo::Database, QStringLiteral("The database is not open."), QStringLiteral("Db"));
    return *G().DbConnection;
}

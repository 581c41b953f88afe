/*
 * Keeps vector and set in step, so a row already selected keeps its first place.
 */
#include "mainwindow/SelectedRowList.h"

#include <algorithm>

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

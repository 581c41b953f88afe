#pragma once
#include <unordered_set>
#include <vector>

// The selected rows of the file list in the order in which they were selected.
class SelectedRowList {
public:
    void clear()
    {
        m_rows.clear();
        m_index.clear();
    }
    void add(int row);
    void remove(int row);
    bool contains(int row) const { return m_index.count(row) != 0; }
    int count() const { return int(m_rows.size()); }
    int item(int index) const { return m_rows.at(std::size_t(index)); } // 0-based
    const std::vector<int>& rows() const { return m_rows; }

private:
    std::vector<int> m_rows;
    std::unordered_set<int> m_index; // a range of 100,000 rows is added without a quadratic search
};

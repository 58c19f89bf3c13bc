// The newest transaction entry of each (object, property key) pair of one
// transaction table: an open-addressing hash table with linear probing,
// whose removals shift the following cells back (no tombstones). Its cells
// are kept when entries leave and when it is cleared, so that a table that
// fills and empties again at every frame allocates nothing once it has
// reached its largest size; it grows by doubling when three quarters full.
// The entries are not owned. Nothing here locks: the render manager's
// mutex guards the table that holds the index.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

class NGLObject;
class NGLStateTransactionEntry;

class NGLEntryIndex {
public:
    // The entry stored for the pair, or null.
    NGLStateTransactionEntry* find(const NGLObject* object, int key) const
    {
        if (m_count == 0)
            return nullptr;
        for (size_t i = home(object, key);; i = (i + 1) & mask()) {
            const Cell& cell = m_cells[i];
            if (!cell.entry)
                return nullptr;
            if (cell.object == object && cell.key == key)
                return cell.entry;
        }
    }

    // Stores `entry` for the pair, replacing what was stored.
    void set(const NGLObject* object, int key, NGLStateTransactionEntry* entry)
    {
        if ((m_count + 1) * 4 > m_cells.size() * 3)
            grow();
        for (size_t i = home(object, key);; i = (i + 1) & mask()) {
            Cell& cell = m_cells[i];
            if (!cell.entry) {
                cell = Cell{object, key, entry};
                ++m_count;
                return;
            }
            if (cell.object == object && cell.key == key) {
                cell.entry = entry;
                return;
            }
        }
    }

    // Forgets the pair when `entry` is what is stored for it; answers
    // whether it did.
    bool eraseIfStored(const NGLObject* object, int key, const NGLStateTransactionEntry* entry)
    {
        if (m_count == 0)
            return false;
        size_t i = home(object, key);
        for (;; i = (i + 1) & mask()) {
            const Cell& cell = m_cells[i];
            if (!cell.entry)
                return false;
            if (cell.object == object && cell.key == key)
                break;
        }
        if (m_cells[i].entry != entry)
            return false;
        // Backward shift: a later cell of the run whose home is not between
        // the hole and itself moves into the hole.
        size_t hole = i;
        for (size_t j = (i + 1) & mask();; j = (j + 1) & mask()) {
            const Cell& cell = m_cells[j];
            if (!cell.entry)
                break;
            const size_t want = home(cell.object, cell.key);
            const bool stays = hole <= j ? (hole < want && want <= j) : (hole < want || want <= j);
            if (stays)
                continue;
            m_cells[hole] = cell;
            hole = j;
        }
        m_cells[hole] = Cell{};
        --m_count;
        return true;
    }

    // Forgets every pair; the cells stay allocated.
    void clear()
    {
        if (m_count == 0)
            return;
        for (Cell& cell : m_cells)
            cell = Cell{};
        m_count = 0;
    }

    size_t count() const { return m_count; }
    // The cells allocated (what clear sweeps).
    size_t capacity() const { return m_cells.size(); }

private:
    struct Cell {
        const NGLObject* object = nullptr;
        int key = 0;
        NGLStateTransactionEntry* entry = nullptr; // null: the cell is free
    };

    size_t mask() const { return m_cells.size() - 1; }
    // The keys of one object have homes side by side: an object's changes
    // are mostly posted, moved and removed one after another, and then
    // share cache lines and pages instead of each missing them in a table
    // of millions of cells. The object's home is the product's top bits,
    // which every bit of the address stirs: lower ones follow the low bits
    // of addresses a fixed step apart in a regular pattern whose runs of
    // side-by-side keys merge, so that probes grew with the table.
    size_t home(const NGLObject* object, int key) const
    {
        const uint64_t h = (uint64_t(reinterpret_cast<uintptr_t>(object)) >> 4) * 0x9E3779B97F4A7C15ull;
        return (size_t(h >> m_shift) + size_t(uint32_t(key))) & mask();
    }
    void grow()
    {
        std::vector<Cell> old;
        old.swap(m_cells);
        m_cells.assign(old.empty() ? 64 : old.size() * 2, Cell{});
        m_shift = 64 - std::countr_zero(m_cells.size());
        m_count = 0;
        for (const Cell& cell : old)
            if (cell.entry)
                set(cell.object, cell.key, cell.entry);
    }

    std::vector<Cell> m_cells; // a power of two in size, or empty
    size_t m_count = 0;
    // 64 less the bits of a cell's place: the product's bits taken as home.
    int m_shift = 64;
};

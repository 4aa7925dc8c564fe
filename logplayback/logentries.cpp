/*
 * Keeps entries in a fixed array, copied in and out by value.
 */
#include "logplayback/logentries.h"

#include <algorithm>

namespace veltrasat {

LoadedEntry LogEntryStore::At(int position) const
{
    if (position < 1 || position > Capacity)
        return {};
    // Position 1 reads slot 0, position 1000 slot 999.
    return m_slots[size_t(position - 1)];
}

void LogEntryStore::Replace(std::span<const LoadedEntry> entries)
{
    const size_t count = std::min<size_t>(entries.size(), Capacity);
    std::copy_n(entries.begin(), count, m_slots.begin());
}

} // namespace veltrasat

#include "logplayback/logentries.h"

#include <algorithm>

namespace veltrasat {

QString LogEntryStore::At(int position) const
{
    if (position < 1 || position > Capacity)
        return {};
    return m_slots[size_t(position - 1)];
}

void LogEntryStore::Replace(const QStringList &entries)
{
    const qsizetype count = std::min<qsizetype>(entries.size(), Capacity);
    std::copy_n(entries.cbegin(), count, m_slots.begin());
}

} // namespace veltrasat

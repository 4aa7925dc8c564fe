#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace veltrasat {

// The entries of the log loaded last, slots 1 to 1000. A load overwrites
// slots 1 to its own count; the scroll range never reaches past that count.
class LogEntryStore
{
public:
    static constexpr int Capacity = 1000;

    // The entry at `position`, 1 .. Capacity; empty outside that range.
    QString At(int position) const;

    // Takes over the entries of a finished load (at most Capacity of them).
    void Replace(const QStringList &entries);

private:
    std::array<QString, Capacity> m_slots;
};

} // namespace veltrasat

#pragma once

#include <QString>

#include <array>
#include <span>

namespace veltrasat {

// One entry to step onto: its text and the message box Text1(box) it is
// written into, or none.
struct LoadedEntry
{
    QString text;
    int box = -1; // -1: it has no part's shape and is never written
};

// The entries of the log or recording loaded last, slots 1 to 1000. A load
// overwrites slots 1 to its own count; the scroll range never reaches past
// that count.
class LogEntryStore
{
public:
    static constexpr int Capacity = 1000;

    // The entry at `position`, 1 .. Capacity; an empty one outside that range.
    LoadedEntry At(int position) const;

    // Takes over the entries of a finished load (at most Capacity of them).
    void Replace(std::span<const LoadedEntry> entries);

private:
    std::array<LoadedEntry, Capacity> m_slots;
};

} // namespace veltrasat

#include "cw/transcript.h"

#include "cw/beacongrammar.h"

#include <cmath>
#include <utility>

namespace veltrasat::cw {

// A line is found by its call sign's time, closed or not: a closed line takes
// nothing more, though later searches hear its transmission again. Two tracks
// hear the beacon's call sign at the same time within a unit or two; another
// station's letters read as a call sign begin elsewhere.
Line *Transcript::Find(double callTime)
{
    const auto line = std::ranges::find_if(
        m_lines, [callTime](const Line &l) { return std::abs(l.callTime - callTime) < 0.5; });
    return line != m_lines.end() ? &*line : nullptr;
}

Line &Transcript::For(double callTime)
{
    if (Line *line = Find(callTime))
        return *line;
    m_lines.push_back({.id = m_nextId++, .callTime = callTime});
    return m_lines.back();
}

Line *Transcript::WithId(int id)
{
    const auto line = std::ranges::find(m_lines, id, &Line::id);
    return line != m_lines.end() ? &*line : nullptr;
}

void Transcript::Hear(Line &line, Line::Heard heard)
{
    if (line.closed || (!heard.reported && line.ReportedOver(heard.start, heard.end)))
        return;
    std::erase_if(line.heard, [&](const Line::Heard &h) {
        return !h.reported && h.Over(heard.start, heard.end);
    });
    const auto at = std::ranges::upper_bound(line.heard, heard.start, {}, &Line::Heard::start);
    line.heard.insert(at, std::move(heard));
}

void Transcript::Close(Line &line)
{
    // Lines follow one another: one whose parts all fell short ends with the next.
    for (Line &earlier : m_lines) {
        if (!earlier.closed && !earlier.reported && earlier.callTime < line.callTime)
            Close(earlier);
    }
    line.closed = true;
    // The beacon sends one transmission at a time: a line with nothing
    // reported, heard while another transmission was reported, is another
    // station's letters read on another track.
    if (!line.reported && std::ranges::any_of(m_lines, [&](const Line &other) {
            return other.reported && other.callTime < line.LastEnd() &&
                   line.callTime < other.LastEnd();
        }))
        return;
    DecodedTransmission transmission{line.id, line.callTime,
                                     QString::fromStdString(CallSignLetters())};
    for (const Line::Heard &heard : line.heard) {
        transmission.text += u' ';
        if (!heard.reported)
            transmission.readings.emplace_back(transmission.text.size(), heard.text.size());
        transmission.text += heard.text;
    }
    m_closed.push_back(std::move(transmission));
}

void Transcript::CloseQuiet(double endTime, bool final)
{
    for (Line &line : m_lines) {
        if (!line.closed && !line.reported && (final || endTime - line.LastEnd() > 20))
            Close(line);
    }
}

void Transcript::Forget(double endTime, double seconds)
{
    std::erase_if(m_lines, [&](const Line &line) {
        return line.closed && endTime - line.callTime > seconds;
    });
}

std::vector<DecodedTransmission> Transcript::TakeClosed()
{
    return std::exchange(m_closed, {});
}

} // namespace veltrasat::cw

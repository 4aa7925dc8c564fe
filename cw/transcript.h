#pragma once

#include "cw/beacondecoder.h"

#include <QString>

#include <algorithm>
#include <vector>

// The text of each transmission heard behind a call sign, a line each. Used
// by the beacon decoder only.
namespace veltrasat::cw {

// A line holds a transmission's parts reported and, where a part fell short
// of the margin a report needs, its likeliest reading, as a Morse decoder
// prints what it hears. Only reported parts become telemetry.
struct Line
{
    struct Heard
    {
        double start;
        double end;
        QString text;
        bool reported;
        // Whether it lies over the span, by more than `slack` seconds.
        bool Over(double from, double to, double slack = 0) const
        {
            return from < end - slack && start < to - slack;
        }
    };
    int id;
    double callTime;
    std::vector<Heard> heard = {};
    bool closed = false;
    bool reported = false; // a part of it was
    double LastEnd() const { return heard.empty() ? callTime : heard.back().end; }
    // Whether a part reported lies over the span, by more than `slack`
    // seconds.
    bool ReportedOver(double start, double end, double slack = 0) const
    {
        return std::ranges::any_of(
            heard, [&](const Heard &h) { return h.reported && h.Over(start, end, slack); });
    }
};

// The lines of the transmissions heard, from a call sign's time to the
// decoded transmission once the line closes.
class Transcript
{
public:
    // The line of a call sign heard at that time, closed or not; none if no
    // line has it.
    Line *Find(double callTime);
    // The same, new if none has it.
    Line &For(double callTime);
    // A line by its id, unless that is long closed and gone.
    Line *WithId(int id);
    // A reading takes the place of those an earlier search made of the same
    // stretch; a part reported stands.
    void Hear(Line &line, Line::Heard heard);
    // Nothing more comes to the line: it becomes a decoded transmission,
    // unless it is another station's letters.
    void Close(Line &line);
    // Closes the lines with no part reported that nothing was heard on for
    // 20 seconds up to `endTime`, or all of them when the stream ended.
    void CloseQuiet(double endTime, bool final);
    // Forgets the closed lines whose call signs came `seconds` before `endTime`.
    void Forget(double endTime, double seconds);
    // The transmissions closed since the last call, in order.
    std::vector<DecodedTransmission> TakeClosed();

private:
    std::vector<Line> m_lines;
    int m_nextId = 0;
    std::vector<DecodedTransmission> m_closed;
};

} // namespace veltrasat::cw

#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Watching the newest spectrum for the moment a part may be reported. Used by
// the beacon decoder only.
namespace veltrasat::cw {

// Where a search left the tone: `hz` at `atSeconds`, drifting `slope` Hz a
// second.
struct ToneLine
{
    double hz = 0;
    double slope = 0;
    double atSeconds = 0;
};

// A part is reported once SettleSpan of audio follows it. Where the tone is
// plainly keyed, watching the newest spectrum for that moment lets a live
// receiver search then, instead of every fraction of a second.
class WordEndWatch
{
public:
    // The newest spectrum, at `time` seconds: its bins' levels and their
    // median. `line` is where the last search left the tone and `search`
    // tells one search from the next; `unitSeconds` is the speed last heard.
    // Returns whether a search is due.
    bool See(std::span<const float> row, float noise, double time, const ToneLine &line,
             std::int64_t search, double unitSeconds);
    // Searches at `due` seconds.
    void Plan(double due);

private:
    double m_followHz = 0;              // the tone followed spectrum by spectrum
    std::int64_t m_followedSearch = -1; // the search it was placed by
    double m_lastLoud = 0;              // the last spectrum in which it was plainly keyed
    bool m_wasLoud = false;             // the newest spectrum but one was over the noise
    int m_wasLoudBin = -1;              // and its loudest bin near the tone
    double m_wordEndFor = 0;            // the last loud time searches were planned for
    std::vector<double> m_due;          // when they are due
};

} // namespace veltrasat::cw

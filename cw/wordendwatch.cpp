#include "cw/wordendwatch.h"

#include "cw/reading.h"
#include "cw/tonepaths.h"

#include <algorithm>
#include <cmath>

namespace veltrasat::cw {

bool WordEndWatch::See(std::span<const float> row, float noise, double time, const ToneLine &line,
                       std::int64_t search, double unitSeconds)
{
    if (unitSeconds <= 0 || line.hz <= 0)
        return false;
    const double frameSeconds = double(Hop) / Rate;
    // Follow the tone: each search places it, its drift carries it between
    // marks, its peak re-centres it on each.
    if (m_followedSearch != search)
        m_followHz = line.hz + line.slope * (time - line.atSeconds);
    else
        m_followHz += line.slope * frameSeconds;
    m_followedSearch = search;
    const int centre = int(std::lround(m_followHz / BinHz)) - FirstBin;
    int loudest = -1;
    for (int b = std::max(0, centre - 3); b <= std::min(Bins - 1, centre + 3); ++b) {
        if (loudest < 0 || row[size_t(b)] > row[size_t(loudest)])
            loudest = b;
    }
    // Keyed: ten times the median in two spectra running, or thirty times in
    // one. Noise alone passes ten times in one of the seven bins here about
    // once in 150 spectra; taken for a mark, it would hide its word gap.
    // And a peak of the spectrum, the highest within PeakReach bins: beside
    // a stronger station these bins lie on its skirt, which its keying lifts
    // into small peaks, but which rises towards it. A tone's own main lobe
    // is two bins wide either side, so a station five bins away or more
    // does not hide the beacon's marks.
    constexpr int PeakReach = 3;
    bool peak = loudest >= 0;
    for (int b = std::max(0, loudest - PeakReach);
         peak && b <= std::min(Bins - 1, loudest + PeakReach); ++b)
        peak = row[size_t(loudest)] >= row[size_t(b)];
    const bool loud = peak && row[size_t(loudest)] > 10 * noise;
    if (loud && (m_wasLoud || row[size_t(loudest)] > 30 * noise)) {
        m_lastLoud = time;
        // A tone holds its place over two spectra running; a click of the
        // station beside it does not, and must not draw the watch to it.
        if (m_wasLoud && std::abs(loudest - m_wasLoudBin) <= 1)
            m_followHz = (FirstBin + loudest) * BinHz;
    }
    m_wasLoud = loud;
    m_wasLoudBin = loudest;
    // Four units of quiet are a word gap, perhaps a part's end: search as
    // soon as it may be reported. A word gap is seven units, less a unit or
    // so that the spectra smear over at 30 WPM; a letter gap is three.
    if (m_lastLoud > 0 && time - m_lastLoud >= 4 * unitSeconds && m_wordEndFor != m_lastLoud) {
        m_wordEndFor = m_lastLoud;
        m_due.push_back(m_lastLoud + SettleSpan(unitSeconds, 1) + 0.15);
    }
    return std::erase_if(m_due, [time](double due) { return due <= time; }) > 0;
}

void WordEndWatch::Plan(double due)
{
    // A search due soon after is brought forward instead: one search either
    // way, and the part that settles first need not wait for the later one.
    // The search then plans again for a part it finds whole but unsettled.
    const auto soon = [due](double at) { return at >= due && at < due + 0.5; };
    std::erase_if(m_due, soon);
    m_due.push_back(due);
}

} // namespace veltrasat::cw

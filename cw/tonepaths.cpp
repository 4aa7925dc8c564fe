#include "cw/tonepaths.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

namespace veltrasat::cw {

namespace {
constexpr double NegativeInfinity = -std::numeric_limits<double>::infinity();
} // namespace

std::vector<int> StrongestPath(const std::vector<float> &ridge)
{
    const size_t frames = ridge.size() / Bins;
    constexpr double MovePenalty = 0.3;
    constexpr double HopPenalty = 3;
    // Scores of paths whose last step stayed or moved, with a bin each side
    // that no path takes.
    std::vector<double> stayed(Bins + 2, NegativeInfinity), moved(Bins + 2, NegativeInfinity);
    std::vector<double> nextStayed(Bins + 2, NegativeInfinity),
        nextMoved(Bins + 2, NegativeInfinity);
    std::fill(stayed.begin() + 1, stayed.end() - 1, 0.0);
    // Per spectrum and bin: bit 0, a stay came from a move; bits 1 and 2, a
    // move came from a move, and from the bin above.
    std::vector<std::uint8_t> choices(frames * Bins);
    for (size_t f = 0; f < frames; ++f) {
        const float *row = ridge.data() + f * Bins;
        std::uint8_t *choice = choices.data() + f * Bins;
        for (size_t b = 0; b < Bins; ++b) {
            const bool stayAfterMove = moved[b + 1] > stayed[b + 1];
            nextStayed[b + 1] = (stayAfterMove ? moved[b + 1] : stayed[b + 1]) + row[b];
            // The first of the best of the four ways in, chosen without a
            // branch: which wins is as hard to foretell as the noise.
            double top = stayed[b] - MovePenalty;
            std::uint8_t pick = 0;
            const auto weigh = [&](double value, std::uint8_t option) {
                const bool better = value > top;
                top = better ? value : top;
                pick = better ? option : pick;
            };
            weigh(moved[b] - HopPenalty, 2);
            weigh(stayed[b + 2] - MovePenalty, 4);
            weigh(moved[b + 2] - HopPenalty, 6);
            nextMoved[b + 1] = top + row[b];
            choice[b] = std::uint8_t(pick | (stayAfterMove ? 1 : 0));
        }
        std::swap(stayed, nextStayed);
        std::swap(moved, nextMoved);
    }
    std::vector<int> path(frames);
    int bin = 0;
    bool inMove = false;
    double top = NegativeInfinity;
    for (int b = 0; b < Bins; ++b) {
        for (const bool m : {false, true}) {
            const double value = (m ? moved : stayed)[size_t(b) + 1];
            if (value > top) {
                top = value;
                bin = b;
                inMove = m;
            }
        }
    }
    for (size_t f = frames; f-- > 0;) {
        path[f] = bin;
        const std::uint8_t choice = choices[f * Bins + size_t(bin)];
        if (inMove) {
            inMove = choice & 2;
            bin += choice & 4 ? 1 : -1;
        } else {
            inMove = choice & 1;
        }
    }
    return path;
}

std::vector<float> SteadyLevels(const std::vector<float> &levels)
{
    constexpr size_t Reach = 32; // spectra each side
    const size_t frames = levels.size() / Bins;
    std::vector<float> steady(levels.size());
    for (size_t b = 0; b < Bins; ++b) {
        double sum = 0;
        size_t from = 0, to = 0; // the spectra summed, [from, to)
        for (size_t f = 0; f < frames; ++f) {
            for (; to < std::min(frames, f + Reach + 1); ++to)
                sum += levels[to * Bins + b];
            for (; from + Reach < f; ++from)
                sum -= levels[from * Bins + b];
            steady[f * Bins + b] = float(sum / double(to - from));
        }
    }
    return steady;
}

void KeepAway(const std::vector<int> &path, const std::vector<float> &levels,
              std::span<const float> steady, std::vector<float> &ridge)
{
    constexpr int SkirtBins = 2;
    constexpr float Penalty = 8;
    constexpr float Within = 0.01f; // 20 dB
    for (size_t f = 0; f < path.size(); ++f) {
        const int bin = path[f];
        const float *level = levels.data() + f * Bins;
        const auto ownPeak = [&](int b) {
            if (steady.empty() || std::abs(b - bin) <= SkirtBins || b == 0 || b + 1 == Bins)
                return false;
            const float *row = steady.data() + f * Bins;
            return row[b] > row[b - 1] && row[b] > row[b + 1] && level[b] > Within * level[bin];
        };
        for (int b = std::max(0, bin - KeptApartBins); b <= std::min(Bins - 1, bin + KeptApartBins);
             ++b) {
            if (!ownPeak(b))
                ridge[f * Bins + size_t(b)] -= Penalty;
        }
    }
}

void KeepToEnd(std::vector<int> &path, const std::vector<float> &levels)
{
    constexpr int Kept = 4;       // spectra on a bin that make it the tone's
    constexpr int Near = 2;       // bins off the tone the path has slid, at least
    constexpr int Far = 8;        // and at most
    constexpr size_t Ending = 5;  // spectra in which the tone's last mark ends
    constexpr size_t Silent = 31; // spectra it then stays key-up: a second
    constexpr size_t None = size_t(-1);
    const size_t frames = path.size();
    const auto level = [&](size_t f, int bin) { return levels[f * Bins + size_t(bin)]; };
    const auto keyed = [&](size_t f, int bin) { return level(f, bin) > KeyedLevel; };
    const auto ends = [&](size_t f, int bin) {
        if (f + Silent >= frames)
            return false;
        for (size_t g = f + Ending; g <= f + Silent; ++g) {
            if (keyed(g, bin))
                return false;
        }
        return true;
    };
    int tone = path.empty() ? 0 : path[0];
    int run = 1;
    size_t left = None; // the first spectrum off the tone
    for (size_t f = 1; f < frames; ++f) {
        run = path[f] == path[f - 1] ? run + 1 : 1;
        if (path[f] == tone) {
            left = None;
            continue;
        }
        if (left == None)
            left = f;
        const int away = std::abs(path[f] - tone);
        if (away >= Near && away <= Far && keyed(f, tone) && level(f, tone) > level(f, path[f]) &&
            ends(f, tone)) {
            std::fill(path.begin() + std::ptrdiff_t(left), path.begin() + std::ptrdiff_t(f) + 1,
                      tone);
            left = None;
        } else if (run >= Kept) {
            tone = path[f];
            left = None;
        }
    }
}

void KeepStations(std::vector<int> &a, std::vector<int> &b, const std::vector<float> &levels,
                  Visits visits)
{
    constexpr size_t Reach = 47;   // spectra each side of where a station lies: 1.5 s
    constexpr size_t Longest = 40; // spectra a path is away from its station at most
    constexpr int AwayBins = 2;    // a path this far off its station has left it
    constexpr int ApartBins = 3;   // two stations this far apart at least
    const size_t frames = std::min(a.size(), b.size());
    if (frames < 2 * Reach + 1)
        return;
    // Where a path's station lies: its median bin over the spectra around.
    const auto stations = [&](const std::vector<int> &x) {
        std::vector<int> station(frames);
        std::array<int, Bins> count{};
        size_t from = 0, to = 0; // the spectra counted, [from, to)
        for (size_t f = 0; f < frames; ++f) {
            for (; to < std::min(frames, f + Reach + 1); ++to)
                ++count[size_t(x[to])];
            for (; from + Reach < f; ++from)
                --count[size_t(x[from])];
            size_t seen = 0;
            int bin = 0;
            while ((seen += size_t(count[size_t(bin)])) * 2 <= to - from)
                ++bin;
            station[f] = bin;
        }
        return station;
    };
    const std::vector<int> stationA = stations(a), stationB = stations(b);
    for (const bool first : {true, false}) {
        std::vector<int> &x = first ? a : b;
        std::vector<int> &y = first ? b : a;
        const std::vector<int> &own = first ? stationA : stationB;
        const std::vector<int> &other = first ? stationB : stationA;
        const auto apart = [&](size_t f) { return std::abs(own[f] - other[f]) >= ApartBins; };
        for (size_t start = 1; start < frames; ++start) {
            if (std::abs(x[start] - own[start]) < AwayBins)
                continue;
            // Away over [start, end), and there on the other station while it was keyed.
            size_t end = start;
            bool visited = false;
            for (; end < frames && std::abs(x[end] - own[end]) >= AwayBins; ++end)
                visited = visited || (std::abs(x[end] - other[end]) <= 1 && apart(end) &&
                                      levels[end * Bins + size_t(other[end])] > KeyedLevel);
            // The other path was pushed off its station meanwhile (once the
            // trades are undone, the visit alone tells), and the station
            // this one left was keyed before: a word gap, not noise a path
            // wanders through after its station's last mark.
            bool pushed = visits == Visits::Any;
            for (size_t f = start; f < end && !pushed; ++f)
                pushed = std::abs(y[f] - other[f]) >= AwayBins;
            bool left = false;
            for (size_t f = start > Longest ? start - Longest : 0; f < start && !left; ++f)
                left = levels[f * Bins + size_t(own[start])] > KeyedLevel;
            if (visited && pushed && left && end < frames && end - start <= Longest) {
                for (size_t f = start; f < end; ++f)
                    x[f] = own[f];
                const size_t near = start > Longest ? start - Longest : 0;
                for (size_t f = near; f < std::min(frames, end + Longest); ++f) {
                    if (std::abs(y[f] - other[f]) >= AwayBins && apart(f))
                        y[f] = other[f];
                }
            }
            start = end;
        }
    }
}

void Untangle(std::vector<int> &a, std::vector<int> &b, const std::vector<float> &levels)
{
    const size_t frames = a.size();
    constexpr size_t Span = 12;       // spectra a hop takes at most
    constexpr size_t SlowSpan = 40;   // spectra a slow trade takes at most: 1.3 s
    constexpr int HopBins = 4;        // bins a hop covers at least
    constexpr size_t Look = 30;       // spectra each side where a station must be keyed
    constexpr size_t Linger = 30;     // spectra a path stays after its station's last hop
    constexpr double SweepBins = 1.5; // bins a span a sweeping tone moves at least: 60 Hz/s
    // The loudest level within a bin of `bin`, over spectra [from, to).
    const auto loudest = [&](int bin, size_t from, size_t to) {
        float top = 0;
        for (size_t f = from; f < std::min(to, frames); ++f) {
            for (int d = std::max(0, bin - 1); d <= std::min(Bins - 1, bin + 1); ++d)
                top = std::max(top, levels[f * Bins + size_t(d)]);
        }
        return top;
    };
    const auto keyed = [&](int bin, size_t from, size_t to) {
        return loudest(bin, from, to) > KeyedLevel;
    };
    // Whether a path keeps within a bin over spectra [from, to).
    const auto still = [&](const std::vector<int> &x, size_t from, size_t to) {
        const auto [low, high] =
            std::ranges::minmax(std::span(x).subspan(from, std::min(to, frames) - from));
        return high - low <= 1;
    };
    // Whether a path moves across [f, g] as it moved the second before and
    // moves the second after, sweeping one way: a tone near closest
    // approach moves four bins a span and more for seconds on end, and
    // catches up after each word gap. A hop leaves a station, or reaches
    // one, that lies still.
    const auto sweeping = [&](const std::vector<int> &x, size_t f, size_t g) {
        if (f < Look || g + Look >= frames)
            return false;
        const double move = x[g] - x[f];
        const double before = double(x[f] - x[f - Look]) * double(g - f) / Look;
        const double after = double(x[g + Look] - x[g]) * double(g - f) / Look;
        return before * move > 0 && after * move > 0 &&
               std::min(std::abs(before), std::abs(after)) >= SweepBins;
    };
    // Quick hops first, then slower trades. A tone drifting past a station
    // may look like one of those, so there only a plain trade counts: each
    // path comes to rest where the other lay still.
    for (const size_t span : {Span, SlowSpan}) {
        for (size_t f = 0; f + span < frames; ++f) {
            const size_t g = f + span;
            for (const bool first : {true, false}) {
                std::vector<int> &x = first ? a : b;
                std::vector<int> &y = first ? b : a;
                // x arrives where y was, and y has left.
                if (std::abs(x[g] - x[f]) < HopBins || std::abs(y[g] - y[f]) < HopBins ||
                    std::abs(x[g] - y[f]) > 2 || sweeping(x, f, g) || sweeping(y, f, g))
                    continue;
                const size_t before = f > Look ? f - Look : 0;
                if (span == SlowSpan &&
                    (std::abs(y[g] - x[f]) > 2 || !still(x, before, f + 1) ||
                     !still(y, before, f + 1) || !still(x, g, g + Look) || !still(y, g, g + Look)))
                    continue;
                // Where x's hop began, and the spectra before that.
                const int toward = x[g] > x[f] ? 1 : -1;
                size_t start = f;
                while (start >= 2 && (x[start] - x[start - 2]) * toward > 0)
                    --start;
                const size_t earlier = start > Look ? start - Look : 0;
                // Beside a tone drifting fast, the next path may ride its skirt:
                // the two then move together, which is no hop. But where both
                // lay still before, and the station x sat on fell silent, that
                // station's transmission ended: x took the other station and
                // pushed y off it, and is the louder now. No drift starts that
                // fast; the skirt a path rode beside a strong tone falls silent
                // too as the tone drifts on from a word gap, but the tone stays
                // the louder.
                const bool together = std::abs((y[g] - y[f]) - (x[g] - x[f])) <= 2;
                // Both lay still over the span before `at`, and x's station
                // there, keyed from `from` on, is silent after the hop.
                const auto stationEnded = [&](size_t at, size_t from) {
                    return at >= Span && std::abs(x[at] - x[at - Span]) <= 1 &&
                           std::abs(y[at] - y[at - Span]) <= 1 && keyed(x[at], from, at + 1) &&
                           !keyed(x[at], g, g + Look) &&
                           loudest(x[g], g, g + Look) > loudest(y[g], g, g + Look);
                };
                const bool leftEnded = stationEnded(f, before);
                // Or x slid there after its station's last mark, as cheaply as a
                // drift but through silence, pushing y ahead of it.
                const auto slidThroughSilence = [&] {
                    for (size_t h = start + 1; h < g; ++h) {
                        const bool between =
                            std::abs(x[h] - x[start]) > 2 && std::abs(x[h] - x[g]) > 2;
                        if (between && levels[h * Bins + size_t(x[h])] > KeyedLevel)
                            return false;
                    }
                    return stationEnded(start, earlier);
                };
                if (together && !leftEnded && !slidThroughSilence())
                    continue;
                if (!keyed(y[f], before, f + 1) || !keyed(x[g], g, g + Look))
                    continue;
                // Across the hop each path stays where it was; x, from where its
                // hop began.
                std::fill(x.begin() + std::ptrdiff_t(start) + 1, x.begin() + std::ptrdiff_t(g),
                          x[start]);
                std::fill(y.begin() + std::ptrdiff_t(f) + 1, y.begin() + std::ptrdiff_t(g), y[f]);
                std::swap_ranges(x.begin() + std::ptrdiff_t(g), x.end(),
                                 y.begin() + std::ptrdiff_t(g));
                // Where y went elsewhere than x's station, which may have ended,
                // x stays there a while longer: what x heard last is then
                // followed by its own silence, not by whatever y went to. Where
                // x heard no station, it was on the noise beside one, and y went
                // to a transmission beginning: x follows that from its first mark.
                if (keyed(x[start], earlier, start + 1)) {
                    for (size_t h = g; h < std::min(g + Linger, frames); ++h) {
                        if (std::abs(x[h] - x[start]) > 2)
                            x[h] = x[start];
                    }
                }
                f = g - 1;
                break;
            }
        }
    }
}

bool Sweeps(const std::vector<int> &path, const std::vector<float> &levels)
{
    int low = Bins, high = -1;
    for (size_t f = 0; f < std::min(path.size(), levels.size() / Bins); ++f) {
        if (levels[f * Bins + size_t(path[f])] > KeyedLevel) {
            low = std::min(low, path[f]);
            high = std::max(high, path[f]);
        }
    }
    return high - low >= SweptBins;
}

bool MayCross(const std::vector<int> &a, const std::vector<int> &b,
              const std::vector<float> &levels)
{
    constexpr int NearBins = KeptApartBins + 2;
    constexpr size_t Reach = 15; // spectra either side: a word gap at 12 WPM
    if (a.empty() || b.empty())
        return false;
    const size_t frames = std::min({a.size(), b.size(), levels.size() / Bins});
    // Keyed within a bin of `bin` within Reach of spectrum f.
    const auto keyed = [&](size_t f, int bin) {
        for (size_t g = f > Reach ? f - Reach : 0; g < std::min(frames, f + Reach + 1); ++g) {
            for (int d = std::max(0, bin - 1); d <= std::min(Bins - 1, bin + 1); ++d) {
                if (levels[g * Bins + size_t(d)] > KeyedLevel)
                    return true;
            }
        }
        return false;
    };
    bool near = false;
    for (size_t f = 0; f < frames && !near; ++f)
        near = std::abs(a[f] - b[f]) <= NearBins && keyed(f, a[f]) && keyed(f, b[f]);
    const auto span = [](const std::vector<int> &x) {
        const auto [low, high] = std::ranges::minmax_element(x);
        return *high - *low;
    };
    return near && std::max(span(a), span(b)) >= SweptBins;
}

} // namespace veltrasat::cw

#pragma once

#include "cw/beacongrammar.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

// The sequence search: the likeliest path of characters through the
// beacon's grammar, from a call sign found by its envelope on, over the
// log-likelihood ratios of one track's baseband. Used by the beacon
// decoder only.
namespace veltrasat::cw {

constexpr double NegativeInfinity = -std::numeric_limits<double>::infinity();

// A call sign found by its envelope.
struct CallCandidate
{
    double score;
    double start;         // baseband samples
    double unit;          // baseband samples a unit
    double letterGap = 3; // units between its letters
};

// A character of a path: its node in the grammar, where it lies on the
// search's clock, and how much better than its rivals it fits, as those who
// judge the path find.
struct HeardChar
{
    int node;
    char c;
    int start; // steps
    int end;
    double margin; // over every rival alike
    int stretch;
    double weighedMargin = 0; // over rivals weighed as the beacon sends them
};

// A pause before a call sign, on the sequence search's clock.
constexpr int PauseGap = 12 * StepsPerUnit;
// A gap costs this much a step it is longer or shorter than its kind's usual.
constexpr double GapCostPerStep = 0.25 / StepsPerUnit;

// The gaps on the sequence search's clock for a beacon that keys its letters
// `letter` steps apart, a word gap four units longer, as a machine keys
// them. With letters three units apart, as most beacons key them: a letter
// gap is 2 to 5 units less a few steps, usually 3, a word gap from there to
// 14 units, usually 7.
struct Gaps
{
    explicit Gaps(int letter = 3 * StepsPerUnit)
        : shortestLetter(letter - StepsPerUnit), letter(letter),
          longestLetter(letter + 2 * StepsPerUnit - 3), shortestWord(longestLetter + 1),
          word(letter + 4 * StepsPerUnit), longest(std::max(14 * StepsPerUnit, 2 * word))
    {}
    int shortestLetter, letter, longestLetter, shortestWord, word, longest;
};

using Shapes = std::vector<std::array<Shape, Stretches.size()>>; // per character code

// A track's baseband on the sequence search's clock: StepsPerUnit steps a
// unit of the calls' speed, from two units before the first call.
struct SearchClock
{
    // From the prefix sums of a track's log-likelihood ratios, per baseband
    // sample.
    SearchClock(const std::vector<double> &llrPrefix, const std::vector<CallCandidate> &calls);

    double samples = 0; // baseband samples the track holds
    double unit = 0;    // baseband samples a unit
    Gaps gaps;          // as the calls were keyed
    double step = 0;
    double origin = 0;
    int steps = 0;
    std::vector<double> q; // the likelihood up to each step, as prefix sums

    // Where step k lies, in baseband samples.
    double Position(int k) const { return origin + k * step; }
    // How well the marks of a shape starting at step `start` fit, as far as
    // step `end`.
    double MarksFit(const Shape &shape, int start, int end) const
    {
        double sum = 0;
        for (const auto &[s, e] : shape.marks) {
            if (start + s < end)
                sum += q[size_t(std::min(start + e, end))] - q[size_t(start + s)];
        }
        return sum;
    }
    // A character fits whole only where the audio holds it.
    double Fit(const Shape &shape, int start) const
    {
        if (start < 0 || start + shape.length > steps)
            return NegativeInfinity;
        return MarksFit(shape, start, steps);
    }
};

// The likeliest path of characters from a call sign on.
struct HeardPath
{
    std::vector<HeardChar> heard;
    // Whether a character the audio stops inside follows the path within a
    // word gap: the part that ends there is not complete yet, and nothing
    // from step openFrom on is settled.
    bool cutShort = false;
    int openFrom = 0;
};

// The likeliest path from the calls on; none where no path reaches back to
// one. Until the stream ends (`final`) the path may stop inside a part.
std::optional<HeardPath> SearchSequence(const SearchClock &clock, const std::vector<Node> &grammar,
                                        const Shapes &shapes,
                                        const std::vector<CallCandidate> &calls, bool final);

} // namespace veltrasat::cw

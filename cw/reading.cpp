#include "cw/reading.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrasat::cw {

namespace {

// How much longer or shorter than the usual word gap one may be, in units.
constexpr double SteadyGapUnits = 1.5;
// Letter gaps of the call sign this long, in steps, are keyed long; then a
// word gap is at least this many of them.
constexpr double LongLetterGap = 4 * StepsPerUnit;
constexpr double WordOverLetterGap = 1.5;

} // namespace

Reading::Reading(const SearchClock &clock, const TrackSignal &signal, HeardPath path, bool final,
                 const std::vector<Node> &grammar, const std::vector<std::string> &sendableAt,
                 const Shapes &shapes, const std::vector<float> &smoothedLevels)
    : m_clock(clock), m_signal(signal), m_grammar(grammar), m_sendableAt(sendableAt),
      m_shapes(shapes), m_smoothedLevels(smoothedLevels), m_heard(std::move(path.heard)),
      m_cutShort(path.cutShort), m_openFrom(path.openFrom), m_final(final)
{
    WeighCharacters();
    GroupParts();
    m_usualGap = {UsualGaps(false), UsualGaps(true)};
}

// How well a character fits, starting between two steps and ending by a
// third, where each of its marks and gaps may be a step or two longer or
// shorter than the unit says: keying jitters, and a character whose
// marks stand off their pattern loses to a rival that happens to fit a
// fixed pattern better. A sequence search over its marks.
double Reading::JitteredFit(char c, int firstBegin, int lastBegin, int latest) const
{
    const std::vector<double> &q = m_clock.q;
    const auto &marks = m_shapes[size_t(c)][Unstretched].marks;
    firstBegin = std::max(firstBegin, 0);
    latest = std::min(latest, m_clock.steps);
    if (firstBegin > lastBegin || firstBegin > latest)
        return NegativeInfinity;
    const size_t span = size_t(latest - firstBegin + 1);
    const auto at = [&](size_t t) { return size_t(firstBegin) + t; };
    std::vector<double> &markEnd = m_markEnd, &markStart = m_markStart;
    markEnd.assign(span, NegativeInfinity);
    markStart.assign(span, NegativeInfinity);
    for (int b = firstBegin; b <= std::min(lastBegin, latest); ++b)
        markStart[size_t(b - firstBegin)] = 0;
    for (size_t i = 0; i < marks.size(); ++i) {
        if (i > 0) {
            // A gap of a unit, give or take a step, after the mark before.
            for (size_t t = 0; t < span; ++t) {
                double top = NegativeInfinity;
                for (size_t g = StepsPerUnit - 1; g <= StepsPerUnit + 1 && g <= t; ++g)
                    top = std::max(top, markEnd[t - g]);
                markStart[t] = top;
            }
        }
        // A dot may be a step off, a dash two.
        const int usual = marks[i].second - marks[i].first;
        const int slack = usual > StepsPerUnit ? 2 : 1;
        for (size_t t = 0; t < span; ++t) {
            double top = NegativeInfinity;
            for (size_t l = size_t(usual - slack); l <= size_t(usual + slack) && l <= t; ++l) {
                if (markStart[t - l] > NegativeInfinity)
                    top = std::max(top, markStart[t - l] + q[at(t)] - q[at(t - l)]);
            }
            markEnd[t] = top;
        }
    }
    return *std::max_element(markEnd.begin(), markEnd.end());
}

// Where a character and its rivals may stand: between its neighbours,
// a short letter gap from each.
std::pair<int, int> Reading::Room(size_t i) const
{
    const HeardChar &h = m_heard[i];
    const int earliest = i > 0 ? m_heard[i - 1].end + 2 * StepsPerUnit : h.start - StepsPerUnit;
    const int latest =
        i + 1 < m_heard.size() ? m_heard[i + 1].start - 2 * StepsPerUnit : h.end + 4 * StepsPerUnit;
    return {earliest, latest};
}

// How much less a rival counts: in a telemetry part, one that the
// beacon does not send in its place is that much less likely there.
double Reading::RivalPenalty(const HeardChar &h, char other) const
{
    return m_grammar[size_t(h.node)].part != 0 &&
                   m_sendableAt[size_t(h.node)].find(other) == std::string::npos
               ? OffGrammarRivalPenalty
               : 0.0;
}

// Two characters of a telemetry field a letter gap apart, which one
// character with a gap a unit long would key: "TB" for a 7 whose
// first gap ran long.
bool Reading::Mergeable(size_t i) const
{
    const Node &a = m_grammar[size_t(m_heard[i].node)];
    const Node &b = m_grammar[size_t(m_heard[i + 1].node)];
    return a.part != 0 && a.part == b.part && a.field == b.field;
}

// How well a character fits at any stretch, starting within half a unit
// of `start`, wholly within [earliest, latest].
double Reading::FitNear(char c, int start, int earliest, int latest) const
{
    double fit = NegativeInfinity;
    for (size_t s = 0; s < Stretches.size(); ++s) {
        const int length = m_shapes[size_t(c)][s].length;
        for (int shift = -StepsPerUnit / 2; shift <= StepsPerUnit / 2; ++shift) {
            const int begin = start + shift;
            if (begin >= earliest && begin + length <= latest)
                fit = std::max(fit, Fit(c, s, begin));
        }
    }
    return fit;
}

// The best rival of a character, any other, and weighed as the beacon
// sends them there, each as `fit` places it; none of the digit `except`
// stands for, unless that is 0.
template <typename Fitting>
std::pair<double, double> Reading::Rivals(const HeardChar &h, char except, Fitting fit) const
{
    double rival = NegativeInfinity, weighedRival = NegativeInfinity;
    for (char other : AnyCharacter) {
        if (except != 0 && DigitOf(other) == DigitOf(except))
            continue;
        const double fitted = fit(other);
        rival = std::max(rival, fitted);
        weighedRival = std::max(weighedRival, fitted - RivalPenalty(h, other));
    }
    return {rival, weighedRival};
}

// The best rivals placed as a character is, in a room from `earliest` to
// `latest`.
std::pair<double, double> Reading::RivalsNear(const HeardChar &h, char except, int earliest,
                                              int latest) const
{
    return Rivals(h, except, [&](char c) { return FitNear(c, h.start, earliest, latest); });
}

// How much better each character fits than its best rival with another
// value, placed between its neighbours at nearly the same place and speed.
void Reading::WeighCharacters()
{
    std::vector<double> fitted(m_heard.size());
    for (size_t i = 0; i < m_heard.size(); ++i) {
        HeardChar &h = m_heard[i];
        const auto [earliest, latest] = Room(i);
        // The character itself gets the same freedom of place as its rivals.
        const double mine = std::max(Fit(h), FitNear(h.c, h.start, earliest, latest));
        // Any character is a rival, not only those the grammar allows here:
        // a letter of another station must not pass for a digit.
        const auto [rival, weighedRival] = RivalsNear(h, h.c, earliest, latest);
        // No rival fits between the neighbours: as good as silence there.
        h.margin = mine - std::max(rival, 0.0);
        h.weighedMargin = mine - std::max(weighedRival, 0.0);
        fitted[i] = mine;
    }
    // Such a pair has for rivals the characters that fill its room alone.
    for (size_t i = 0; i + 1 < m_heard.size(); ++i) {
        if (!Mergeable(i))
            continue;
        const auto [rival, weighedRival] =
            RivalsNear(m_heard[i], 0, Room(i).first, Room(i + 1).second);
        const double pair = fitted[i] + fitted[i + 1];
        for (size_t j : {i, i + 1}) {
            m_heard[j].margin = std::min(m_heard[j].margin, pair - rival + MergedRivalPenalty);
            m_heard[j].weighedMargin =
                std::min(m_heard[j].weighedMargin, pair - weighedRival + MergedRivalPenalty);
        }
    }
}

// The same for a steady part's characters, each mark and gap free to be
// a little off its length, the character and its rivals alike; in a
// telemetry part, a rival the grammar does not allow in its place
// counts less.
double Reading::JitteredMargin(size_t first, size_t count) const
{
    double margin = std::numeric_limits<double>::max();
    // How well `c` fits starting near h's place, each mark and gap a little
    // free, and ending before `latest`; and the best rival so placed.
    const auto placed = [&](char c, const HeardChar &h, int earliest, int latest) {
        return JitteredFit(c, std::max(earliest, h.start - StepsPerUnit / 2),
                           h.start + StepsPerUnit / 2, latest);
    };
    const auto bestRival = [&](const HeardChar &h, char except, int earliest, int latest) {
        return Rivals(h, except, [&](char c) { return placed(c, h, earliest, latest); }).second;
    };
    double before = 0; // the character before, as it fitted
    for (size_t i = first; i < first + count; ++i) {
        const HeardChar &h = m_heard[i];
        const auto [earliest, latest] = Room(i);
        const double mine = std::max(Fit(h), placed(h.c, h, earliest, latest));
        margin = std::min(margin, mine - std::max(bestRival(h, h.c, earliest, latest), 0.0));
        // A pair's rivals are the characters that fill its room alone, any of them.
        if (i > first && Mergeable(i - 1))
            margin = std::min(margin, before + mine -
                                          bestRival(m_heard[i - 1], 0, Room(i - 1).first, latest) +
                                          MergedRivalPenalty);
        before = mine;
    }
    return margin;
}

bool Reading::KeyUpBetween(size_t first, size_t count) const
{
    const int last = m_heard[first + count - 1].end;
    double marks = 0;
    for (size_t i = first; i < first + count; ++i)
        marks += Fit(m_heard[i]);
    const double gaps = marks - (m_clock.q[size_t(last)] - m_clock.q[size_t(m_heard[first].start)]);
    return gaps >= 3;
}

bool Reading::EndsClean(size_t first, size_t count) const
{
    const std::vector<double> &q = m_clock.q;
    double marks = 0;
    int markSteps = 0;
    for (size_t i = first; i < first + count; ++i) {
        marks += Fit(m_heard[i]);
        for (const auto &[a, b] : ShapeOf(m_heard[i]).marks)
            markSteps += b - a;
    }
    if (markSteps == 0)
        return true;
    const double perUnit = marks / markSteps * StepsPerUnit;
    const int end = m_heard[first + count - 1].end;
    // As far as a word gap less a unit, at most six units: a beacon that
    // keys its word gaps shorter than seven starts its next part there.
    // Through a fade or beside another station the gaps heard say less.
    const double usual = m_usualGap[0][1];
    const int reach =
        usual > 0 && Weigh(first, count) == Weighing::Steady
            ? std::clamp(int(usual) - StepsPerUnit, 4 * StepsPerUnit, 6 * StepsPerUnit)
            : 6 * StepsPerUnit;
    for (int from = end + 2 * StepsPerUnit; from + StepsPerUnit <= end + reach; ++from) {
        if (from + StepsPerUnit <= m_clock.steps &&
            q[size_t(from + StepsPerUnit)] - q[size_t(from)] > 0.5 * perUnit)
            return false;
    }
    return true;
}

void Reading::GroupParts()
{
    for (size_t i = 0; i < m_heard.size(); ++i) {
        const HeardChar &h = m_heard[i];
        const Node &node = m_grammar[size_t(h.node)];
        if (i == 0 || h.node == 0 || (node.part != 0 && node.field == 0)) {
            m_parts.push_back({i,
                               node.part,
                               {},
                               h.start,
                               h.end,
                               h.margin,
                               h.margin > 0 ? 1 : 0,
                               1,
                               h.weighedMargin});
        } else {
            HeardPart &part = m_parts.back();
            if (node.field != m_grammar[size_t(m_heard[i - 1].node)].field)
                part.text += ' ';
            part.end = h.end;
            part.margin = std::min(part.margin, h.margin);
            part.weighedMargin = std::min(part.weighedMargin, h.weighedMargin);
            part.clear += h.margin > 0 ? 1 : 0;
            ++part.count;
        }
        m_parts.back().text += h.c;
    }
}

bool Reading::Whole(const HeardPart &part) const
{
    return m_grammar[size_t(m_heard[part.first + part.count - 1].node)].accepting;
}

bool Reading::OneShort(const HeardPart &part) const
{
    const int last = m_heard[part.first + part.count - 1].node;
    return std::ranges::any_of(m_grammar, [&](const Node &m) {
        return m.accepting && std::ranges::any_of(m.predecessors, [&](const auto &p) {
                   return p.first == last && p.second != Gap::Pause;
               });
    });
}

double Reading::OverNoise(const HeardPart &part) const
{
    const double samples = m_clock.samples;
    const size_t from = size_t(std::clamp(m_clock.Position(part.start), 0.0, samples - 1));
    const size_t to = size_t(std::clamp(m_clock.Position(part.end), double(from) + 1, samples));
    double ratio = 0;
    for (size_t j = from; j < to; ++j)
        ratio += m_signal.signal[j] / m_signal.noise[j];
    return ratio / double(to - from);
}

// Whether a part went through a fade: the level at the middle of its
// marks, strongest over weakest, spreads wide.
bool Reading::ThroughFade(size_t first, size_t count) const
{
    double weakest = std::numeric_limits<double>::max(), strongest = 0;
    for (size_t i = first; i < first + count; ++i) {
        for (const auto &[a, b] : ShapeOf(m_heard[i]).marks) {
            const double middle =
                m_clock.origin + (m_heard[i].start + (a + b) / 2.0) * m_clock.step;
            const double level =
                m_signal.signal[size_t(std::clamp(middle, 0.0, m_clock.samples - 1))];
            weakest = std::min(weakest, level);
            strongest = std::max(strongest, level);
        }
    }
    return strongest > weakest * std::pow(10.0, FadingSpreadDb / 10);
}

// The beacon keys its word gaps alike: one clearly longer than the
// others of its kind holds elements lost in a fade, and the characters
// beside it may be others than were sent; one clearly shorter is a
// letter gap, read as a word gap between fragments of characters that
// a fade or the noise broke. Gaps between parts and gaps between fields
// are weighed apart, as a beacon may key them apart.
int Reading::WordGapKind(size_t i) const
{
    const Node &before = m_grammar[size_t(m_heard[i - 1].node)];
    const Node &after = m_grammar[size_t(m_heard[i].node)];
    if (after.part == 0 || m_heard[i].start - m_heard[i - 1].end >= PauseGap)
        return 0; // a letter gap, or a pause before a call sign
    if (after.field == 0)
        return 1; // before a part
    return before.field != after.field ? 2 : 0;
}

// A word gap as keyed: from where the marks either side end and begin,
// within half a unit of where the characters' fixed patterns put them.
// Jittered elements add up over a long character at a slow speed, and
// its pattern, placed where it fits best, may end a unit from its last
// mark's end. In a fade's null the marks' edges are lost in the noise:
// there the patterns tell more.
int Reading::KeyedGap(size_t i, bool faded) const
{
    const HeardChar &before = m_heard[i - 1], &after = m_heard[i];
    if (faded)
        return after.start - before.end;
    const std::vector<double> &q = m_clock.q;
    constexpr int Reach = StepsPerUnit / 2;
    const auto within = [&](int k, int lowest) {
        return std::pair{std::max({k - Reach, lowest, 0}), std::min(k + Reach, m_clock.steps)};
    };
    const auto lastMark = ShapeOf(before).marks.back();
    const auto firstMark = ShapeOf(after).marks.front();
    const auto [endFrom, endTo] = within(before.end, before.start + lastMark.first + 1);
    int end = before.end;
    for (int k = endFrom; k <= endTo; ++k)
        end = q[size_t(k)] > q[size_t(end)] ? k : end;
    const auto [startFrom, startTo] = within(after.start, end + 1);
    int begin = std::max(after.start, end + 1);
    for (int k = startFrom; k <= std::min(startTo, after.start + firstMark.second - 1); ++k)
        begin = q[size_t(k)] < q[size_t(begin)] ? k : begin;
    return begin - end;
}

// The lower median: of two gaps, the longer is the one to question. Until
// the stream ends, what ends too near the newest audio may yet grow or
// change, and counts not.
std::array<double, 3> Reading::UsualGaps(bool faded) const
{
    // The beacon's gaps are those beside parts every character of which
    // beats its rivals: behind a transmission a track may read another
    // station's letters for a minute as parts, keyed with gaps of their own.
    std::vector<bool> clear(m_heard.size(), false);
    for (const HeardPart &part : m_parts)
        std::fill_n(clear.begin() + std::ptrdiff_t(part.first), part.count, part.margin > 0);
    std::array<std::vector<float>, 3> wordGaps, clearGaps;
    for (size_t i = 1; i < m_heard.size() && Settled(i); ++i) {
        if (const int kind = WordGapKind(i)) {
            const auto gap = float(KeyedGap(i, faded));
            wordGaps[size_t(kind)].push_back(gap);
            if (clear[i - 1] && clear[i])
                clearGaps[size_t(kind)].push_back(gap);
        }
    }
    const auto usual = [&](size_t kind) {
        return Percentile(clearGaps[kind].empty() ? wordGaps[kind] : clearGaps[kind], 0.5);
    };
    return {0, usual(1), usual(2)};
}

// In a null a field's last character can sink into the noise, and the
// field left reads whole: "1 0 2" for "1 0 2V". Where the field may hold
// another character, the best that fits a letter gap after the last one,
// before the next character, is a rival of the part as it ends.
double Reading::EndMargin(const HeardPart &part) const
{
    const size_t last = part.first + part.count - 1;
    const HeardChar &h = m_heard[last];
    const int latest = last + 1 < m_heard.size()
                           ? m_heard[last + 1].start - m_clock.gaps.shortestLetter
                           : m_clock.steps;
    double longer = NegativeInfinity;
    for (const Node &node : m_grammar) {
        const bool follows = std::ranges::any_of(node.predecessors, [&](const auto &p) {
            return p.first == h.node && p.second == Gap::Letter;
        });
        if (!follows)
            continue;
        for (char c : node.allowed) {
            for (size_t s = 0; s < Stretches.size(); ++s) {
                const int length = m_shapes[size_t(c)][s].length;
                for (int begin = h.end + m_clock.gaps.shortestLetter;
                     begin <= h.end + m_clock.gaps.longestLetter; ++begin) {
                    if (begin + length <= latest)
                        longer = std::max(longer, Fit(c, s, begin));
                }
            }
        }
    }
    return longer == NegativeInfinity ? std::numeric_limits<double>::infinity() : -longer;
}

// The median of the letter gaps of the call sign last heard before a part,
// as keyed; 0 if none.
double Reading::CallLetterGap(const HeardPart &part) const
{
    // From the part itself back.
    const auto from = m_parts.rend() - (&part - m_parts.data()) - 1;
    const auto call =
        std::find_if(from, m_parts.rend(), [](const HeardPart &p) { return p.part == 0; });
    if (call == m_parts.rend())
        return 0;
    std::vector<float> gaps;
    for (size_t i = call->first + 1; i < call->first + call->count; ++i)
        gaps.push_back(float(KeyedGap(i, false)));
    return Percentile(gaps, 0.5);
}

bool Reading::GapsSteady(const HeardPart &part) const
{
    const size_t first = part.first, count = part.count;
    const bool faded = ThroughFade(first, count);
    // A beacon that keys its letters farther apart than three units (as
    // with Farnsworth spacing) keys its words farther apart too: a word
    // gap not clearly longer than the call sign's letter gaps is one of
    // them, and the part's fields are broken out of its digits.
    if (const double letterGap = CallLetterGap(part); letterGap >= LongLetterGap) {
        for (size_t i = std::max<size_t>(first, 1); i < first + count; ++i) {
            if (WordGapKind(i) > 0 && KeyedGap(i, faded) < WordOverLetterGap * letterGap)
                return false;
        }
    }
    // After a transmission's last part the search reads on into the
    // noise, or another station, as a part of its own: the gap to a part
    // no more than half of whose characters beat their rivals says
    // nothing of elements lost. Nor, out of fades, does the gap to one
    // keyed at under half the part's level: the track heard it on its way
    // to another station, off the tone.
    const HeardPart *next = &part == &m_parts.back() ? nullptr : &part + 1;
    const bool gapAfter = next && 2 * next->clear > int(next->count) &&
                          (faded || 2 * OverNoise(*next) >= OverNoise(part));
    const size_t last = std::min(first + count - (gapAfter ? 0 : 1), m_heard.size() - 1);
    for (size_t i = std::max<size_t>(first, 1); i <= last && Settled(i); ++i) {
        // Parts and their fields follow one another a word gap apart:
        // through a fade, a pause before any character of a part is a
        // null that took characters beside it. Beside another station
        // such a pause is more often its letters read out of step.
        if (m_heard[i].start - m_heard[i - 1].end >= PauseGap &&
            m_grammar[size_t(m_heard[i].node)].part != 0 && faded)
            return false;
        const int kind = WordGapKind(i);
        if (kind > 0 && std::abs(KeyedGap(i, faded) - m_usualGap[size_t(faded)][size_t(kind)]) >
                            SteadyGapUnits * StepsPerUnit)
            return false;
    }
    return true;
}

// Whether another signal is plainly keyed beside the tone (62 to 94 Hz
// away) in over a tenth of a part's spectra: its marks can fill the
// part's gaps or lend it characters. The low pass takes a tone 62 Hz away
// down by 27 dB, one 80 Hz away by 63; farther off only a station's key
// clicks reach the baseband, and parts beside such a station were read as
// right as any.
bool Reading::BesideKeyed(size_t first, size_t count) const
{
    constexpr int NearestBin = 4, FarthestBin = 6;
    const size_t frames = std::min(m_smoothedLevels.size() / Bins, m_signal.frequency.size());
    const auto frameOf = [&](int k) { return TrackSignal::FrameAt(m_clock.Position(k)); };
    int keyed = 0, all = 0;
    for (size_t f = frameOf(m_heard[first].start);
         f < std::min(frameOf(m_heard[first + count - 1].end) + 1, frames); ++f) {
        const int centre = int(std::lround(m_signal.frequency[f] / BinHz)) - FirstBin;
        bool beside = false;
        for (int d = NearestBin; d <= FarthestBin && !beside; ++d) {
            for (int b : {centre - d, centre + d})
                beside = beside || (b >= 0 && b < Bins &&
                                    m_smoothedLevels[f * Bins + size_t(b)] > KeyedLevel);
        }
        keyed += beside ? 1 : 0;
        ++all;
    }
    return keyed * 10 > all;
}

} // namespace veltrasat::cw

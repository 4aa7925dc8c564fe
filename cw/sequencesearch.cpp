#include "cw/sequencesearch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace veltrasat::cw {

namespace {

// Of the places pushed and not dropped, the one with the highest key, the
// latest of equals: places are pushed in order, at most 64 at a time.
class SlidingBest
{
public:
    void Push(int place, double key)
    {
        while (m_tail != m_head && m_items[(m_tail - 1) & Mask].key <= key)
            --m_tail;
        m_items[m_tail++ & Mask] = {place, key};
    }
    void DropBefore(int place)
    {
        while (m_tail != m_head && m_items[m_head & Mask].place < place)
            ++m_head;
    }
    // -1 when there is none.
    int Best() const { return m_tail == m_head ? -1 : m_items[m_head & Mask].place; }

private:
    static constexpr unsigned Mask = 63;
    struct Item
    {
        int place;
        double key;
    };
    std::array<Item, Mask + 1> m_items{};
    unsigned m_head = 0, m_tail = 0;
};

// Until the stream ends the best path may stop inside a part: one still
// being sent must not bend the parts before it into a shape that ends with
// the audio. Nor may a character the audio stops inside: the path may end
// before it, credited with the best that any character cut off there
// scores. credit[k] is that credit for a path ending at step k, from[k]
// where the character it stands for begins.
struct CutOff
{
    std::vector<double> credit;
    std::vector<int> from;
};

CutOff CutOffAfter(const SearchClock &clock, const Shapes &shapes, bool final)
{
    const int steps = clock.steps;
    const size_t width = size_t(steps) + 1;
    CutOff cutOff{std::vector<double>(width, 0.0), std::vector<int>(width, steps)};
    if (final)
        return cutOff;
    constexpr int Longest = 20 * StepsPerUnit; // "0" stretched
    double cutScore = 0;
    int cutFrom = steps;
    for (int begin = steps - 1; begin >= std::max(0, steps - Longest); --begin) {
        for (char c : AnyCharacter) {
            for (const Shape &shape : shapes[size_t(c)]) {
                if (begin + shape.length <= steps)
                    continue;
                const double sum = clock.MarksFit(shape, begin, steps);
                if (sum > cutScore) {
                    cutScore = sum;
                    cutFrom = begin;
                }
            }
        }
        // A letter gap at least between the path's end and the character.
        const int k = begin - clock.gaps.shortestLetter;
        if (k >= 0) {
            cutOff.credit[size_t(k)] = cutScore;
            cutOff.from[size_t(k)] = cutFrom;
        }
    }
    for (int k = std::max(0, steps - Longest - clock.gaps.shortestLetter); k-- > 0;) {
        cutOff.credit[size_t(k)] = cutScore;
        cutOff.from[size_t(k)] = cutFrom;
    }
    return cutOff;
}

} // namespace

SearchClock::SearchClock(const std::vector<double> &llrPrefix,
                         const std::vector<CallCandidate> &calls)
    : samples(double(llrPrefix.size()) - 1)
{
    double letterGap = 0;
    for (const CallCandidate &c : calls) {
        unit += c.unit / double(calls.size());
        letterGap += c.letterGap / double(calls.size());
    }
    gaps = Gaps(int(std::lround(letterGap * StepsPerUnit)));
    step = unit / StepsPerUnit;
    origin = std::max(0.0, calls.front().start - 2 * unit);
    steps = int((samples - origin) / step) - 1;
    if (steps < 100)
        return; // too little to search
    const auto at = [&](double position) {
        return llrPrefix[size_t(std::clamp(std::lround(position), 0L, long(samples)))];
    };
    q.assign(size_t(steps) + 1, 0.0);
    for (int k = 0; k < steps; ++k)
        q[size_t(k) + 1] = at(origin + (k + 1) * step) - at(origin);
}

std::optional<HeardPath> SearchSequence(const SearchClock &clock, const std::vector<Node> &grammar,
                                        const Shapes &shapes,
                                        const std::vector<CallCandidate> &calls, bool final)
{
    const std::vector<double> &q = clock.q;
    const int steps = clock.steps;
    // Sequence search: best[n][k] scores a path whose character at node n
    // ends at step k; ready[n][k] a path ready to start node n at step k.
    const size_t nodes = grammar.size();
    const size_t width = size_t(steps) + 1;
    std::vector<float> best(nodes * width, float(NegativeInfinity));
    // The predecessor, as its index among the node's, or how a call sign began.
    constexpr std::uint8_t Start = 255, AfterPause = 254;
    std::vector<std::uint8_t> from(nodes * width);
    std::vector<std::int32_t> gapTaken(nodes * width);
    // Where a transmission may start: at each call sign found, give or take a unit.
    std::vector<bool> start(width, false);
    for (const CallCandidate &c : calls) {
        const int centre = int(std::lround((c.start - clock.origin) / clock.step));
        for (int k = centre - StepsPerUnit; k <= centre + StepsPerUnit; ++k) {
            if (k >= 0 && k < int(width))
                start[size_t(k)] = true;
        }
    }
    std::vector<double> charCost(nodes);
    for (size_t n = 0; n < nodes; ++n)
        charCost[n] = std::log(double(grammar[n].allowed.size())) + 0.5;
    // The best end of anything before a pause, up to each step.
    std::vector<float> pauseBest(width, float(NegativeInfinity));
    std::vector<std::int32_t> pauseFrom(width, -1);

    // How well each character ending at the step fits: the same for every
    // node that allows it, so found once a step for the characters the
    // grammar has, their marks side by side.
    struct FlatShape
    {
        int length;
        size_t first, last; // in marks
    };
    std::vector<std::pair<int, int>> marks;
    std::vector<FlatShape> flat(shapes.size() * Stretches.size(), FlatShape{0, 0, 0});
    std::vector<size_t> used; // in flat
    std::vector<bool> isUsed(flat.size(), false);
    for (const Node &node : grammar) {
        for (char c : node.allowed) {
            for (size_t s = 0; s < Stretches.size(); ++s) {
                const size_t index = size_t(c) * Stretches.size() + s;
                if (isUsed[index])
                    continue;
                isUsed[index] = true;
                const Shape &shape = shapes[size_t(c)][s];
                flat[index] = {shape.length, marks.size(), marks.size() + shape.marks.size()};
                marks.insert(marks.end(), shape.marks.begin(), shape.marks.end());
                used.push_back(index);
            }
        }
    }
    std::vector<double> fits(flat.size(), NegativeInfinity);
    // How well a character at a stretch fits ending at step k: the same
    // sums in the same order wherever it is asked for, so that the path
    // traced back picks what the search weighed.
    const auto fitAt = [&](size_t index, int k) {
        const FlatShape &shape = flat[index];
        const int begin = k - shape.length;
        if (begin < 0)
            return NegativeInfinity;
        const double *at = q.data() + begin;
        double fit = 0;
        for (size_t m = shape.first; m < shape.last; ++m)
            fit += at[marks[m].second] - at[marks[m].first];
        return fit;
    };
    // Each node's characters at each stretch, by how many steps they take:
    // those of one length follow the same ready start, so the best of them
    // is found once a step for every node that allows the same characters,
    // and a node weighs one choice a length. Which character won is found
    // again only for the characters of the path traced back.
    struct Choice
    {
        size_t fit;        // in fits
        std::uint8_t pick; // character in the node's allowed ones * 4 + stretch
    };
    struct LengthSet
    {
        std::vector<int> steps;                   // ascending
        std::vector<std::vector<Choice>> choices; // per length
        std::vector<double> fit;                  // the best choice of each length, this step
    };
    std::vector<LengthSet> lengths; // per set of characters allowed
    std::vector<size_t> lengthsOf(nodes);
    std::vector<const std::string *> allowedSets;
    for (size_t n = 0; n < nodes; ++n) {
        const std::string &allowed = grammar[n].allowed;
        const auto same = std::ranges::find_if(
            allowedSets, [&](const std::string *set) { return *set == allowed; });
        lengthsOf[n] = size_t(same - allowedSets.begin());
        if (same != allowedSets.end())
            continue;
        allowedSets.push_back(&allowed);
        LengthSet &set = lengths.emplace_back();
        for (size_t c = 0; c < allowed.size(); ++c) {
            for (size_t s = 0; s < Stretches.size(); ++s) {
                const int length = shapes[size_t(allowed[c])][s].length;
                const auto at = std::ranges::lower_bound(set.steps, length);
                const auto i = at - set.steps.begin();
                if (at == set.steps.end() || *at != length) {
                    set.steps.insert(at, length);
                    set.choices.insert(set.choices.begin() + i, std::vector<Choice>());
                }
                set.choices[size_t(i)].push_back(
                    {size_t(allowed[c]) * Stretches.size() + s, std::uint8_t(c * 4 + s)});
            }
        }
        set.fit.assign(set.steps.size(), NegativeInfinity);
    }
    // The ties from a node to those before it. The heads of the parts share
    // theirs: each tie's best gap is found once a step, for all of them.
    // A gap's cost grows by the same amount each step away from the usual
    // gap, so on each side of it the best end before the gap is the best of
    // the predecessor's score plus or minus that much a step, over a window
    // sliding with the step.
    struct Tie
    {
        int predecessor;
        Gap kind;
        int shortest = 0, usual = 0, longest = 0; // gaps in steps
        SlidingBest shorter{}, longer{};          // ends up to the usual gap before, and earlier
        double value = NegativeInfinity;
        std::int32_t gap = 0;
    };
    std::vector<Tie> ties;
    // Per node, its ties and which of its predecessors each stands for; a
    // pause before a call sign is weighed apart, below.
    std::vector<std::vector<std::pair<size_t, std::uint8_t>>> nodeTies(nodes);
    for (size_t n = 0; n < nodes; ++n) {
        for (size_t p = 0; p < grammar[n].predecessors.size(); ++p) {
            // Named copies: clang before 16 cannot capture structured bindings.
            const int predecessor = grammar[n].predecessors[p].first;
            const Gap kind = grammar[n].predecessors[p].second;
            if (kind == Gap::Pause)
                continue;
            const auto same = std::find_if(ties.begin(), ties.end(), [&](const Tie &tie) {
                return tie.predecessor == predecessor && tie.kind == kind;
            });
            nodeTies[n].push_back({size_t(same - ties.begin()), std::uint8_t(p)});
            if (same != ties.end())
                continue;
            const Gaps &gaps = clock.gaps;
            if (kind == Gap::Word)
                ties.push_back({predecessor, kind, gaps.shortestWord, gaps.word, gaps.longest});
            else
                ties.push_back(
                    {predecessor, kind, gaps.shortestLetter, gaps.letter, gaps.longestLetter});
        }
    }
    // Each node's row of ready starts with as many steps before the audio,
    // which no path is ready at: a character longer than the audio so far
    // then scores minus infinity, with no test for it in the loop below.
    size_t lead = 0;
    for (const LengthSet &set : lengths)
        lead = std::max(lead, size_t(set.steps.back()));
    const size_t readyWidth = lead + width;
    std::vector<float> ready(nodes * readyWidth, float(NegativeInfinity));
    for (int k = 1; k <= steps; ++k) {
        // A character ending here lies wholly in the audio: Fit's tests
        // hold, and are left out of this, the search's busiest loop.
        for (size_t index : used)
            fits[index] = fitAt(index, k);
        for (LengthSet &set : lengths) {
            for (size_t i = 0; i < set.steps.size(); ++i) {
                double fit = NegativeInfinity;
                for (const Choice &choice : set.choices[i])
                    fit = std::max(fit, fits[choice.fit]);
                set.fit[i] = fit;
            }
        }
        for (size_t n = 0; n < nodes; ++n) {
            // A path not ready before a character scores minus infinity with
            // it, which never wins: no test for it here. Two maxima side by
            // side, as neither waits on the other.
            const float *readyAt = ready.data() + n * readyWidth + lead + size_t(k);
            const LengthSet &set = lengths[lengthsOf[n]];
            const size_t count = set.steps.size();
            double top = NegativeInfinity, other = NegativeInfinity;
            size_t i = 0;
            for (; i + 1 < count; i += 2) {
                top = std::max(top, readyAt[-set.steps[i]] + set.fit[i]);
                other = std::max(other, readyAt[-set.steps[i + 1]] + set.fit[i + 1]);
            }
            if (i < count)
                top = std::max(top, readyAt[-set.steps[i]] + set.fit[i]);
            best[n * width + size_t(k)] = float(std::max(top, other) - charCost[n]);
        }
        // Ends before a pause: the call sign alone or a part.
        pauseBest[size_t(k)] = pauseBest[size_t(k) - 1];
        pauseFrom[size_t(k)] = pauseFrom[size_t(k) - 1];
        if (k >= PauseGap) {
            const int kk = k - PauseGap;
            for (const auto &[predecessor, kind] : grammar[0].predecessors) {
                if (kind != Gap::Pause)
                    continue;
                const float value = best[size_t(predecessor) * width + size_t(kk)];
                if (value > pauseBest[size_t(k)]) {
                    pauseBest[size_t(k)] = value;
                    pauseFrom[size_t(k)] = std::int32_t(size_t(predecessor) * width + size_t(kk));
                }
            }
        }
        for (Tie &tie : ties) {
            // The scores are floats and the costs sixteenths: the sums are
            // exact, and the gap chosen is the shortest of the best.
            const float *row = best.data() + size_t(tie.predecessor) * width;
            if (const int j = k - tie.shortest; j >= 0)
                tie.shorter.Push(j, double(row[j]) - j * GapCostPerStep);
            tie.shorter.DropBefore(k - tie.usual);
            if (const int j = k - tie.usual - 1; j >= 0)
                tie.longer.Push(j, double(row[j]) + j * GapCostPerStep);
            tie.longer.DropBefore(k - tie.longest);
            tie.value = NegativeInfinity;
            for (const SlidingBest *side : {&tie.shorter, &tie.longer}) {
                const int j = side->Best();
                if (j < 0)
                    continue;
                const double value = row[j] - std::abs(k - j - tie.usual) * GapCostPerStep;
                if (value > tie.value) {
                    tie.value = value;
                    tie.gap = k - j;
                }
            }
        }
        for (size_t n = 0; n < nodes; ++n) {
            double top = NegativeInfinity;
            const size_t here = n * width + size_t(k);
            if (n == 0) {
                if (start[size_t(k)]) {
                    top = 0;
                    from[here] = Start;
                }
                if (pauseBest[size_t(k)] > top && pauseFrom[size_t(k)] >= 0) {
                    top = pauseBest[size_t(k)];
                    from[here] = AfterPause;
                    gapTaken[here] = pauseFrom[size_t(k)];
                }
                // After a word gap rather than a pause, a call sign begins
                // only where the call scan found one.
                if (!start[size_t(k)]) {
                    ready[n * readyWidth + lead + size_t(k)] = float(top);
                    continue;
                }
            }
            for (const auto &[tieIndex, predecessor] : nodeTies[n]) {
                const Tie &tie = ties[tieIndex];
                if (tie.value > top) {
                    top = tie.value;
                    from[here] = predecessor;
                    gapTaken[here] = tie.gap;
                }
            }
            ready[n * readyWidth + lead + size_t(k)] = float(top);
        }
    }

    // The best path, credited with a character cut off after it.
    const CutOff cutOff = CutOffAfter(clock, shapes, final);
    double top = NegativeInfinity;
    size_t endNode = 0;
    int endStep = 0;
    for (size_t n = 0; n < nodes; ++n) {
        if (final && !grammar[n].accepting)
            continue;
        for (int k = 1; k <= steps; ++k) {
            const double value = best[n * width + size_t(k)] + cutOff.credit[size_t(k)];
            if (value > top) {
                top = value;
                endNode = n;
                endStep = k;
            }
        }
    }
    if (top == NegativeInfinity)
        return std::nullopt;
    // A character cut off closer than a word gap after the path's end may
    // belong to the part that ends there: that part is not complete yet.
    const bool cutShort = cutOff.credit[size_t(endStep)] > 0 &&
                          cutOff.from[size_t(endStep)] < endStep + clock.gaps.shortestWord + 2;
    // The character at node n ending at step k, chosen as the search chose:
    // the first of the best, lengths shortest first.
    const auto pickAt = [&](size_t n, int k) {
        const LengthSet &set = lengths[lengthsOf[n]];
        const float *readyAt = ready.data() + n * readyWidth + lead + size_t(k);
        double top = NegativeInfinity;
        std::uint8_t pick = 0;
        for (size_t i = 0; i < set.steps.size(); ++i) {
            double fit = NegativeInfinity;
            std::uint8_t lengthPick = 0;
            for (const Choice &choice : set.choices[i]) {
                const double value = fitAt(choice.fit, k);
                if (value > fit) {
                    fit = value;
                    lengthPick = choice.pick;
                }
            }
            const double value = readyAt[-set.steps[i]] + fit;
            if (value > top) {
                top = value;
                pick = lengthPick;
            }
        }
        return pick;
    };
    std::vector<HeardChar> heard;
    size_t n = endNode;
    int k = endStep;
    while (true) {
        const std::uint8_t pick = pickAt(n, k);
        const char c = grammar[n].allowed[pick / 4];
        const int begin = k - shapes[size_t(c)][pick % 4].length;
        heard.push_back({int(n), c, begin, k, 0, pick % 4});
        const size_t here = n * width + size_t(begin);
        if (n == 0 && from[here] == Start)
            break;
        if (n == 0 && from[here] == AfterPause) {
            n = size_t(gapTaken[here]) / width;
            k = int(size_t(gapTaken[here]) % width);
        } else {
            const size_t p = from[here];
            n = size_t(grammar[n].predecessors[p].first);
            k = begin - gapTaken[here];
        }
        if (k < 1)
            return std::nullopt;
    }
    std::reverse(heard.begin(), heard.end());
    return HeardPath{std::move(heard), cutShort, cutShort ? endStep : steps + 1};
}

} // namespace veltrasat::cw

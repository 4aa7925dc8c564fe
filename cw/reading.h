#pragma once

#include "cw/beacongrammar.h"
#include "cw/sequencesearch.h"
#include "cw/tracksignal.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The margins a part must win by over its rivals, and the Reading that
// weighs what the sequence search heard. Used by the beacon decoder only.
namespace veltrasat::cw {

// How much better than its best rival a part's weakest character must fit,
// in nats of likelihood, set by the evaluation's wrong parts.
// A call sign's characters have every other character for rivals. A
// telemetry part's rivals are weighed as the beacon sends them: a character
// it may send in that place counts whole, any other
// OffGrammarRivalPenalty less, as another station's letter or noise that
// happens to fit is that much less likely there than one of the beacon's.
// Where the level within a part varies by more than FadingSpreadDb, the
// likelihoods rest on a level less sure and the margin must be wider: a
// character in a null can lose elements and look like another, and there
// every character is as likely a rival. Beside another signal the margin
// is wider still.
constexpr double CallMarginThreshold = 1.0;
constexpr double PartMarginThreshold = 2.0;
constexpr double OffGrammarRivalPenalty = 3.0;
constexpr double FadingMarginThreshold = 3.0;
constexpr double BesideMarginThreshold = 3.5;
constexpr double FadingSpreadDb = 6;
// Two characters of a field a letter gap apart have for rivals too the
// characters that fill their room alone (a 7 whose first gap ran long
// reads as "TB"), which count this much less: at -9 dB and 30 WPM a letter
// gap and a unit's are nearly alike, and weighed whole such rivals kept back
// nearly a right part there for each wrong one.
constexpr double MergedRivalPenalty = 2.0;

// Units of audio after a part before it is reported: past the longest
// letter gap, so that no character of it is still to come, and over the
// span after it that must stay key-up. At 12 WPM this is 0.6 s, which
// leaves room to show the part within a second of its end; a slower beacon
// waits no longer, five units at 10 WPM, still two past a letter gap.
constexpr double SettleUnits = 6;
constexpr double MaxSettleSeconds = 0.6;
// That audio, for a unit `unit` long in a measure of `perSecond` a second.
inline double SettleSpan(double unit, double perSecond)
{
    return std::min(SettleUnits * unit, MaxSettleSeconds * perSecond);
}

// The characters of a path grouped into parts, each part's fields with blanks.
struct HeardPart
{
    size_t first; // index in the path
    int part;
    std::string text;
    int start;
    int end;
    double margin; // of its weakest character, over every rival alike
    int clear;     // characters that beat their rivals
    size_t count = 1;
    double weighedMargin = 0; // over rivals weighed as the beacon sends them
};

// How a part is weighed: through a fade every rival counts alike, and
// rivals weighed as the beacon sends them give a second, wider test;
// elsewhere rivals are weighed as the beacon sends them.
enum class Weighing : std::uint8_t { Steady, Beside, Fade };

// What a sequence search heard along a track, judged: how much better each
// character fits than its rivals, and whether the audio around each part
// is keyed as the beacon keys a part.
class Reading
{
public:
    Reading(const SearchClock &clock, const TrackSignal &signal, HeardPath path, bool final,
            const std::vector<Node> &grammar, const std::vector<std::string> &sendableAt,
            const Shapes &shapes, const std::vector<float> &smoothedLevels);

    const std::vector<HeardChar> &Heard() const { return m_heard; }
    const std::vector<HeardPart> &Parts() const { return m_parts; }
    bool CutShort() const { return m_cutShort; }
    // Whether what ends at step k has enough audio after it to be reported.
    bool Settles(int k) const
    {
        return m_final ||
               (m_clock.Position(k) + SettleSpan(m_clock.unit, BasebandRate) <= m_clock.samples &&
                k < m_openFrom);
    }
    // Whether a part is whole, or one character from whole.
    bool Whole(const HeardPart &part) const;
    bool OneShort(const HeardPart &part) const;
    // The keyed level over the noise, on average over a part.
    double OverNoise(const HeardPart &part) const;
    // The margin of a steady part's weakest character, each mark and gap
    // free to be a little off its length.
    double JitteredMargin(size_t first, size_t count) const;
    // A call sign counts only when its gaps are key-up too: a carrier fits
    // any text.
    bool KeyUpBetween(size_t first, size_t count) const;
    bool CallFits(size_t first) const { return KeyUpBetween(first, CallSignLetters().size()); }
    // A part ends where a letter gap after it stays key-up: a unit there
    // half as strong as a unit of its own marks is a character it lost.
    bool EndsClean(size_t first, size_t count) const;
    // How much better a part fits ending where it does than with one more
    // character in its last field; infinite where the field is full.
    double EndMargin(const HeardPart &part) const;
    // Whether a part's word gaps are keyed alike: one clearly longer or
    // shorter than the usual one of its kind is elements lost or a letter gap.
    bool GapsSteady(const HeardPart &part) const;
    Weighing Weigh(size_t first, size_t count) const
    {
        if (ThroughFade(first, count))
            return Weighing::Fade;
        return BesideKeyed(first, count) ? Weighing::Beside : Weighing::Steady;
    }

private:
    double Fit(const HeardChar &h) const { return Fit(h.c, size_t(h.stretch), h.start); }
    double Fit(char c, size_t stretch, int start) const
    {
        return m_clock.Fit(m_shapes[size_t(c)][stretch], start);
    }
    const Shape &ShapeOf(const HeardChar &h) const
    {
        return m_shapes[size_t(h.c)][size_t(h.stretch)];
    }
    double JitteredFit(char c, int firstBegin, int lastBegin, int latest) const;
    std::pair<int, int> Room(size_t i) const;
    double RivalPenalty(const HeardChar &h, char other) const;
    bool Mergeable(size_t i) const;
    double FitNear(char c, int start, int earliest, int latest) const;
    template <typename Fitting>
    std::pair<double, double> Rivals(const HeardChar &h, char except, Fitting fit) const;
    std::pair<double, double> RivalsNear(const HeardChar &h, char except, int earliest,
                                         int latest) const;
    void WeighCharacters();
    void GroupParts();
    bool ThroughFade(size_t first, size_t count) const;
    int WordGapKind(size_t i) const;
    int KeyedGap(size_t i, bool faded) const;
    bool Settled(size_t i) const { return Settles(m_heard[i].end); }
    std::array<double, 3> UsualGaps(bool faded) const;
    double CallLetterGap(const HeardPart &part) const;
    bool BesideKeyed(size_t first, size_t count) const;

    const SearchClock &m_clock;
    const TrackSignal &m_signal;
    const std::vector<Node> &m_grammar;
    const std::vector<std::string> &m_sendableAt;
    const Shapes &m_shapes;
    const std::vector<float> &m_smoothedLevels;
    std::vector<HeardChar> m_heard;
    bool m_cutShort;
    int m_openFrom;
    bool m_final;
    std::vector<HeardPart> m_parts;
    // The usual gap before a part and between fields, out of fades and in
    // them; 0 for a letter gap.
    std::array<std::array<double, 3>, 2> m_usualGap{};
    // The jittered fits' scratch rows.
    mutable std::vector<double> m_markEnd, m_markStart;
};

} // namespace veltrasat::cw

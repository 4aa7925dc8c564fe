#include "cw/beacondecoder.h"

#include "cw/beacongrammar.h"
#include "cw/morse.h"
#include "cw/rateconverter.h"
#include "cw/reading.h"
#include "cw/sequencesearch.h"
#include "cw/tonepaths.h"
#include "cw/tracksignal.h"
#include "cw/transcript.h"
#include "cw/vectorstate.h"
#include "cw/wordendwatch.h"
#include "decoder/messageentry.h"

#include <complex>
// liquid.h picks std::complex when <complex> came first.
#include <liquid/liquid.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <iterator>
#include <limits>
#include <numbers>
#include <numeric>
#include <optional>
#include <string>
#include <utility>

using namespace Qt::StringLiterals;

namespace veltrasat {

namespace {

using Complex = std::complex<float>;

// The decoder's own pieces: the grammar, the tones' paths, the baseband, the
// sequence search and the reading of what it heard.
using namespace cw;

constexpr double HistorySeconds = 150;    // longer than the longest transmission
constexpr double IdleHistorySeconds = 45; // a call sign and a part at 10 WPM, and more
constexpr int Tracks = 2;                 // the strongest tone, then the next one away from it

// The call sign's threshold in nats of likelihood against noise, set by the
// evaluation's noise, carrier and other-station cases.
constexpr double CallThreshold = 50;
// How much better a call sign's template with longer letter gaps must fit
// than one with letter gaps of three units, in nats.
constexpr double SpacingMargin = 10;
// Call signs whose letters a path lays this many steps apart or more, on
// the median, are fitted for their spacing; a spacing holds where this many
// of the call sign's letters then fit at the clock's speed.
constexpr double LongCallLetterGap = 3.5 * StepsPerUnit;
constexpr int MostCallLetters = 5;
// A part through a fade whose keyed level stands at FadingWeighedSnrDb or
// more (as SNR in 2500 Hz) also passes where its weakest character beats
// the rivals the beacon may send there by FadingWeighedMarginThreshold,
// and the others by that less OffGrammarRivalPenalty. Fainter than that,
// a part whose nulls sank into the noise reads as well-formed wrong ones.
// Where the keyed level stands at ClearFadeSnrDb or more, the weighed
// margin a steady part needs will do: so weighed, such parts were misread
// about as often as their confidence says.
constexpr double FadingWeighedMarginThreshold = 3.0;
constexpr double FadingWeighedSnrDb = -4;
constexpr double ClearFadeSnrDb = 3;
// A part short of its margin still gives the text its reading unless a
// character falls this far behind its rival: further behind, the reading
// was mostly another station's letters or noise after the transmission.
constexpr double ReadingMargin = 5;
// The beacon sends the same values again and again. A part read alike in
// another transmission, or sent again in the same one, passes where every
// character of each reading beats its rivals at all: two readings of the
// same text from audio heard apart are seldom both wrong, and alike. Beside
// a part reported, a reading passes too where most of its characters beat
// their rivals and the weakest falls less than 2 nats behind (its margin
// over FaintEchoMargin): two faint readings may err alike (the
// dash of a part's last A lost in both, read E), a faint one and a sure
// one hardly. The readings are kept this long, as a pass's values change
// slowly.
constexpr double EchoMarginThreshold = 0;
constexpr double FaintEchoMargin = -2;
constexpr double EchoSeconds = 600;
// A part's confidence, from the margin its weakest character won by.
double Confidence(double margin)
{
    return 1 / (1 + std::exp(-margin));
}
// Calls scoring under this share of one heard are not searched.
constexpr double WeakCallShare = 0.3;
// Calls whose units differ by this share or more are at clearly other speeds.
constexpr double OtherSpeed = 0.2;
// A call at a clearly other speed scoring this share of one heard over the
// same audio rivals it.
constexpr double RivalCallShare = 0.7;
// Two call signs heard at once are one transmission's where the longer
// takes no more than this share longer: fitted for its spacing, a call sign
// takes as long at the faster speed, and through fast fades two searches
// may time one a sixth apart. Another station's letters read as the call
// sign have taken a third longer, or more.
constexpr double CallLengthTolerance = 0.25;
// How long after a part one character short that character may still come
// and end, in units: a word gap and a short letter.
constexpr double ShortWaitUnits = 11;
// How far a mark's level reaches, in seconds: shorter than the fastest fades.
// Where the marks stand well over the noise (their median over
// ShortReachSnrDb, as SNR in 2500 Hz), fewer of them give a level as sure,
// and the shorter reach follows a fade into its nulls: a character there
// does not lose its weak elements to a level taken from strong ones nearby.
constexpr double LevelTau = 0.15;
constexpr double ShortLevelTau = 0.08;
constexpr double ShortReachSnrDb = -3.5;
// The envelope the keyed level comes from: a running mean of this many
// baseband samples (20 ms), which lags the audio by half of them.
constexpr size_t SmoothLength = 10;
constexpr size_t SmoothLag = SmoothLength / 2;
// How much more a part heard on a second look beats its rivals by.
constexpr double SecondLookMargin = 1;
// A narrower low pass hears a tone that drifts at most this much in a unit.
constexpr double MostDriftInUnitHz = 6;
// A baseband sample over this many times the noise is keyed, where the
// tone's drift is measured.
constexpr double KeyedOverNoise = 4;
// The most the tone is tuned in on the baseband before a narrower low pass.
constexpr double MostTuneHz = 20;
// A baseband sample under this many times the noise is taken as key-up
// where the noise through two low passes is compared.
constexpr double KeyUpOverNoise = 2;
// The keyed level is weighed a quarter second at a time, over the envelope
// a second either side.
constexpr size_t LevelBlock = BasebandRate / 4;
constexpr size_t LevelReach = BasebandRate;
constexpr size_t LevelWindow = LevelBlock + 2 * LevelReach;
// How far the envelope a level may not stand above reaches, in seconds:
// over half a letter gap at 10 WPM, and a small part of a null. Within that
// reach, in the sequence search and where the keyed level stands at
// NullFallSnrDb or more (as SNR in 2500 Hz), the envelope counts for
// NullFallDbPerSecond less the further it lies: a mark in a null keeps its
// own level where the fade deepens by no more than that, and the middle of
// a letter gap stays under the marks either side by 7.5 dB at 12 WPM, 3 dB
// at 30 WPM. Fainter than that, a level falling in the gaps leaves them
// nearly as likely keyed. Where the tone is strong the level follows a null
// down as far as NullDepth under the level around it, and no lower than
// NullFloorOverNoise times the noise, so that a word gap still reads as
// key-up.
constexpr double NullReachSeconds = 0.2;
constexpr double NullFallDbPerSecond = 50;
constexpr double NullFallSnrDb = -2;
constexpr double NullDepth = 0.01; // 20 dB
constexpr double NullFloorOverNoise = 4;
// Through a fade the level taken from the marks heard is that of the marks
// either side of a null, and a mark keyed in the null's flank, fainter than
// that, fits worse there than key-up does, where at its own level it would
// fit as a mark. So a mark is taken as keyed FadedMarkDepth under the
// level found with the odds FadedMarkShare, where the marks' level spreads
// by more than FadingSpreadDb and their median stands from ShortReachSnrDb
// to FadedClearSnrDb (as SNR in 2500 Hz): stronger, the marks in a null
// still stand over the noise.
constexpr double FadedMarkShare = 0.05;
constexpr double FadedMarkDepth = 0.3; // 5 dB
constexpr double FadedClearSnrDb = 10;
// Searches again with the level taken from the marks heard: once, and
// through a fade once more.
constexpr int Refinements = 2;
// A beacon may key its marks heavier than a unit, and the gaps after them
// as much lighter: against a character's pattern the marks then overhang
// it. Where the call sign fits HeavierMargin nats better with marks a
// quarter or half a unit longer, the path is searched with characters
// keyed so. The keying weights, as steps each mark is longer: as a machine
// keys, then heavier.
constexpr std::array<int, 3> WeightSteps{0, 1, 2};
constexpr double HeavierMargin = 5;
// The least log level a track counts, so that a silent spectrum sinks no path,
// and the knee over which a level counts for half, so that no spectrum
// outweighs many. Over the knee it still counts: a strong tone's skirts and
// key clicks pass it several bins either side, and a path to which they were
// all alike trailed a drifting tone by two or three bins, outside the low
// pass, where only the clicks came through.
constexpr float RidgeFloor = -6.9077553f; // log(1e-3)
constexpr float RidgeKnee = 6;            // 26 dB over the noise
constexpr float RidgeSlopeOverKnee = 0.5f;
// How much of a keyed spectrum's log level its neighbours in time lose, a
// spectrum: a word gap of 0.4 s holds a plainly keyed tone's ridge.
constexpr float RidgeHold = 0.3f;
// A smoothed level as the tracks weigh it.
float RidgeLog(float level)
{
    const float logLevel = std::max(std::log(level), RidgeFloor);
    return logLevel - (1 - RidgeSlopeOverKnee) * std::max(0.0f, logLevel - RidgeKnee);
}

// log I0(x), the modified Bessel function of order zero.
double LogBesselI0(double x)
{
    if (x < 2) {
        const double y = x * x / 4;
        return std::log1p(y + y * y / 4 + y * y * y / 36);
    }
    // x - log(2 pi x) / 2 + log(1 + 1 / 8x), in one logarithm.
    const double tail = 1 + 1 / (8 * x);
    return x - 0.5 * std::log(2 * std::numbers::pi * x / (tail * tail));
}

// The middle of the audio a spectrum covers, in seconds.
double SpectrumSeconds(std::int64_t index)
{
    return double(index * Hop + FftSize / 2) / Rate;
}

// How well a call sign starting at each of `starts` (baseband samples, never
// negative) fits the prefix sums of the log-likelihood ratios: its marks,
// less its gaps weighed by `gapWeight`. `edges` are the marks' ends in
// samples from the call's start, `last` its length. Four starts at a time,
// as their sums do not wait on each other; each in the same order as alone.
void CallScores(const double *prefix, const std::vector<double> &starts,
                const std::vector<std::pair<long, long>> &edges, long last, double gapWeight,
                std::vector<double> &scores)
{
    scores.resize(starts.size());
    // Rounds as std::lround does for a start never negative, inline.
    const auto at = [&](size_t i) { return prefix + std::ptrdiff_t(starts[i] + 0.5); };
    const auto score = [&](const double *from, double marks) {
        const double gaps = from[last] - from[0] - marks;
        return marks - gapWeight * gaps;
    };
    size_t i = 0;
    for (; i + 4 <= starts.size(); i += 4) {
        const double *a = at(i), *b = at(i + 1), *c = at(i + 2), *d = at(i + 3);
        double ma = 0, mb = 0, mc = 0, md = 0;
        for (const auto &[from, to] : edges) {
            ma += a[to] - a[from];
            mb += b[to] - b[from];
            mc += c[to] - c[from];
            md += d[to] - d[from];
        }
        scores[i] = score(a, ma);
        scores[i + 1] = score(b, mb);
        scores[i + 2] = score(c, mc);
        scores[i + 3] = score(d, md);
    }
    for (; i < starts.size(); ++i) {
        const double *a = at(i);
        double marks = 0;
        for (const auto &[from, to] : edges)
            marks += a[to] - a[from];
        scores[i] = score(a, marks);
    }
}

// The call sign as a template of marks against the envelope, its letters
// `letterGap` units apart. Marks count against gaps, weighed so that a level
// the same everywhere (noise or a carrier) scores nothing, and a call
// stretched over other marks pays for the marks in its gaps: that is what
// finds the right speed.
struct CallTemplate
{
    explicit CallTemplate(double letterGap = 3)
        : marks(Marks(CallSignLetters(), letterGap)), units(marks.back().end)
    {
        double markUnits = 0;
        for (const Mark &mark : marks)
            markUnits += mark.end - mark.start;
        gapWeight = markUnits / (units - markUnits);
    }
    // The marks' edges in whole samples from the call's start, `unit`
    // samples a unit.
    void Edges(double unit, std::vector<std::pair<long, long>> &edges) const
    {
        edges.clear();
        for (const Mark &mark : marks)
            edges.push_back({std::lround(mark.start * unit), std::lround(mark.end * unit)});
    }
    std::vector<Mark> marks;
    double units; // its length
    double gapWeight = 0;
};

// A beacon may key its letters farther apart than three units, as with
// Farnsworth spacing: then the call sign's template fits best at a slower
// speed than its marks are keyed, and the characters read at that speed
// are others of about their length. The call found is fitted again with
// longer letter gaps, nearby and at faster speeds, and kept as found
// unless one of those fits clearly better.
CallCandidate FitSpacing(const std::vector<double> &prefix, const CallCandidate &call)
{
    const double samples = double(prefix.size()) - 1;
    std::vector<std::pair<long, long>> edges;
    std::vector<double> starts, scores;
    const auto best = [&](double letterGap, double fromScale, double toScale) {
        const CallTemplate spaced(letterGap);
        CallCandidate top{NegativeInfinity, call.start, call.unit, letterGap};
        for (double scale = fromScale; scale <= toScale + 1e-9; scale += 0.01) {
            const double unit = call.unit * scale;
            const long span = std::lround(spaced.units * unit);
            spaced.Edges(unit, edges);
            starts.clear();
            for (double start = call.start - call.unit; start <= call.start + call.unit;
                 start += call.unit / StepsPerUnit) {
                if (start >= 0 && start + double(span) < samples)
                    starts.push_back(start);
            }
            CallScores(prefix.data(), starts, edges, span, spaced.gapWeight, scores);
            for (size_t i = 0; i < starts.size(); ++i) {
                if (scores[i] > top.score)
                    top = {scores[i], starts[i], unit, letterGap};
            }
        }
        return top;
    };
    const CallCandidate keyed = best(3, 0.97, 1.03);
    CallCandidate spaced = keyed;
    for (double letterGap = 3.5; letterGap <= 5; letterGap += 0.5) {
        if (const CallCandidate c = best(letterGap, 0.8, 1.0); c.score > spaced.score)
            spaced = c;
    }
    if (spaced.letterGap != 3 && spaced.score > keyed.score + SpacingMargin)
        return {call.score, spaced.start, spaced.unit, spaced.letterGap};
    return call;
}

// The call sign that fits best on a path: how well its marks fit on the
// path's clock (the same audio on another clock sums alike), and how many
// of its characters fit unstretched, as they do where the clock keeps the
// beacon's speed.
struct CallOnPath
{
    double fit = NegativeInfinity;
    int unstretched = 0;
};

CallOnPath BestCall(const SearchClock &clock, const Shapes &shapes, const HeardPath &path)
{
    CallOnPath best, call;
    for (const HeardChar &h : path.heard) {
        if (h.node >= int(CallSignLetters().size()))
            continue;
        if (h.node == 0)
            call = {0, 0};
        call.fit += clock.Fit(shapes[size_t(h.c)][size_t(h.stretch)], h.start);
        call.unstretched += h.stretch == int(Unstretched) ? 1 : 0;
        if (h.node + 1 == int(CallSignLetters().size()) && call.fit > best.fit)
            best = call;
    }
    return best;
}

// The median gap between the letters of the call signs on a path, in steps,
// as the path lays them.
double LaidCallLetterGap(const HeardPath &path)
{
    std::vector<float> gaps;
    for (size_t i = 1; i < path.heard.size(); ++i) {
        if (path.heard[i].node != 0 && path.heard[i].node < int(CallSignLetters().size()))
            gaps.push_back(float(path.heard[i].start - path.heard[i - 1].end));
    }
    return Percentile(gaps, 0.5);
}

// Each value's largest neighbour within `reach` either side, of values that
// lag theirs by `lag`.
std::vector<float> SlidingMax(const std::vector<float> &values, size_t reach, size_t lag)
{
    std::vector<float> result(values.size());
    std::deque<size_t> window; // indices of falling values
    size_t next = 0;
    for (size_t j = 0; j < values.size(); ++j) {
        const size_t last = std::min(values.size() - 1, j + lag + reach);
        for (; next <= last; ++next) {
            while (!window.empty() && values[window.back()] <= values[next])
                window.pop_back();
            window.push_back(next);
        }
        const size_t first = j + lag > reach ? j + lag - reach : 0;
        while (window.front() < first)
            window.pop_front();
        result[j] = values[window.front()];
    }
    return result;
}

// Each value's largest neighbour, weighed down by `fall` a sample of the
// distance to it, of values that lag theirs by `lag`.
std::vector<float> FallingMax(const std::vector<float> &values, double fall, size_t lag)
{
    const size_t count = values.size();
    std::vector<float> result(count);
    float running = 0;
    for (size_t j = 0; j < count; ++j)
        result[j] = running = std::max(values[j], float(running * fall));
    running = 0;
    for (size_t j = count; j-- > 0;)
        result[j] = running = std::max(result[j], float(running * fall));
    if (lag > 0 && count > lag) {
        std::copy(result.begin() + std::ptrdiff_t(lag), result.end(), result.begin());
        std::fill(result.end() - std::ptrdiff_t(lag), result.end(), result[count - lag - 1]);
    }
    return result;
}

// The taps of a low pass `later` run after `earlier`, its taps `spacing` of
// the earlier's samples apart: both as one filter at the earlier's rate.
std::vector<double> Cascade(const std::vector<double> &earlier, const std::vector<float> &later,
                            size_t spacing)
{
    std::vector<double> both((later.size() - 1) * spacing + earlier.size(), 0.0);
    for (size_t k = 0; k < later.size(); ++k) {
        for (size_t n = 0; n < earlier.size(); ++n)
            both[k * spacing + n] += double(later[k]) * earlier[n];
    }
    return both;
}

// The noise bandwidth, in Hz, of a low pass at Rate with unit gain at the tone.
double NoiseBandwidth(const std::vector<double> &taps)
{
    return std::inner_product(taps.begin(), taps.end(), taps.begin(), 0.0) * Rate;
}

// The power of each baseband sample.
void PowerOf(const std::vector<Complex> &samples, std::vector<float> &power)
{
    power.resize(samples.size());
    std::ranges::transform(samples, power.begin(), [](Complex c) { return std::norm(c); });
}

// How fast the tone on a track drifts where it is keyed, in Hz a second:
// the most, but for a tenth of the track, over a second.
double FastestDrift(const TrackSignal &signal)
{
    constexpr size_t PerSpectrum = Hop / Decimation;
    // A spectrum's baseband samples begin this many before its own, for
    // the low pass's delay (as TrackSignal::FrameAt has it).
    constexpr size_t Lead = FilterLength / 2 / Decimation;
    constexpr size_t Reach = 15; // spectra either side: a second in all
    const size_t frames = signal.frequency.size();
    const auto keyed = [&](size_t f) {
        const size_t first = f * PerSpectrum > Lead ? f * PerSpectrum - Lead : 0;
        for (size_t j = first; j < std::min(signal.power.size(), first + PerSpectrum); ++j) {
            if (signal.power[j] > KeyedOverNoise * signal.noise[j])
                return true;
        }
        return false;
    };
    std::vector<float> rates;
    for (size_t f = Reach; f + Reach < frames; ++f) {
        if (keyed(f - Reach) && keyed(f + Reach))
            rates.push_back(std::abs(signal.frequency[f + Reach] - signal.frequency[f - Reach]) /
                            float(2 * Reach * Hop) * Rate);
    }
    return Percentile(rates, 0.9);
}

// The look a search takes at a track: the first, through the low pass
// for every speed, or a second one at slower keying, through the narrower
// low pass of its band, for the parts the first left short.
enum class Look : std::uint8_t { First, Narrower };

} // namespace

struct BeaconDecoder::State
{
    explicit State(double sampleRate, BeaconDecoderOptions decoderOptions);
    ~State();

    void Append(std::span<const float> samples);
    void Search(bool final);
    // Decodes along a track; `elsewhere` holds the transmissions heard on
    // the tracks searched before. Returns those heard on this one. Both are
    // stretches of baseband samples, which all tracks of a search share.
    std::vector<std::pair<double, double>>
    SearchTrack(const TrackSignal &signal, bool final,
                const std::vector<std::pair<double, double>> &elsewhere);
    // Decodes along a track behind the call signs heard on the other one,
    // outside `own`, the transmissions heard on this one. Returns those heard.
    std::vector<std::pair<double, double>>
    SearchAcross(const TrackSignal &signal, const TrackSignal &other, bool final,
                 const std::vector<std::pair<double, double>> &own);
    // Where the tone on a track goes next, for watching it between searches.
    void Aim(const std::vector<float> &levels, const std::vector<int> &track,
             const TrackSignal &signal);
    TrackSignal Follow(const std::vector<float> &levels, const std::vector<int> &track);
    // Levels of spectrum f over the noise of their spectrum, smoothed a little
    // in time and frequency so that a keyed tone stands out as a ridge.
    void SmoothLevels(size_t f, std::vector<float> &levels) const;
    // Returns the stretches of baseband samples the transmissions heard cover.
    // Each refinement takes the level from the marks heard and searches again,
    // with the keying weight the first search chose (`weight`, of
    // WeightSteps; -1: to choose). `overCallHeard`: the calls lie over a
    // call sign heard at another speed.
    std::vector<std::pair<double, double>>
    DecodeCalls(const TrackSignal &signal, const std::vector<CallCandidate> &calls, bool final,
                int refinements, bool overCallHeard = false, Look look = Look::First,
                const std::vector<std::uint8_t> &marksBefore = {}, int weight = -1);
    std::pair<TrackSignal, bool> LevelFromMarks(const TrackSignal &signal,
                                                const std::vector<std::uint8_t> &mask) const;
    std::vector<std::pair<double, double>> ReportParts(const Reading &reading,
                                                       const SearchClock &clock,
                                                       const TrackSignal &signal,
                                                       bool overCallHeard, Look look);
    // Behind a call sign heard on the other track, whether at baseband
    // sample `at` this track follows a tone that drifted past the station it
    // lay on during the call sign, where the other track lies now. Another
    // station's letters on this track are no part of the beacon's; true
    // outside such a search.
    bool TradedStations(const TrackSignal &signal, double at) const;
    // Keeps the keyed level under the envelope near it, and weighs each
    // sample against that level; for the sequence search, the level
    // follows faster fades.
    void CapByEnvelope(TrackSignal &signal, bool atSpeed) const;
    void Likelihoods(TrackSignal &signal, bool faded = false) const;
    // The track heard through the narrower low pass of a band.
    TrackSignal Narrowed(const TrackSignal &signal, size_t band) const;
    // The keyed level and the noise of each sample from the power, the
    // blocks' levels and floors weighed already kept, the rest appended.
    // Then capped by the envelope as CapByEnvelope, for the sequence
    // search where `atSpeed`.
    void KeyedLevels(TrackSignal &signal, std::vector<float> &blockLevel,
                     std::vector<float> &blockLow, bool atSpeed) const;

    RateConverter input;
    BeaconDecoderOptions options;

    std::vector<float> audio;          // at Rate
    std::int64_t audioBase = 0;        // absolute index of audio[0]
    std::vector<float> spectra;        // Bins a spectrum, levels
    std::vector<float> spectrumNoise;  // the median of each spectrum
    std::vector<float> smoothedLevels; // SmoothLevels of each spectrum but the newest
    std::vector<float> ridgeLogs;      // RidgeLog of each, taken once, not at every search
    std::int64_t spectrumBase = 0;
    std::int64_t nextSpectrum = 0;
    std::int64_t lastSearch = 0;
    std::int64_t consumed = 0; // input samples

    std::vector<Complex> fftIn, fftOut;
    std::vector<float> window;
    fftplan fft = nullptr;
    std::vector<float> firstLowPass, lowPass;
    double noiseBandwidth = 0; // Hz, of the two stages together
    // The low passes of the slower bands, on the baseband, and the noise
    // bandwidth of each after the two stages.
    std::array<std::vector<float>, SlowBands.size()> bandLowPass;
    std::array<double, SlowBands.size()> bandNoiseBandwidth{};

    // The tracks' baseband as the last search mixed it down. Mixing down is
    // much of a search's work, and over most of the buffer a track follows
    // the tone it followed then: there its baseband is taken as it was.
    struct Baseband
    {
        std::int64_t firstSpectrum = 0; // absolute index of frequency[0]
        std::vector<float> frequency;   // per spectrum
        std::vector<Complex> samples;   // per baseband sample from that spectrum's start
        // The mixer's phase where each sample's audio began: the samples
        // mixed down later go on from it, so that the baseband keeps its
        // phase across searches.
        std::vector<float> phases;
        // The keyed level and the floor of each block of the power, as
        // weighed then.
        std::vector<float> blockLevel, blockLow;
    };
    std::vector<Baseband> basebandsBefore, basebands;
    // The baseband along the tone, and the mixer's phases, from baseband
    // sample `from` on; the phases before it go on from those kept.
    void MixDown(const std::vector<float> &frequency, size_t from, std::vector<Complex> &samples,
                 std::vector<float> &phases);

    std::vector<Node> grammar = Grammar();
    std::vector<std::string> sendableAt = SendableAt(grammar);
    // The characters' patterns at each keying weight (WeightSteps).
    std::array<Shapes, WeightSteps.size()> shapes;

    // A transmission's call sign: how long it took to send, how many of its
    // characters beat their rivals and by how much the weakest did.
    struct CallHeard
    {
        double seconds = 0;
        int clear = 0;
        double margin = 0;
    };
    // Reported so far.
    struct Transmission
    {
        int line; // its line's id
        double callTime;
        CallHeard call;
        double lastEnd;
        std::vector<std::pair<int, double>> parts; // part, time
        bool closed = false;
        bool superseded = false; // its call sign proved another station's
        double heardTo = 0;      // the end of a part still coming behind its call sign
    };
    std::vector<Transmission> transmissions;
    Transcript transcript;
    // Its line, unless that is long closed and gone.
    Line *LineOf(const Transmission &transmission) { return transcript.WithId(transmission.line); }
    void Close(Transmission &transmission);
    // A part reported in a transmission, from `start` to `end` seconds, goes
    // into its line as heard; that line, unless it is long closed and gone.
    Line *Enter(Transmission &transmission, int part, double start, double end,
                const QString &text);
    // Ends a transmission whose call sign proved another station's, taking
    // back the parts this search reported in it.
    void Supersede(Transmission &transmission);
    std::vector<DecodedPart> pendingParts;
    // A part heard behind a call sign and keyed as the beacon keys it,
    // reported or short of its margin, kept to weigh the same values heard
    // again.
    struct Echo
    {
        DecodedPart record; // as reported, or as it would be
        // Its call sign's record, where none of that transmission's parts
        // was reported when it was heard.
        std::optional<DecodedPart> callRecord;
        CallHeard call; // how its call sign was heard
        double callTime;
        double end;
        QString digits; // cut letters as digits
        double margin;
        bool reported;
        bool Over(double from, double to) const { return from < end && record.timeSeconds < to; }
    };
    std::vector<Echo> echoes;
    // Another reading of the same values, from audio heard apart from
    // `from` to `to`: reported or not, as asked, its margin over `above`.
    Echo *EchoOf(int part, const QString &digits, double from, double to, bool reported,
                 double above = -std::numeric_limits<double>::infinity());
    // Keeps a part heard: it takes the place of a reading of the same
    // stretch not reported.
    void Remember(Echo echo);
    // Reports a part kept short of its margin, which another reading of the
    // same values now vouches for, and its call sign where that was not.
    void ReportEcho(Echo &echo, double margin);
    // Where the tone goes, and the speed last heard: for watching for word
    // ends between searches, and for the receiver's display.
    ToneLine tracked;
    double heardUnitSeconds = 0;
    WordEndWatch watch;
    // Searches at `due` seconds.
    void PlanSearch(double due)
    {
        if (options.searchAtWordEnds)
            watch.Plan(due);
    }
    bool wordEnded = false;
    // Call signs a search placed whole and settled, and found wanting, once
    // for each search that did: not searched again, so that another
    // station's near-calls cost a search or two each, not one at every
    // search while they stay in the buffer.
    struct RejectedCall
    {
        double seconds;
        double unitSeconds;
        double hz;
    };
    std::vector<RejectedCall> rejectedCalls;
    // The call signs this search heard, for searching behind them on the
    // other track where a tone may have drifted past a station.
    struct HeardCall
    {
        double seconds;
        double unitSeconds;
        double letterGap; // units
    };
    std::vector<HeardCall> heardCalls;
    // While a track is searched behind a call sign heard on the other: that
    // track, and where this one lay during the call sign (Hz).
    struct Across
    {
        const TrackSignal *other;
        double station;
    };
    std::optional<Across> across;
};

BeaconDecoder::State::State(double sampleRate, BeaconDecoderOptions decoderOptions)
    : input(sampleRate), options(decoderOptions), fftIn(FftSize), fftOut(FftSize), window(FftSize),
      firstLowPass(FirstLength), lowPass(SecondLength)
{
    fft = fft_create_plan(FftSize, fftIn.data(), fftOut.data(), LIQUID_FFT_FORWARD, 0);
    for (int i = 0; i < FftSize; ++i)
        window[size_t(i)] = float(liquid_hann(unsigned(i), FftSize));
    // Each stage with unit gain at the tone.
    const auto design = [](std::vector<float> &taps, double cutoff) {
        liquid_firdes_kaiser(unsigned(taps.size()), float(cutoff), 60.0f, 0.0f, taps.data());
        const double sum = std::accumulate(taps.begin(), taps.end(), 0.0);
        for (float &h : taps)
            h = float(h / sum);
    };
    design(firstLowPass, FirstCutoffHz / Rate);
    design(lowPass, CutoffHz * FirstDecimation / Rate);
    // The noise bandwidth of both: the second's taps a first stage apart.
    const std::vector<double> both =
        Cascade({firstLowPass.begin(), firstLowPass.end()}, lowPass, FirstDecimation);
    noiseBandwidth = NoiseBandwidth(both);
    for (size_t band = 0; band < SlowBands.size(); ++band) {
        std::vector<float> &taps = bandLowPass[band];
        taps.resize(size_t(SlowBands[band].length));
        design(taps, SlowBands[band].cutoffHz / BasebandRate);
        // After both stages, a baseband sample apart.
        bandNoiseBandwidth[band] = NoiseBandwidth(Cascade(both, taps, Decimation));
    }
    for (size_t w = 0; w < WeightSteps.size(); ++w) {
        shapes[w].resize(128);
        for (char c : AnyCharacter) {
            for (size_t s = 0; s < Stretches.size(); ++s)
                shapes[w][size_t(c)][s] = MakeShape(c, Stretches[s], WeightSteps[w]);
        }
    }
}

BeaconDecoder::State::~State()
{
    fft_destroy_plan(fft);
}

void BeaconDecoder::State::Append(std::span<const float> samples)
{
    audio.insert(audio.end(), samples.begin(), samples.end());
    const std::int64_t end = audioBase + std::int64_t(audio.size());
    while (nextSpectrum * Hop + FftSize <= end) {
        const size_t first = size_t(nextSpectrum * Hop - audioBase);
        for (int i = 0; i < FftSize; ++i)
            fftIn[size_t(i)] = audio[first + size_t(i)] * window[size_t(i)];
        fft_execute(fft);
        for (int b = FirstBin; b <= LastBin; ++b)
            spectra.push_back(std::norm(fftOut[size_t(b)]));
        spectrumNoise.push_back(float(
            std::max(1e-20, Median(std::vector<float>(spectra.end() - Bins, spectra.end())))));
        // The spectrum before has both its neighbours now.
        const size_t frames = spectrumNoise.size();
        if (frames >= 2) {
            smoothedLevels.resize((frames - 1) * Bins);
            SmoothLevels(frames - 2, smoothedLevels);
            std::ranges::transform(smoothedLevels.end() - Bins, smoothedLevels.end(),
                                   std::back_inserter(ridgeLogs), RidgeLog);
        }
        if (options.searchAtWordEnds &&
            watch.See(std::span<const float>(spectra).last(Bins), spectrumNoise.back(),
                      SpectrumSeconds(nextSpectrum), tracked, lastSearch, heardUnitSeconds))
            wordEnded = true;
        ++nextSpectrum;
    }
    if (double(end - lastSearch) >= options.updateSeconds * Rate || wordEnded)
        Search(false);
    wordEnded = false;
}

void BeaconDecoder::State::SmoothLevels(size_t f, std::vector<float> &levels) const
{
    const size_t frames = spectra.size() / Bins;
    for (int b = 0; b < Bins; ++b) {
        double sum = 0, weight = 0;
        for (int df = -1; df <= 1; ++df) {
            const std::ptrdiff_t g = std::ptrdiff_t(f) + df;
            if (g < 0 || g >= std::ptrdiff_t(frames))
                continue;
            for (int db = -1; db <= 1; ++db) {
                const int c = b + db;
                if (c < 0 || c >= Bins)
                    continue;
                const double w = (df == 0 ? 2 : 1) * (db == 0 ? 2 : 1);
                sum += w * spectra[size_t(g) * Bins + size_t(c)] / spectrumNoise[size_t(g)];
                weight += w;
            }
        }
        levels[f * Bins + size_t(b)] = float(sum / weight);
    }
}

void BeaconDecoder::State::Search(bool final)
{
    const std::int64_t end = audioBase + std::int64_t(audio.size());
    lastSearch = end;
    const size_t frames = spectra.size() / Bins;
    if (frames < 8)
        return;

    // The newest spectrum's levels, which had no later neighbour yet.
    std::vector<float> levels = smoothedLevels;
    levels.resize(frames * Bins);
    SmoothLevels(frames - 1, levels);
    // The tracks follow the log of the levels, so that no spectrum outweighs
    // many, nor a silent one sinks a path.
    std::vector<float> ridge(levels.size());
    std::ranges::copy(ridgeLogs, ridge.begin());
    std::ranges::transform(levels.end() - Bins, levels.end(), ridge.end() - Bins, RidgeLog);
    // Each keyed spectrum lends its level to the spectra around it, fading
    // by RidgeHold a spectrum: a tone stays a ridge through its own gaps, so
    // the path gains nothing by hopping to a station beside it while the
    // beacon is key-up.
    for (size_t f = 1; f < frames; ++f) {
        for (size_t b = 0; b < Bins; ++b)
            ridge[f * Bins + b] =
                std::max(ridge[f * Bins + b], ridge[(f - 1) * Bins + b] - RidgeHold);
    }
    for (size_t f = frames - 1; f-- > 0;) {
        for (size_t b = 0; b < Bins; ++b)
            ridge[f * Bins + b] =
                std::max(ridge[f * Bins + b], ridge[(f + 1) * Bins + b] - RidgeHold);
    }
    // The next track keeps away from the first: a station nearby, or a
    // station of its own nearer still. But where a tone drifts past a
    // station, the tracks keep fully away, as the search across them
    // expects (MayCross).
    static_assert(Tracks == 2, "the tracks untangled are a pair");
    std::vector<std::vector<int>> paths{StrongestPath(ridge)};
    std::vector<float> rest = ridge;
    KeepAway(paths[0], levels, SteadyLevels(levels), rest);
    paths.push_back(StrongestPath(rest));
    if (Sweeps(paths[0], levels) || Sweeps(paths[1], levels)) {
        KeepAway(paths[0], levels, {}, ridge);
        paths[1] = StrongestPath(ridge);
    }
    const int newest = paths.front().back();
    // Visits first, where they pushed the other path aside; then trades;
    // then, with each path on its own station, visits that pushed nothing.
    KeepStations(paths[0], paths[1], levels);
    Untangle(paths[0], paths[1], levels);
    KeepStations(paths[0], paths[1], levels, Visits::Any);
    for (std::vector<int> &path : paths)
        KeepToEnd(path, levels);
    // The tone watched between searches: the beacon where a call sign was
    // heard, else the strongest at the newest spectrum. Both tracks may hear
    // one: a track may follow the beacon through its call sign, then leave
    // for another station. The beacon is where the transmission heard goes
    // on latest.
    std::vector<TrackSignal> signals;
    std::vector<std::pair<double, double>> heard;
    struct HeardSpan
    {
        size_t track;
        double from, to; // seconds
        bool reported;   // its transmission reported a part
    };
    std::vector<HeardSpan> heardSpans;
    basebandsBefore = std::exchange(basebands, {});
    heardCalls.clear();
    std::vector<std::vector<std::pair<double, double>>> heardOn;
    const auto spansHeard = [&](size_t track, const std::vector<std::pair<double, double>> &spans) {
        for (const auto &[start, end] : spans) {
            const double from = signals[track].SecondsAt(start);
            const Line *line = transcript.Find(from);
            heardSpans.push_back(
                {track, from, signals[track].SecondsAt(end), line && line->reported});
        }
    };
    for (size_t track = 0; track < paths.size(); ++track) {
        signals.push_back(Follow(levels, paths[track]));
        heardOn.push_back(SearchTrack(signals.back(), final, heard));
        spansHeard(track, heardOn.back());
        heard.insert(heard.end(), heardOn.back().begin(), heardOn.back().end());
    }
    // Where a tone drifts past a station, the tracks do not cross: each
    // takes the other's station, and the tone's parts after that lie on
    // the track that heard no call sign. That track is searched behind
    // the call signs heard on the other too.
    if (MayCross(paths[0], paths[1], levels)) {
        for (size_t track = 0; track < signals.size(); ++track)
            spansHeard(track,
                       SearchAcross(signals[track], signals[1 - track], final, heardOn[track]));
    }
    // The beacon sends one transmission at a time: beside one that reported
    // a part, a call sign heard whose transmission reported none is another
    // station's letters, however late they go on.
    size_t tracked = paths[1].back() == newest ? 1 : 0;
    double latestHeard = NegativeInfinity;
    for (const HeardSpan &span : heardSpans) {
        const bool besideReported =
            !span.reported && std::ranges::any_of(heardSpans, [&](const HeardSpan &other) {
                return other.reported && other.from < span.to && span.from < other.to;
            });
        if (!besideReported && span.to > latestHeard) {
            tracked = span.track;
            latestHeard = span.to;
        }
    }
    Aim(levels, paths[tracked], signals[tracked]);

    // Close transmissions nothing more can come to.
    const double endTime = double(end) / Rate;
    for (Transmission &transmission : transmissions) {
        const double lastHeard = std::max(transmission.lastEnd, transmission.heardTo);
        if (!transmission.closed && (final || endTime - lastHeard > 20))
            Close(transmission);
    }
    // A line with no part reported closes as a transmission would.
    transcript.CloseQuiet(endTime, final);
    std::erase_if(transmissions, [endTime](const Transmission &transmission) {
        return transmission.closed && endTime - transmission.callTime > 2 * HistorySeconds;
    });
    transcript.Forget(endTime, 2 * HistorySeconds);
    std::erase_if(rejectedCalls, [endTime](const RejectedCall &call) {
        return endTime - call.seconds > HistorySeconds;
    });
    std::erase_if(echoes, [endTime](const Echo &echo) { return endTime - echo.end > EchoSeconds; });

    // Keep what the transmissions still open need, else enough for a call
    // sign and a part not yet complete: each search covers all that is kept.
    double keepSeconds = IdleHistorySeconds;
    for (const Transmission &transmission : transmissions) {
        if (!transmission.closed)
            keepSeconds = std::max(keepSeconds, endTime - transmission.callTime + 5);
    }
    keepSeconds = std::min(keepSeconds, HistorySeconds);
    const std::int64_t keepFrom =
        std::max<std::int64_t>(audioBase, end - std::int64_t(keepSeconds * Rate));
    const std::int64_t firstSpectrum = std::max(spectrumBase, (keepFrom + Hop - 1) / Hop);
    const std::int64_t dropSpectra = firstSpectrum - spectrumBase;
    spectra.erase(spectra.begin(), spectra.begin() + std::ptrdiff_t(dropSpectra * Bins));
    // The smoothed levels and their logs lack the newest spectrum.
    for (std::vector<float> *perSpectrum : {&smoothedLevels, &ridgeLogs})
        perSpectrum->erase(perSpectrum->begin(),
                           perSpectrum->begin() +
                               std::ptrdiff_t(std::min<std::int64_t>(dropSpectra * Bins,
                                                                     std::ssize(*perSpectrum))));
    spectrumNoise.erase(spectrumNoise.begin(), spectrumNoise.begin() + std::ptrdiff_t(dropSpectra));
    spectrumBase = firstSpectrum;
    const std::int64_t newBase = std::min(firstSpectrum * Hop, end);
    audio.erase(audio.begin(), audio.begin() + std::ptrdiff_t(newBase - audioBase));
    audioBase = newBase;
}

void BeaconDecoder::State::Aim(const std::vector<float> &levels, const std::vector<int> &track,
                               const TrackSignal &signal)
{
    const size_t frames = track.size();
    tracked = {.hz = signal.frequency.empty() ? 0 : signal.frequency.back()};
    // Where the tone goes next, from the last three seconds in which it
    // was plainly keyed: a straight line through them.
    double n = 0, st = 0, sf = 0, stt = 0, stf = 0;
    const size_t from = frames > 94 ? frames - 94 : 0;
    for (size_t f = from; f < frames; ++f) {
        if (levels[f * Bins + size_t(track[f])] < KeyedLevel)
            continue;
        const double t = SpectrumSeconds(spectrumBase + std::int64_t(f));
        const double hz = signal.frequency[f];
        n += 1;
        st += t;
        sf += hz;
        stt += t * t;
        stf += t * hz;
    }
    if (n < 4)
        return;
    tracked.atSeconds = st / n;
    tracked.hz = sf / n;
    const double spread = stt / n - tracked.atSeconds * tracked.atSeconds;
    if (spread > 0.1)
        tracked.slope = (stf / n - tracked.atSeconds * tracked.hz) / spread;
    // Through the fastest Doppler the tone bends away from that line, which
    // then trails it at the newest audio by more than the watch reaches:
    // the line is laid through the marks of the last half second instead,
    // at its slope.
    size_t last = frames - 1;
    while (levels[last * Bins + size_t(track[last])] < KeyedLevel)
        --last; // stops at a keyed spectrum, of those counted above
    const double lastSeconds = SpectrumSeconds(spectrumBase + std::int64_t(last));
    double recent = 0, sum = 0;
    for (size_t f = from; f <= last; ++f) {
        const double t = SpectrumSeconds(spectrumBase + std::int64_t(f));
        if (t < lastSeconds - 0.5 || levels[f * Bins + size_t(track[f])] < KeyedLevel)
            continue;
        recent += 1;
        sum += signal.frequency[f] - tracked.slope * (t - lastSeconds);
    }
    tracked.atSeconds = lastSeconds;
    tracked.hz = sum / recent;
}

std::vector<std::pair<double, double>>
BeaconDecoder::State::SearchTrack(const TrackSignal &signal, bool final,
                                  const std::vector<std::pair<double, double>> &elsewhere)
{
    // Call signs: the envelope against the call sign's marks over speeds,
    // all through the same low pass, so that their scores compare.
    const std::vector<double> &prefix = signal.llrPrefix;
    const double samples = double(prefix.size()) - 1;
    const CallTemplate callTemplate;
    const double callUnits = callTemplate.units;
    std::vector<CallCandidate> candidates;
    std::vector<std::pair<long, long>> edges;
    std::vector<double> starts, scores;
    for (double wpm = 9.5; wpm <= 37; wpm *= 1.025) {
        const double unit = 1.2 / wpm * BasebandRate;
        const double step = std::max(1.0, unit / StepsPerUnit);
        const double span = callUnits * unit;
        double previous = NegativeInfinity;
        CallCandidate rising{NegativeInfinity, 0, unit};
        callTemplate.Edges(unit, edges);
        starts.clear();
        for (double start = 0; start + span < samples; start += step)
            starts.push_back(start);
        CallScores(prefix.data(), starts, edges, std::lround(span), callTemplate.gapWeight, scores);
        for (size_t i = 0; i < starts.size(); ++i) {
            const double start = starts[i];
            const double sum = scores[i];
            if (sum > rising.score)
                rising = {sum, start, unit};
            if (sum < previous && rising.score > CallThreshold && start > rising.start + unit) {
                candidates.push_back(rising);
                rising = {NegativeInfinity, 0, unit};
            }
            if (start > rising.start + 2 * unit && sum <= previous)
                rising = {NegativeInfinity, 0, unit};
            previous = sum;
        }
        if (rising.score > CallThreshold)
            candidates.push_back(rising);
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const CallCandidate &a, const CallCandidate &b) { return a.score > b.score; });
    std::vector<CallCandidate> calls;
    for (const CallCandidate &candidate : candidates) {
        // Only calls at about the same speed hide each other: a call at the
        // wrong speed may score high over the right one.
        const bool overlaps = std::any_of(calls.begin(), calls.end(), [&](const CallCandidate &c) {
            return std::abs(c.unit / candidate.unit - 1) < OtherSpeed &&
                   candidate.start < c.start + callUnits * c.unit &&
                   c.start < candidate.start + callUnits * candidate.unit;
        });
        if (!overlaps)
            calls.push_back(candidate);
    }
    // A transmission that is over has nothing more to give: its calls are
    // not searched again. One whose call sign proved another station's hides
    // no call: the call sign that took its place lies within it.
    std::erase_if(calls, [&](const CallCandidate &c) {
        const double time = signal.SecondsAt(c.start);
        return std::any_of(transmissions.begin(), transmissions.end(), [&](const auto &t) {
            return t.closed && !t.superseded && time > t.callTime - 2 && time < t.lastEnd;
        });
    });
    // The beacon sends one transmission at a time: a call within one heard
    // on another track, after its call sign, is another station's letters.
    // (Both tracks may hear the same call sign, where one left the beacon.)
    std::erase_if(calls, [&](const CallCandidate &c) {
        return std::any_of(elsewhere.begin(), elsewhere.end(), [&](const auto &span) {
            return c.start >= span.first + callUnits * c.unit && c.start < span.second;
        });
    });
    // Nor is a call found wanting before, at the same time, speed and tone.
    // How many searches found it so.
    const auto timesWanting = [&](const CallCandidate &c) {
        const double time = signal.SecondsAt(c.start);
        const double unitSeconds = c.unit / BasebandRate;
        const double hz = signal.FrequencyAt(c.start);
        return std::count_if(rejectedCalls.begin(), rejectedCalls.end(), [&](const auto &r) {
            return std::abs(time - r.seconds) < 1.5 * unitSeconds &&
                   std::abs(unitSeconds / r.unitSeconds - 1) < 0.06 && std::abs(hz - r.hz) < 30;
        });
    };
    // One sequence search for the calls at about the same speed, the
    // strongest first; a call inside a transmission already heard is none.
    std::sort(calls.begin(), calls.end(),
              [](const CallCandidate &a, const CallCandidate &b) { return a.score > b.score; });
    // The stretches of transmissions heard, each with its call's unit and score.
    struct HeardSpan
    {
        double from, to, unit, score;
    };
    std::vector<HeardSpan> heard;
    // A beacon keeps its speed: a few speeds are searched at most, so that
    // another station's many near-calls cost little.
    constexpr int MaxSpeeds = 3;
    int speeds = 0;
    // Once a call was heard, one far weaker is noise that looks like one.
    double weakest = NegativeInfinity;
    // The sequence search weighs a level that follows faster fades; calls
    // are found against the steadier one, against which another station's
    // letters less often pass for a call sign.
    // The track as the sequence search weighs it, through the low pass for
    // every speed (the last) and those of the slower bands.
    std::array<std::optional<TrackSignal>, SlowBands.size() + 1> following;
    std::optional<double> drift;
    const auto fastestDrift = [&] {
        if (!drift)
            drift = FastestDrift(signal);
        return *drift;
    };
    while (!calls.empty() && speeds < MaxSpeeds && calls.front().score >= weakest) {
        const double unit = calls.front().unit;
        const double score = calls.front().score;
        std::vector<CallCandidate> group, rest;
        bool overHeard = false; // a call of the group lies over a call sign heard
        for (const CallCandidate &c : calls) {
            bool inside = false, over = false;
            for (const HeardSpan &span : heard) {
                if (c.start + callUnits * c.unit <= span.from || c.start >= span.to)
                    continue;
                // A call at a clearly other speed over a call sign heard, and
                // scoring nearly as high, is another reading of the same
                // audio, not one inside its transmission: a slow call fits a
                // fast call sign and the text after it nearly as well, and
                // may score higher.
                if (std::abs(c.unit / span.unit - 1) >= OtherSpeed &&
                    c.start < span.from + callUnits * span.unit &&
                    c.score >= RivalCallShare * span.score)
                    over = true;
                else
                    inside = true;
            }
            if (inside)
                continue;
            if (std::abs(c.unit / unit - 1) < 0.06) {
                group.push_back(c);
                overHeard = overHeard || over;
            } else {
                rest.push_back(c);
            }
        }
        calls = std::move(rest);
        if (group.empty())
            continue;
        ++speeds;
        std::sort(group.begin(), group.end(),
                  [](const CallCandidate &a, const CallCandidate &b) { return a.start < b.start; });
        // A speed whose calls were all found wanting counts as searched, so
        // that the calls searched next are those that would have been.
        // Beside a new call, one found wanting is searched once more (the
        // audio since may have lifted its level), then not: a path from it
        // may read on over the calls after it, which then are never placed
        // nor found wanting, and every search would start from it.
        const bool allWanting =
            std::all_of(group.begin(), group.end(),
                        [&](const CallCandidate &c) { return timesWanting(c) > 0; });
        std::erase_if(group, [&](const CallCandidate &c) { return timesWanting(c) > 1; });
        std::vector<std::pair<double, double>> spans;
        if (!allWanting) { // then a call never found wanting is left
            const auto heardThrough = [&](size_t band) -> const TrackSignal & {
                // The narrower track comes weighed for the sequence search.
                if (!following[band] && band < SlowBands.size())
                    following[band] = Narrowed(signal, band);
                if (!following[band]) {
                    following[band] = signal;
                    CapByEnvelope(*following[band], true);
                }
                return *following[band];
            };
            spans =
                DecodeCalls(heardThrough(SlowBands.size()), group, final, Refinements, overHeard);
            // Slower keying is searched again through the narrower low pass
            // of its band, for the parts that fell short: what the first
            // search reported stands. A tone drifting fast moves out of that
            // low pass within a unit; there the next wider one hears it.
            size_t band = BandOf(1.2 * BasebandRate / unit);
            while (band < SlowBands.size() &&
                   fastestDrift() * unit / BasebandRate > MostDriftInUnitHz)
                ++band;
            if (!spans.empty() && band < SlowBands.size())
                DecodeCalls(heardThrough(band), group, final, Refinements, overHeard,
                            Look::Narrower);
        }
        for (const auto &[from, to] : spans)
            heard.push_back({from, to, unit, score});
        if (!spans.empty())
            weakest = std::max(weakest, WeakCallShare * score);
        // No call heard at this speed: the next try is at a clearly other one.
        if (spans.empty()) {
            std::erase_if(calls, [unit](const CallCandidate &c) {
                return std::abs(c.unit / unit - 1) < OtherSpeed;
            });
        }
    }
    std::vector<std::pair<double, double>> stretches;
    for (const HeardSpan &span : heard)
        stretches.emplace_back(span.from, span.to);
    return stretches;
}

std::vector<std::pair<double, double>>
BeaconDecoder::State::SearchAcross(const TrackSignal &signal, const TrackSignal &other, bool final,
                                   const std::vector<std::pair<double, double>> &own)
{
    const double samples = double(signal.llrPrefix.size()) - 1;
    const double callUnits = CallTemplate().units;
    std::vector<std::pair<double, double>> heard;
    std::optional<TrackSignal> following;
    for (const HeardCall &call : heardCalls) {
        const double start = signal.SampleAt(call.seconds);
        const double unit = call.unitSeconds * BasebandRate;
        const double end = start + callUnits * unit;
        const auto over = [&](const auto &span) { return end > span.first && start < span.second; };
        if (start < 0 || end >= samples || std::ranges::any_of(own, over) ||
            std::ranges::any_of(heard, over))
            continue;
        if (!following) {
            following = signal;
            CapByEnvelope(*following, true);
        }
        std::vector<float> during;
        for (size_t f = signal.TrackFrameAt(start); f <= signal.TrackFrameAt(end); ++f)
            during.push_back(signal.frequency[f]);
        across = Across{&other, Percentile(during, 0.5)};
        const auto spans =
            DecodeCalls(*following, {CallCandidate{CallThreshold, start, unit, call.letterGap}},
                        final, Refinements);
        across.reset();
        heard.insert(heard.end(), spans.begin(), spans.end());
    }
    return heard;
}

TrackSignal BeaconDecoder::State::Follow(const std::vector<float> &levels,
                                         const std::vector<int> &track)
{
    const size_t frames = track.size();
    TrackSignal signal;
    // Frequency between bins from the peak's shape, then smoothed.
    std::vector<float> raw(frames);
    for (size_t f = 0; f < frames; ++f) {
        const int b = track[f];
        double offset = 0;
        if (b > 0 && b + 1 < Bins) {
            const double l = std::log(std::max(levels[f * Bins + size_t(b) - 1], 1e-6f));
            const double c = std::log(std::max(levels[f * Bins + size_t(b)], 1e-6f));
            const double r = std::log(std::max(levels[f * Bins + size_t(b) + 1], 1e-6f));
            const double curve = l - 2 * c + r;
            if (curve < 0)
                offset = std::clamp(0.5 * (l - r) / curve, -0.5, 0.5);
        }
        raw[f] = float((FirstBin + b + offset) * BinHz);
    }
    signal.frequency.resize(frames);
    for (size_t f = 0; f < frames; ++f) {
        double sum = 0;
        int count = 0;
        for (std::ptrdiff_t g = std::ptrdiff_t(f) - 3; g <= std::ptrdiff_t(f) + 3; ++g) {
            // Not across a hop to another station.
            if (g >= 0 && g < std::ptrdiff_t(frames) &&
                std::abs(track[size_t(g)] - track[f]) <= 2) {
                sum += raw[size_t(g)];
                ++count;
            }
        }
        signal.frequency[f] = float(sum / count);
    }

    // Noise beside the tone, in the units of the baseband's power.
    std::vector<float> localNoise(frames);
    std::vector<float> beside;
    for (size_t f = 0; f < frames; ++f) {
        beside.clear();
        for (int d = 4; d <= 20; ++d) {
            for (int b : {track[f] - d, track[f] + d}) {
                if (b >= 0 && b < Bins)
                    beside.push_back(spectra[f * Bins + size_t(b)]);
            }
        }
        localNoise[f] = float(beside.empty() ? spectrumNoise[f] : Median(beside));
    }
    double windowSquares = 0;
    for (float w : window)
        windowSquares += double(w) * w;
    const double toBaseband = noiseBandwidth / Rate / windowSquares / std::numbers::ln2;

    // Down to the baseband along the track, or as far as it keeps the tone
    // it had at the last search, as it was then. A baseband sample hears
    // the tone of its own spectrum and the next.
    const std::int64_t first = spectrumBase * Hop;
    signal.startSeconds = double(first) / Rate;
    signal.noiseBandwidth = noiseBandwidth;
    const size_t count =
        size_t(std::max<std::int64_t>(0, audioBase + std::int64_t(audio.size()) - first));
    const size_t basebandCount = count / Decimation;
    constexpr size_t PerSpectrum = Hop / Decimation;
    std::vector<Complex> &samples = signal.baseband;
    samples.resize(basebandCount);
    size_t kept = 0;
    const Baseband *keptFrom = nullptr;
    for (const Baseband &before : basebandsBefore) {
        const std::int64_t offset = spectrumBase - before.firstSpectrum;
        if (offset < 0 || offset >= std::ssize(before.frequency))
            continue;
        const size_t available = before.frequency.size() - size_t(offset);
        size_t same = 0;
        while (same < std::min(frames, available) &&
               before.frequency[size_t(offset) + same] == signal.frequency[same])
            ++same;
        const size_t keeps =
            std::min({same * PerSpectrum, before.samples.size() - size_t(offset) * PerSpectrum,
                      basebandCount});
        if (keeps > kept) {
            kept = keeps;
            keptFrom = &before;
        }
    }
    std::vector<float> phases(basebandCount);
    if (keptFrom) {
        const auto offset = std::ptrdiff_t((spectrumBase - keptFrom->firstSpectrum) * PerSpectrum);
        std::copy_n(keptFrom->samples.begin() + offset, kept, samples.begin());
        std::copy_n(keptFrom->phases.begin() + offset, kept, phases.begin());
    }
    MixDown(signal.frequency, kept, samples, phases);
    PowerOf(samples, signal.power);
    const size_t mine = basebands.size();
    basebands.push_back({spectrumBase, signal.frequency, samples, std::move(phases), {}, {}});

    // Noise: averaged over a second of spectra.
    std::vector<float> noiseSmooth(frames);
    for (size_t f = 0; f < frames; ++f) {
        double sum = 0;
        int n = 0;
        for (std::ptrdiff_t g = std::ptrdiff_t(f) - 15; g <= std::ptrdiff_t(f) + 15; ++g) {
            if (g >= 0 && g < std::ptrdiff_t(frames)) {
                sum += localNoise[size_t(g)];
                ++n;
            }
        }
        noiseSmooth[f] = float(sum / n * toBaseband);
    }
    signal.beside.resize(basebandCount);
    for (size_t j = 0; j < basebandCount; ++j) {
        const size_t f = std::min(frames - 1, TrackSignal::FrameAt(double(j)));
        signal.beside[j] = std::max(noiseSmooth[f], 1e-30f);
    }
    // A block whose window lies in the baseband kept from the search before,
    // from the same start, was weighed then over the same envelope.
    size_t weighed = 0;
    if (keptFrom && keptFrom->firstSpectrum == spectrumBase) {
        while (weighed < keptFrom->blockLevel.size() &&
               std::max(weighed * LevelBlock + LevelBlock + LevelReach, LevelWindow) <= kept)
            ++weighed;
    }
    // Weighed into the baseband kept for the next search.
    std::vector<float> &blockLevel = basebands[mine].blockLevel;
    std::vector<float> &blockLow = basebands[mine].blockLow;
    if (weighed > 0) {
        blockLevel.assign(keptFrom->blockLevel.begin(),
                          keptFrom->blockLevel.begin() + std::ptrdiff_t(weighed));
        blockLow.assign(keptFrom->blockLow.begin(),
                        keptFrom->blockLow.begin() + std::ptrdiff_t(weighed));
    }
    KeyedLevels(signal, blockLevel, blockLow, false);
    return signal;
}

TrackSignal BeaconDecoder::State::Narrowed(const TrackSignal &signal, size_t band) const
{
    TrackSignal narrow;
    narrow.startSeconds = signal.startSeconds;
    narrow.noiseBandwidth = bandNoiseBandwidth[band];
    narrow.frequency = signal.frequency;
    const std::vector<float> &taps = bandLowPass[band];
    const size_t count = signal.baseband.size();
    // The track trails a tone drifting fast by several hertz, which the
    // wider low pass hardly minds and the narrower one does: the tone is
    // tuned in first, to the turn of the baseband from one sample to the
    // next over a quarter second either side, weighed by its power.
    std::vector<std::complex<double>> turns(count + 1);
    for (size_t j = 1; j < count; ++j)
        turns[j + 1] =
            turns[j] + std::complex<double>(signal.baseband[j] * std::conj(signal.baseband[j - 1]));
    constexpr size_t TuneReach = BasebandRate / 4;
    constexpr double MostTurn = 2 * std::numbers::pi * MostTuneHz / BasebandRate;
    std::vector<Complex> tuned(count);
    double phase = 0;
    for (size_t j = 0; j < count; ++j) {
        const size_t from = j > TuneReach ? j - TuneReach : 0;
        const size_t to = std::min(count, j + TuneReach + 1);
        const std::complex<double> turn = turns[to] - turns[from];
        phase += std::abs(turn) > 0 ? std::clamp(std::arg(turn), -MostTurn, MostTurn) : 0.0;
        tuned[j] = signal.baseband[j] * Complex(std::polar(1.0, -phase));
    }
    // Zero-phase: the output half the filter's length on stands for each
    // sample, the audio before the first and after the last taken as silent.
    const size_t half = taps.size() / 2;
    tuned.resize(count + half);
    std::vector<float> h = taps; // the filter takes its taps as writable
    firfilt_crcf filter = firfilt_crcf_create(h.data(), unsigned(h.size()));
    firfilt_crcf_execute_block(filter, tuned.data(), unsigned(tuned.size()), tuned.data());
    firfilt_crcf_destroy(filter);
    narrow.baseband.assign(tuned.begin() + std::ptrdiff_t(half), tuned.end());
    PowerOf(narrow.baseband, narrow.power);
    // The noise through the narrower low pass: its share of the noise
    // through the wider one, where the noise is white. Off the tone the
    // track follows the noise's own peaks, which lie near the middle of
    // the baseband: there the narrower low pass keeps more than its share,
    // and the noise is taken from the key-up samples of both, a second
    // either side.
    const double share = narrow.noiseBandwidth / signal.noiseBandwidth;
    std::vector<double> keyUpWide(count + 1, 0.0), keyUpNarrow(count + 1, 0.0);
    for (size_t j = 0; j < count; ++j) {
        const bool keyUp = signal.power[j] < KeyUpOverNoise * signal.noise[j] &&
                           narrow.power[j] < KeyUpOverNoise * share * signal.beside[j];
        keyUpWide[j + 1] = keyUpWide[j] + (keyUp ? signal.power[j] : 0.0);
        keyUpNarrow[j + 1] = keyUpNarrow[j] + (keyUp ? narrow.power[j] : 0.0);
    }
    narrow.beside.resize(count);
    constexpr size_t Reach = BasebandRate;
    for (size_t j = 0; j < count; ++j) {
        const size_t from = j > Reach ? j - Reach : 0, to = std::min(count, j + Reach);
        const double wide = keyUpWide[to] - keyUpWide[from];
        const double kept = wide > 0 ? (keyUpNarrow[to] - keyUpNarrow[from]) / wide : share;
        narrow.beside[j] = float(signal.beside[j] * std::clamp(kept, share, 1.0));
    }
    std::vector<float> blockLevel, blockLow;
    // Only the sequence search weighs it.
    KeyedLevels(narrow, blockLevel, blockLow, true);
    return narrow;
}

void BeaconDecoder::State::KeyedLevels(TrackSignal &signal, std::vector<float> &blockLevel,
                                       std::vector<float> &blockLow, bool atSpeed) const
{
    const std::vector<float> &power = signal.power;
    const size_t basebandCount = power.size();
    // Keyed level: a high share of the envelope over two seconds, so that it
    // follows a fade but not the keying.
    std::vector<float> smooth(basebandCount);
    double running = 0;
    for (size_t j = 0; j < basebandCount; ++j) {
        running += power[j];
        if (j >= SmoothLength)
            running -= power[j - SmoothLength];
        smooth[j] = float(running / SmoothLength);
    }
    std::vector<float> around;
    for (size_t start = blockLevel.size() * LevelBlock; start < basebandCount;
         start += LevelBlock) {
        // As wide at the ends as elsewhere: at the newest audio, a window
        // cut short would hold mostly what has not been keyed yet.
        const size_t to =
            std::min(basebandCount, std::max(start + LevelBlock + LevelReach, LevelWindow));
        const size_t from = to > LevelWindow ? to - LevelWindow : 0;
        around.assign(smooth.begin() + std::ptrdiff_t(from), smooth.begin() + std::ptrdiff_t(to));
        const auto rank = [&](double share) {
            return around.begin() + std::ptrdiff_t(double(around.size() - 1) * share);
        };
        const auto high = rank(0.75), low = rank(0.2);
        std::nth_element(around.begin(), high, around.end());
        // All that ranks under the high share lies before it.
        std::nth_element(around.begin(), low, high);
        blockLevel.push_back(*high);
        blockLow.push_back(*low);
    }
    signal.noise.resize(basebandCount);
    signal.around.resize(basebandCount);
    for (size_t j = 0; j < basebandCount; ++j) {
        const double at = double(j) / LevelBlock - 0.5;
        const size_t b = size_t(std::clamp(at, 0.0, double(blockLevel.size() - 1)));
        const size_t c = std::min(b + 1, blockLevel.size() - 1);
        const double fraction = std::clamp(at - double(b), 0.0, 1.0);
        const double level = blockLevel[b] * (1 - fraction) + blockLevel[c] * fraction;
        const double low = blockLow[b] * (1 - fraction) + blockLow[c] * fraction;
        // A steady carrier fills the key-up times too: its level is no key-down.
        signal.noise[j] = float(std::max<double>(signal.beside[j], low));
        signal.around[j] = float(std::max(level - signal.noise[j], 0.3 * signal.noise[j]));
    }
    signal.envelope = std::move(smooth);
    CapByEnvelope(signal, atSpeed);
}

void BeaconDecoder::State::CapByEnvelope(TrackSignal &signal, bool atSpeed) const
{
    // Through a fade the level over two seconds stands over the marks in a
    // null by up to 20 dB, and against it a mark there fits worse than
    // key-up does. No sample's level is above the strongest envelope within
    // NullReachSeconds: that reach spans a letter gap even at 10 WPM, so a
    // steadily keyed tone keeps its level. The level taken from the marks
    // heard keeps under it too: between marks heard either side of a null,
    // it would stand as high as theirs.
    const size_t count = signal.power.size();
    const std::vector<float> nearby =
        SlidingMax(signal.envelope, size_t(NullReachSeconds * BasebandRate), SmoothLag);
    // A satellite tumbling once a second or two fades faster than that
    // reach follows. For the sequence search, and where the tone stands
    // clear of the noise, the envelope counts for less the further it lies.
    std::vector<float> falling;
    if (atSpeed)
        falling = FallingMax(signal.envelope,
                             std::pow(10.0, -NullFallDbPerSecond / 10 / BasebandRate), SmoothLag);
    const double clear = std::pow(10.0, NullFallSnrDb / 10) * 2500 / signal.noiseBandwidth;
    signal.signal.resize(count);
    signal.ceiling.resize(count);
    for (size_t j = 0; j < count; ++j) {
        const double noise = signal.noise[j];
        const double level = signal.around[j];
        const double near =
            !falling.empty() && level > clear * noise ? std::min(nearby[j], falling[j]) : nearby[j];
        const double lowest = std::max(NullFloorOverNoise * noise, NullDepth * level);
        signal.ceiling[j] = float(std::max(near - noise, lowest));
        signal.signal[j] =
            level > lowest ? float(std::clamp(near - noise, lowest, level)) : float(level);
    }
    Likelihoods(signal);
}

void BeaconDecoder::State::MixDown(const std::vector<float> &frequency, size_t from,
                                   std::vector<Complex> &samples, std::vector<float> &phases)
{
    // The two stages hold this many baseband samples of the past: they
    // start that far back, so that the first sample kept is whole.
    constexpr size_t Memory = (FilterLength + Decimation - 1) / Decimation + 1;
    if (from >= samples.size())
        return;
    const size_t frames = frequency.size();
    const std::int64_t first = spectrumBase * Hop;
    nco_crcf nco = nco_crcf_create(LIQUID_NCO);
    firdecim_crcf firstStage =
        firdecim_crcf_create(FirstDecimation, firstLowPass.data(), FirstLength);
    firdecim_crcf secondStage =
        firdecim_crcf_create(SecondDecimation, lowPass.data(), SecondLength);
    std::array<Complex, Decimation> block;
    std::array<Complex, SecondDecimation> between;
    const size_t start = from > Memory ? from - Memory : 0;
    if (start < from)
        nco_crcf_set_phase(nco, phases[start]);
    for (size_t j = start; j < samples.size(); ++j) {
        // The tone moves under half a hertz in a block: one frequency for all of it.
        const double at = (double(j * Decimation) + Decimation / 2.0 - FftSize / 2.0) / Hop;
        const size_t f = size_t(std::clamp(at, 0.0, double(frames - 1)));
        const size_t g = std::min(f + 1, frames - 1);
        const double fraction = std::clamp(at - double(f), 0.0, 1.0);
        const double hz = frequency[f] * (1 - fraction) + frequency[g] * fraction;
        nco_crcf_set_frequency(nco, float(2 * std::numbers::pi * hz / Rate));
        if (j >= from)
            phases[j] = nco_crcf_get_phase(nco);
        const float *input = audio.data() + (first - audioBase) + std::ptrdiff_t(j * Decimation);
        for (size_t i = 0; i < Decimation; ++i)
            block[i] = Complex(input[i], 0);
        nco_crcf_mix_block_down(nco, block.data(), block.data(), Decimation);
        firdecim_crcf_execute_block(firstStage, block.data(), SecondDecimation, between.data());
        Complex out;
        firdecim_crcf_execute(secondStage, between.data(), &out);
        if (j >= from)
            samples[j] = out;
    }
    firdecim_crcf_destroy(secondStage);
    firdecim_crcf_destroy(firstStage);
    nco_crcf_destroy(nco);
}

// Log-likelihood of keyed (a carrier in Gaussian noise) against not keyed,
// per independent sample. The keyed level is capped so that no single sample
// outweighs a character. Through a fade (`faded`) a mark may be keyed
// fainter than the level found, with the odds FadedMarkShare.
void BeaconDecoder::State::Likelihoods(TrackSignal &signal, bool faded) const
{
    const size_t count = signal.power.size();
    const double independent = signal.noiseBandwidth / BasebandRate;
    const double keyed = std::log1p(-FadedMarkShare), fainter = std::log(FadedMarkShare);
    signal.llrPrefix.resize(count + 1);
    signal.llrPrefix[0] = 0;
    for (size_t j = 0; j < count; ++j) {
        const double n = signal.noise[j];
        const double s = signal.signal[j];
        const double power = signal.power[j];
        const double cap = std::min(s / n, 12.0);
        double llr = std::clamp(-s / n + LogBesselI0(2 * std::sqrt(power * s) / n), -cap, cap);
        if (faded) {
            const double low = FadedMarkDepth * s;
            const double a = keyed + llr;
            const double b = fainter - low / n + LogBesselI0(2 * std::sqrt(power * low) / n);
            llr = std::clamp(std::max(a, b) + std::log1p(std::exp(-std::abs(a - b))), -cap, cap);
        }
        signal.llrPrefix[j + 1] = signal.llrPrefix[j] + independent * llr;
    }
}

// Each sample's keyed level from the marks heard, where `mask` marks them;
// and whether the marks spread as through a fade, so that the level found
// from the marks in its nulls is worth taking again.
std::pair<TrackSignal, bool>
BeaconDecoder::State::LevelFromMarks(const TrackSignal &signal,
                                     const std::vector<std::uint8_t> &mask) const
{
    const size_t count = signal.power.size();
    // Each sample's level: the marks' power above the noise, weighed
    // down by e^(-distance / reach) on both sides, so that it follows a
    // fade and bridges the gaps between marks; none far from any mark.
    const auto levelsReaching = [&](double reach) {
        const double decay = std::exp(-1.0 / (reach * BasebandRate));
        std::vector<double> weighed(count), weights(count), levels(count, -1.0);
        double sum = 0, weight = 0;
        for (size_t j = 0; j < count; ++j) {
            sum = sum * decay + (mask[j] ? signal.power[j] - signal.noise[j] : 0.0);
            weight = weight * decay + mask[j];
            weighed[j] = sum;
            weights[j] = weight;
        }
        sum = weight = 0;
        for (size_t j = count; j-- > 0;) {
            const double marks = weights[j] + weight;
            if (marks >= 0.05)
                levels[j] = (weighed[j] + sum) / marks;
            sum = (sum + (mask[j] ? signal.power[j] - signal.noise[j] : 0.0)) * decay;
            weight = (weight + mask[j]) * decay;
        }
        return levels;
    };
    std::vector<double> levels = levelsReaching(LevelTau);
    // The levels at the marks, over the noise or as they are.
    const auto atMarks = [&](bool overNoise) {
        std::vector<float> values;
        for (size_t j = 0; j < count; ++j) {
            if (mask[j] && levels[j] >= 0)
                values.push_back(float(overNoise ? levels[j] / signal.noise[j] : levels[j]));
        }
        return values;
    };
    const auto spreads = [](const std::vector<float> &values) {
        return !values.empty() && Percentile(values, 0.9) >
                                      Percentile(values, 0.1) * std::pow(10.0, FadingSpreadDb / 10);
    };
    const std::vector<float> marksOverNoise = atMarks(true);
    const double median = marksOverNoise.empty() ? 0 : signal.SnrDb(Median(marksOverNoise));
    const bool clear = !marksOverNoise.empty() && median > ShortReachSnrDb;
    // Through a fade, marks found in its nulls with this level move the
    // level there again: that is worth another search.
    const bool fading = clear && spreads(marksOverNoise);
    if (clear) {
        // Where no mark is near enough for the short reach, the long one holds.
        const std::vector<double> near = levelsReaching(ShortLevelTau);
        for (size_t j = 0; j < count; ++j) {
            if (near[j] >= 0)
                levels[j] = near[j];
        }
    }
    // The noise found beside heavily keyed marks varies with them; the
    // marks' own level, as it follows a fade, spreads only through one.
    const bool faded = fading && median < FadedClearSnrDb && spreads(atMarks(false));
    TrackSignal refined = signal;
    for (size_t j = 0; j < count; ++j) {
        if (levels[j] >= 0)
            refined.signal[j] = float(
                std::max(std::min<double>(levels[j], signal.ceiling[j]), 0.3 * signal.noise[j]));
    }
    Likelihoods(refined, faded);
    return {std::move(refined), fading};
}

std::vector<std::pair<double, double>> BeaconDecoder::State::DecodeCalls(
    const TrackSignal &signal, const std::vector<CallCandidate> &calls, bool final, int refinements,
    bool overCallHeard, Look look, const std::vector<std::uint8_t> &marksBefore, int weight)
{
    SearchClock clock(signal.llrPrefix, calls);
    if (clock.steps < 100)
        return {};
    std::optional<HeardPath> path =
        SearchSequence(clock, grammar, shapes[size_t(std::max(weight, 0))], calls, final);
    if (!path)
        return {};
    // The first search chooses the weight the call sign fits clearly best.
    if (weight < 0) {
        weight = 0;
        double best = BestCall(clock, shapes[0], *path).fit + HeavierMargin;
        for (size_t w = 1; w < shapes.size(); ++w) {
            const double fit = BestCall(clock, shapes[w], *path).fit;
            if (fit > best) {
                best = fit;
                weight = int(w);
            }
        }
        if (weight > 0) {
            path = SearchSequence(clock, grammar, shapes[size_t(weight)], calls, final);
            if (!path)
                return {};
        }
    }
    const Shapes &keyed = shapes[size_t(weight)];
    // Call signs heard with their letters clearly farther apart than three
    // units are fitted again for their spacing. The spacing holds where the
    // call sign fits better on its clock, with most of its characters at
    // the speed of the clock, and more of them than before.
    std::vector<CallCandidate> fitted;
    const bool spaced =
        std::ranges::any_of(calls, [](const CallCandidate &c) { return c.letterGap != 3; });
    if (marksBefore.empty() && !spaced && LaidCallLetterGap(*path) >= LongCallLetterGap) {
        for (const CallCandidate &call : calls)
            fitted.push_back(FitSpacing(signal.llrPrefix, call));
        std::optional<SearchClock> fittedClock;
        std::optional<HeardPath> fittedPath;
        if (std::ranges::any_of(fitted, [](const CallCandidate &c) { return c.letterGap != 3; })) {
            fittedClock.emplace(signal.llrPrefix, fitted);
            if (fittedClock->steps >= 100)
                fittedPath = SearchSequence(*fittedClock, grammar, keyed, fitted, final);
        }
        const CallOnPath before = BestCall(clock, keyed, *path);
        const CallOnPath after =
            fittedPath ? BestCall(*fittedClock, keyed, *fittedPath) : CallOnPath{};
        if (after.fit > before.fit && after.unstretched > before.unstretched &&
            after.unstretched >= MostCallLetters) {
            clock = std::move(*fittedClock);
            path = std::move(fittedPath);
        } else {
            fitted.clear();
        }
    }
    const std::vector<CallCandidate> &searched = fitted.empty() ? calls : fitted;
    // Once the marks are known, their level follows a fade closely; then
    // search again, unless the marks are those the level came from.
    if (refinements > 0) {
        const size_t count = signal.power.size();
        std::vector<std::uint8_t> mask(count, 0);
        for (const HeardChar &h : path->heard) {
            for (const auto &[a, b] : keyed[size_t(h.c)][size_t(h.stretch)].marks) {
                const auto first =
                    size_t(std::clamp(clock.Position(h.start + a), 0.0, double(count)));
                const auto last =
                    size_t(std::clamp(clock.Position(h.start + b), 0.0, double(count)));
                for (size_t j = first; j < last; ++j)
                    mask[j] = 1;
            }
        }
        if (mask != marksBefore) {
            const auto [refined, fading] = LevelFromMarks(signal, mask);
            return DecodeCalls(refined, searched, final, fading ? refinements - 1 : 0,
                               overCallHeard, look, mask, weight);
        }
    }
    const Reading reading(clock, signal, std::move(*path), final, grammar, sendableAt, keyed,
                          smoothedLevels);
    return ReportParts(reading, clock, signal, overCallHeard, look);
}

bool BeaconDecoder::State::TradedStations(const TrackSignal &signal, double at) const
{
    if (!across)
        return true;
    const double station = across->station;
    const TrackSignal &other = *across->other;
    const double otherNow = other.FrequencyAt(other.SampleAt(signal.SecondsAt(at)));
    // The tone went on beyond where the second track keeps away from the
    // first, and the other track took the station within a bin or two.
    constexpr double GoneOnHz = KeptApartBins * BinHz;
    constexpr double TakenHz = 2.5 * BinHz;
    return std::abs(signal.FrequencyAt(at) - station) >= GoneOnHz &&
           std::abs(otherNow - station) <= TakenHz;
}

// Reports the parts of a reading that pass, behind a call sign heard, and
// returns the stretches of baseband samples the transmissions heard cover.
std::vector<std::pair<double, double>>
BeaconDecoder::State::ReportParts(const Reading &reading, const SearchClock &clock,
                                  const TrackSignal &signal, bool overCallHeard, Look look)
{
    const bool again = look == Look::Narrower;
    std::vector<std::pair<double, double>> spans;
    const std::vector<HeardChar> &heard = reading.Heard();
    const std::vector<HeardPart> &parts = reading.Parts();
    const double unitSeconds = clock.unit / BasebandRate;
    Transmission *transmission = nullptr;
    double callTime = 0;
    CallHeard lastCall; // the call sign heard last, as heard
    bool callHeard = false;
    const HeardPart *call = nullptr; // the call sign heard, while not yet reported
    bool spanEnded = false;          // its stretch ended at a part far behind
    // A part behind a call sign heard, with every character ahead of its rivals.
    const auto heardBehindCall = [&](const HeardPart &part) {
        return callHeard && part.part != 0 && part.margin > 0;
    };
    // Key-up between its marks, ending clean and its gaps steady, as the
    // beacon keys: another station's letters fill the gaps of a text that
    // is not theirs.
    const auto keyedAsBeacon = [&](const HeardPart &part) {
        return reading.KeyUpBetween(part.first, part.count) &&
               reading.EndsClean(part.first, part.count) && reading.GapsSteady(part);
    };
    // A part's record, in the transmission of that line.
    const auto record = [&](const HeardPart &part, double margin, int line) {
        const size_t from = size_t(std::clamp(clock.Position(part.start), 0.0, clock.samples - 1));
        // The tone where the part begins. A track may hop onto the beacon
        // during the first character, having followed another signal until
        // then: the tone is where it landed.
        size_t toneFrame = signal.TrackFrameAt(double(from));
        const size_t firstEnds = signal.TrackFrameAt(clock.Position(heard[part.first].end));
        for (size_t f = toneFrame + 1; f <= firstEnds; ++f) {
            if (std::abs(signal.frequency[f] - signal.frequency[f - 1]) > 2 * BinHz)
                toneFrame = f;
        }
        const double ratio = reading.OverNoise(part);
        DecodedPart decoded;
        decoded.part = part.part;
        decoded.text = QString::fromLatin1(part.text.data(), qsizetype(part.text.size()));
        decoded.timeSeconds = signal.SecondsAt(clock.Position(part.start));
        decoded.frequencyHz = signal.frequency[toneFrame];
        decoded.speedWpm = 1.2 / unitSeconds;
        decoded.snrDb = signal.SnrDb(ratio);
        decoded.confidence = Confidence(margin);
        decoded.transmission = line;
        return decoded;
    };
    // The same, reported in the transmission under way.
    const auto report = [&](const HeardPart &part, double margin) {
        pendingParts.push_back(record(part, margin, transmission->line));
    };
    // When the audio reaches this baseband sample.
    const auto heardBy = [&](double j) { return signal.startSeconds + j * Decimation / Rate; };
    for (const HeardPart &part : parts) {
        const double partEnd = clock.Position(part.end);
        // A second look reports what settled, and plans nothing.
        if (again && !reading.Settles(part.end))
            break;
        if (!reading.Settles(part.end)) {
            // Might yet grow or change. Behind a call sign heard, a part
            // still coming keeps its transmission open, though the part
            // before it was not reported: at 12 WPM two long parts take
            // 20 seconds. It counts as heard on this track too, so that the
            // word ends watched are its own, not those of a call sign that
            // another station's track heard since the last part reported.
            if (heardBehindCall(part)) {
                if (transmission)
                    transmission->heardTo =
                        std::max(transmission->heardTo, signal.SecondsAt(partEnd));
                if (!spans.empty() && !spanEnded)
                    spans.back().second = std::max(spans.back().second, partEnd);
            }
            // The watch plans its searches from the marks it sees, and may
            // miss the faint last ones of a part. A part heard whole, or one
            // character short of it with a character cut off by the audio,
            // is searched for again as soon as it may be reported: behind a
            // call sign heard, even where a character cut off by the audio
            // still rivals its last one, unless a character falls far behind
            // its rival, as where another station's letters read as a part.
            if (!callHeard || part.part == 0 || part.margin <= -ReadingMargin ||
                &part != &parts.back())
                break;
            if (!reading.CutShort() && reading.Whole(part))
                PlanSearch(heardBy(partEnd + SettleSpan(clock.unit, BasebandRate)));
            else if (reading.CutShort() && (reading.Whole(part) || reading.OneShort(part)))
                PlanSearch(heardBy(clock.samples + SettleSpan(clock.unit, BasebandRate)));
            break;
        }
        // A part one character short, where the audio ends before that
        // character could have begun and ended: at 30 WPM a faint last field
        // of one letter is still coming when the search before it ends, and
        // the watch, which may see its first marks and not its last, then
        // searches too early again.
        if (&part == &parts.back() && heardBehindCall(part) && !reading.Whole(part) &&
            reading.OneShort(part) && clock.samples - partEnd < ShortWaitUnits * clock.unit)
            PlanSearch(heardBy(clock.samples + SettleSpan(clock.unit, BasebandRate)));
        const double time = signal.SecondsAt(clock.Position(part.start));
        // A second look hears parts only behind a call sign the first heard
        // and a transmission open there.
        if (again && part.part == 0) {
            callTime = time;
            transmission = nullptr;
            for (Transmission &t : transmissions) {
                if (!t.closed && std::abs(t.callTime - callTime) < 2)
                    transmission = &t;
            }
            callHeard = transmission != nullptr;
            call = nullptr;
            continue;
        }
        if (part.part == 0) {
            // Parts count only behind a call sign that was heard: most of its
            // characters beat their rivals.
            // A path may stop inside the call sign when the audio does.
            // Behind a call sign heard on the other track, this one may lie
            // on another station: its letters need not read as the call.
            // Over a call sign heard at another speed, every letter must beat
            // its rivals, keyed as the beacon keys: another station's letters
            // read as call signs at many speeds.
            callHeard = part.count == CallSignLetters().size() &&
                        (across || (part.clear >= int(CallSignLetters().size()) - 2 &&
                                    reading.CallFits(part.first))) &&
                        (!overCallHeard ||
                         (part.clear == int(CallSignLetters().size()) && keyedAsBeacon(part)));
            callTime = time;
            // A transmission is keyed at one speed: of two call signs heard
            // at once, one taking longer or shorter to send than the other,
            // the weaker is another station's letters.
            const double letterGap = double(clock.gaps.letter) / StepsPerUnit;
            const CallHeard heardAs{CallTemplate(letterGap).units * unitSeconds, part.clear,
                                    part.margin};
            transmission = nullptr;
            Transmission *rival = nullptr;
            for (Transmission &t : transmissions) {
                if (std::abs(t.callTime - callTime) >= 2)
                    continue;
                if (std::max(heardAs.seconds, t.call.seconds) <=
                    (1 + CallLengthTolerance) * std::min(heardAs.seconds, t.call.seconds))
                    transmission = &t;
                else
                    rival = &t;
            }
            if (callHeard && !transmission && rival) {
                if (std::pair(heardAs.clear, heardAs.margin) <=
                    std::pair(rival->call.clear, rival->call.margin))
                    callHeard = false;
                else if (!rival->closed)
                    Supersede(*rival);
            }
            lastCall = heardAs;
            call = callHeard ? &part : nullptr;
            if (callHeard) {
                if (!across)
                    heardCalls.push_back({time, unitSeconds, letterGap});
                spans.push_back({clock.Position(part.start), partEnd});
                spanEnded = false;
                heardUnitSeconds = unitSeconds;
            } else if (part.count == CallSignLetters().size()) {
                rejectedCalls.push_back(
                    {time, unitSeconds, signal.FrequencyAt(clock.Position(part.start))});
            }
        }
        if (!callHeard || (part.part != 0 && !TradedStations(signal, clock.Position(part.start))))
            continue;
        // The transmission heard ends before a part that falls far behind
        // its rivals: there the track has gone on to another station's
        // letters, or the noise, and a call sign heard on the other track
        // from then on is the beacon's next transmission.
        spanEnded = spanEnded || (part.part != 0 && part.margin <= -ReadingMargin);
        if (!spans.empty() && !spanEnded)
            spans.back().second = std::max(spans.back().second, partEnd);
        const QString text = QString::fromLatin1(part.text.data(), qsizetype(part.text.size()));
        const QString digits = part.part > 0 ? NormaliseCutNumbers(text) : QString();
        const bool fits =
            keyedAsBeacon(part) && (part.part == 0 || HasShape(2 * part.part - 1, digits));
        // Reported by an earlier search, or in a transmission over: what
        // this search makes of it changes nothing.
        const bool reportedOrOver =
            transmission &&
            (transmission->closed || std::ranges::any_of(transmission->parts, [&](const auto &p) {
                 return p.first == part.part && std::abs(p.second - time) < 3 * unitSeconds;
             }));
        // Parts reported are final. A reading that lays a part over one
        // reported, by more than a unit, reads those marks otherwise: live,
        // a later search may cut the last character short and read another
        // station's letters on from there.
        const Line *heardLine = transmission ? LineOf(*transmission) : nullptr;
        if (!reportedOrOver && heardLine &&
            heardLine->ReportedOver(time, signal.SecondsAt(partEnd), unitSeconds))
            continue;
        // A steady part is weighed with its marks free to be a little off
        // their length. Through a fade or beside another station, faint
        // marks leave a rival so free as much room as the character itself:
        // there the marks keep their lengths, and the margin is wider.
        const Weighing kind = reading.Weigh(part.first, part.count);
        const bool steady = kind == Weighing::Steady;
        // Through a fade or beside another station a second look found
        // parts, but many of them wrong.
        if (again && !steady)
            continue;
        // A second look is a second chance for the noise too: its parts
        // beat their rivals by more.
        const double needed = (kind == Weighing::Fade     ? FadingMarginThreshold
                               : kind == Weighing::Beside ? BesideMarginThreshold
                               : part.part == 0           ? CallMarginThreshold
                                                          : PartMarginThreshold) +
                              (again ? SecondLookMargin : 0);
        // Through a fade, one more character in the part's last field is a
        // rival too. Out of fades the tone after a faint part is as faint, a
        // second character there fits nearly as well as silence, and such a
        // rival would hold back one-character fields that were sent so.
        const double endMargin = kind == Weighing::Fade && part.part != 0
                                     ? reading.EndMargin(part)
                                     : std::numeric_limits<double>::infinity();
        const double margin = kind == Weighing::Fade ? std::min(part.margin, endMargin)
                              : !steady              ? part.weighedMargin
                              : fits && !reportedOrOver
                                  ? reading.JitteredMargin(part.first, part.count)
                                  : part.margin;
        // Through a fade, a part clear of the noise also passes where it
        // beats the rivals the beacon may send there: by a wider margin, or
        // where its keyed level stands clear, by a steady part's.
        const double weighedThrough = std::min(part.weighedMargin, endMargin);
        const double keyedDb = signal.SnrDb(reading.OverNoise(part));
        const bool weighedPasses =
            kind == Weighing::Fade && part.part != 0 && keyedDb >= FadingWeighedSnrDb &&
            weighedThrough >=
                (keyedDb >= ClearFadeSnrDb ? PartMarginThreshold : FadingWeighedMarginThreshold);
        const bool surely = margin >= needed || weighedPasses;
        // The margin it was heard by, that its confidence says: the one it
        // passed with.
        const double heardMargin = margin < needed && weighedPasses ? weighedThrough : margin;
        // Short of its margin, a part read alike elsewhere still passes.
        const double seconds = signal.SecondsAt(partEnd);
        const bool echoing = !again && fits && part.part > 0 && part.count > 1 &&
                             margin > FaintEchoMargin && 2 * part.clear > int(part.count);
        // Heard alike, the two readings together must beat their rivals.
        const Echo *echo = echoing && !surely && !reportedOrOver
                               ? EchoOf(part.part, digits, time, seconds, true, -margin)
                               : nullptr;
        if (!echo && echoing && margin > EchoMarginThreshold && !surely && !reportedOrOver)
            echo = EchoOf(part.part, digits, time, seconds, false, EchoMarginThreshold);
        const double agreed = echo ? margin + echo->margin : heardMargin;
        if (echoing && !surely && !echo && !reportedOrOver) {
            const int line = transmission ? transmission->line : transcript.For(callTime).id;
            Remember(
                {record(part, margin, line),
                 call && !transmission ? std::optional(record(*call, margin, line)) : std::nullopt,
                 lastCall, callTime, seconds, digits, margin, false});
        }
        if (!fits || !(surely || echo)) {
            // Its reading goes into the text where most of its characters
            // beat their rivals, and none falls far behind. A part's letter
            // alone says nothing, and noise after a transmission reads as one.
            if (!again && part.part > 0 && part.count > 1 && part.margin > -ReadingMargin &&
                2 * part.clear > int(part.count))
                transcript.Hear(transcript.For(callTime),
                                {time, signal.SecondsAt(partEnd), text, false});
            continue;
        }
        if (!transmission) {
            // Transmissions follow one another: a new call sign ends those before.
            for (Transmission &earlier : transmissions) {
                if (!earlier.closed && earlier.callTime < callTime)
                    Close(earlier);
            }
            transmissions.push_back(
                {transcript.For(callTime).id, callTime, lastCall, time, {}, false});
            transmission = &transmissions.back();
            // Its parts count only behind a call sign heard, so a part
            // that passes vouches for the call sign before it, which through
            // a fade or beside another station may itself fall short.
            if (part.part != 0) {
                transmission->parts.push_back({0, callTime});
                if (call)
                    report(*call, agreed);
            }
        }
        if (reportedOrOver)
            continue;
        Enter(*transmission, part.part, time, seconds, text);
        report(part, agreed);
        if (part.part == 0)
            continue;
        // Readings of the same values kept short of their margin pass now.
        const DecodedPart reported = pendingParts.back();
        while (Echo *kept = EchoOf(part.part, digits, time, seconds, false, -agreed))
            ReportEcho(*kept, agreed + kept->margin);
        transmission =
            &*std::ranges::find(transmissions, reported.transmission, &Transmission::line);
        if (echoing)
            Remember({reported, std::nullopt, lastCall, callTime, seconds, digits, agreed, true});
    }
    return spans;
}

BeaconDecoder::State::Echo *BeaconDecoder::State::EchoOf(int part, const QString &digits,
                                                         double from, double to, bool reported,
                                                         double above)
{
    const auto echo = std::ranges::find_if(echoes, [&](const Echo &e) {
        return e.reported == reported && e.record.part == part && e.digits == digits &&
               e.margin > above && !e.Over(from, to);
    });
    return echo != echoes.end() ? &*echo : nullptr;
}

void BeaconDecoder::State::Remember(Echo echo)
{
    std::erase_if(echoes, [&](const Echo &e) {
        return !e.reported && e.record.part == echo.record.part &&
               e.Over(echo.record.timeSeconds, echo.end);
    });
    echoes.push_back(std::move(echo));
}

Line *BeaconDecoder::State::Enter(Transmission &transmission, int part, double start, double end,
                                  const QString &text)
{
    transmission.parts.push_back({part, start});
    transmission.lastEnd = std::max(transmission.lastEnd, end);
    Line *line = LineOf(transmission);
    if (line) {
        line->reported = true;
        if (part > 0)
            transcript.Hear(*line, {start, end, text, true});
    }
    return line;
}

void BeaconDecoder::State::ReportEcho(Echo &echo, double margin)
{
    echo.reported = true;
    echo.record.confidence = Confidence(margin);
    const int line = echo.record.transmission;
    auto transmission = std::ranges::find(transmissions, line, &Transmission::line);
    if (transmission == transmissions.end()) {
        transmissions.push_back({line, echo.callTime, echo.call, echo.end, {{0, echo.callTime}}});
        transmission = std::prev(transmissions.end());
        if (echo.callRecord) {
            echo.callRecord->confidence = echo.record.confidence;
            pendingParts.push_back(*echo.callRecord);
        }
    }
    const Line *heardLine =
        Enter(*transmission, echo.record.part, echo.record.timeSeconds, echo.end, echo.record.text);
    pendingParts.push_back(echo.record);
    // A transmission the beacon has gone on from is over.
    if (!transmission->closed && (!heardLine || heardLine->closed ||
                                  std::ranges::any_of(transmissions, [&](const Transmission &t) {
                                      return t.callTime > transmission->callTime + 2;
                                  })))
        Close(*transmission);
}

void BeaconDecoder::State::Close(Transmission &transmission)
{
    transmission.closed = true;
    if (Line *line = LineOf(transmission); line && !line->closed)
        transcript.Close(*line);
}

void BeaconDecoder::State::Supersede(Transmission &transmission)
{
    Line *line = LineOf(transmission);
    std::erase_if(pendingParts, [&](const DecodedPart &part) {
        if (part.transmission != transmission.line)
            return false;
        if (line) {
            // A part reported stands in its line from the time it was given.
            for (Line::Heard &heard : line->heard) {
                if (heard.reported && heard.start == part.timeSeconds)
                    heard.reported = false;
            }
        }
        return true;
    });
    std::erase_if(echoes,
                  [&](const Echo &echo) { return echo.record.transmission == transmission.line; });
    // Its line closes as the lines around it do: once the beacon's line has
    // a part reported, one with none is another station's letters.
    transmission.closed = true;
    transmission.superseded = true;
    if (line)
        line->reported = std::ranges::any_of(line->heard, &Line::Heard::reported);
}

BeaconDecoder::BeaconDecoder(double sampleRate, BeaconDecoderOptions options)
    : m_state(std::make_unique<State>(sampleRate, options))
{}

BeaconDecoder::~BeaconDecoder() = default;

void BeaconDecoder::Feed(std::span<const float> samples)
{
    ClearUpperVectorState();
    State &s = *m_state;
    s.consumed += std::int64_t(samples.size());
    constexpr size_t Chunk = 4096;
    std::array<float, Chunk> clean;
    for (size_t offset = 0; offset < samples.size(); offset += Chunk) {
        const size_t count = std::min(Chunk, samples.size() - offset);
        for (size_t i = 0; i < count; ++i) {
            const float x = samples[offset + i];
            clean[i] = std::isfinite(x) ? std::clamp(x, -4.0f, 4.0f) : 0.0f;
        }
        s.Append(s.input.Convert(std::span<float>(clean.data(), count)));
    }
}

void BeaconDecoder::Finish()
{
    ClearUpperVectorState();
    m_state->Search(true);
}

std::vector<DecodedPart> BeaconDecoder::TakeParts()
{
    return std::exchange(m_state->pendingParts, {});
}

std::vector<DecodedTransmission> BeaconDecoder::TakeTransmissions()
{
    return m_state->transcript.TakeClosed();
}

double BeaconDecoder::Seconds() const
{
    return double(m_state->consumed) / m_state->input.InputRate();
}

double BeaconDecoder::TrackedFrequencyHz() const
{
    const State &s = *m_state;
    if (s.tracked.atSeconds <= 0)
        return s.tracked.hz;
    return s.tracked.hz + s.tracked.slope * (double(s.lastSearch) / Rate - s.tracked.atSeconds);
}

} // namespace veltrasat

/*
 * Builds a synthetic Morse recording together with the truth about what it holds. Text becomes
 * key-down intervals in seconds: Key appends them to a list and hands back the time it reached,
 * and AddEnvelope turns the list into a level per sample. The mixing loop multiplies that level by
 * a drifting, fading tone and adds noise, the other station and the birdie. All random choices
 * come from one seeded generator in program order, so a draw added, removed or moved changes what
 * follows it for the same seed.
 */
#include "cwsim/beaconsim.h"

#include "cw/morse.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

namespace veltrasat {

namespace {

struct KeyInterval
{
    double on;
    double off;
};

using Random = std::mt19937_64;

double Uniform(Random &random, double low, double high)
{
    return std::uniform_real_distribution<double>(low, high)(random);
}

// Both ends are included, unlike Uniform, whose upper end is left out.
int Integer(Random &random, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

// A digit as itself or as its cut letter, at random.
char SendDigit(Random &random, int digit)
{
    // Indexed by the digit, so 0 gives T and 9 gives N. 4 and 6 go out as themselves whichever way
    // the draw falls.
    static constexpr char Cut[] = "TAUV4E6BDN";
    return Integer(random, 0, 1) ? Cut[digit] : char('0' + digit);
}

// Takes the lowest digit off first and puts each in front: 200 in three digits grows as 0, 10,
// 310. Zeros fill the width, and a value too large for it loses its high digits.
std::string Octal(int value, int digits)
{
    std::string out;
    for (int i = 0; i < digits; ++i) {
        out.insert(out.begin(), char('0' + value % 8));
        value /= 8;
    }
    return out;
}

std::string MinimalOctal(int value)
{
    std::string out = Octal(value, 3);
    // One digit has to stay, so 0 does not become an empty field; 9 goes from 011 to 11.
    while (out.size() > 1 && out.front() == '0')
        out.erase(out.begin());
    return out;
}

// Takes digits and blanks only, as another character would index outside the cut table. Each digit
// is drawn by itself, so 11 may go out as 1A.
std::string Send(Random &random, const std::string &digits)
{
    std::string out;
    for (char c : digits)
        out += c == ' ' ? ' ' : SendDigit(random, c - '0');
    return out;
}

// A part's values, in digits.
std::string MakeDigits(Random &random, int part)
{
    // The ranges follow the decoder's fields: five error flags (0 to 31) and six on/off flags (0
    // to 63) in part 1, two whole bytes in part 2. Part 3 ends in the temperature, where 63 reads
    // as 63 * 4 - 128 = 124 degrees.
    switch (part) {
    case 1:
        return "1 " + MinimalOctal(Integer(random, 0, 31)) + " " +
               MinimalOctal(Integer(random, 0, 63));
    case 2:
        return "2 " + Octal(Integer(random, 0, 255), 3) + " " + Octal(Integer(random, 0, 255), 3);
    default: {
        std::string light;
        for (int i = 0; i < 6; ++i)
            light += char('0' + Integer(random, 0, 9));
        return "3 " + light + " " + Octal(Integer(random, 0, 63), 2);
    }
    }
}

// How a station keys: seconds a unit, the jitter, its gaps in units, and
// how much longer than their units its marks are.
struct Keyer
{
    double unit;
    double jitter;
    double letterGapUnits = 3;
    double wordGapUnits = 7;
    double weight = 0;
};

// Keys a text from time `t`, every element and gap stretched by the jitter.
double Key(Random &random, const std::string &text, double t, const Keyer &keyer,
           std::vector<KeyInterval> &keying)
{
    const double unit = keyer.unit, jitter = keyer.jitter;
    std::normal_distribution<double> spread(1.0, jitter);
    const auto length = [&](double units) {
        // The clamp keeps a length between half and one and a half times its nominal value, so a
        // wide draw cannot make it negative and turn time back.
        return units * unit * std::clamp(spread(random), 0.5, 1.5);
    };
    bool first = true;
    for (char c : text) {
        if (c == ' ') {
            // With the letter gap before, a word gap.
            t += length(keyer.wordGapUnits - keyer.letterGapUnits);
            continue;
        }
        // The first letter gets no gap, as the caller has already placed `t`.
        if (!first)
            t += length(keyer.letterGapUnits - keyer.weight);
        first = false;
        const std::string_view pattern = MorsePattern(c);
        for (size_t i = 0; i < pattern.size(); ++i) {
            if (i > 0)
                t += length(1 - keyer.weight);
            // With a weight of 0.2 at 0.06 s a unit, a dot lasts 1.2 units (0.072 s) and the gap
            // after it 0.8 (0.048 s) before jitter, so the pair still takes 2 units.
            const double on = length((pattern[i] == '-' ? 3 : 1) + keyer.weight);
            keying.push_back({t, t + on});
            t += on;
        }
    }
    // The end of the last mark, with no gap after it; whoever keys more text adds one.
    return t;
}

// Key-down envelope with raised-cosine edges, so the keying clicks no wider
// than a real transmitter's.
void AddEnvelope(const std::vector<KeyInterval> &keying, double rise, int sampleRate,
                 std::vector<float> &envelope)
{
    for (const KeyInterval &key : keying) {
        // The fall begins at key.off and lasts `rise` longer, so the samples run on past the mark.
        // What lies beyond the envelope is cut.
        const auto first = size_t(std::max(0.0, std::floor(key.on * sampleRate)));
        const auto last =
            std::min(envelope.size(), size_t(std::ceil((key.off + rise) * sampleRate)) + 1);
        for (size_t n = first; n < last; ++n) {
            const double t = double(n) / sampleRate;
            double level = 1;
            if (t < key.on)
                level = 0;
            else if (t < key.on + rise)
                level = 0.5 - 0.5 * std::cos(std::numbers::pi * (t - key.on) / rise);
            // A mark shorter than the rise is still climbing when it ends; taking the smaller of
            // the two edges keeps the level from jumping up.
            if (t > key.off)
                level = t > key.off + rise
                            ? 0
                            : std::min(level, 0.5 + 0.5 * std::cos(std::numbers::pi *
                                                                   (t - key.off) / rise));
            // Where one mark's fall meets the next one's rise the higher level counts, so their
            // sum cannot go over 1.
            envelope[n] = float(std::max<double>(envelope[n], level));
        }
    }
}

} // namespace

bool ParseRange(std::string_view text, double &low, double &high)
{
    const auto number = [](std::string_view part, double &value) {
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        return error == std::errc() && end == part.data() + part.size();
    };
    const size_t comma = text.find(',');
    double from = 0, to = 0;
    // Without a comma the whole text serves as both ends, so 4 gives 4 to 4. The negated test also
    // refuses a NaN, which from_chars can read and which fails these comparisons.
    if (!number(text.substr(0, comma), from) ||
        !number(comma == std::string_view::npos ? text : text.substr(comma + 1), to) ||
        !(from > 0 && from <= to))
        return false;
    low = from;
    high = to;
    return true;
}

bool ParseRangeOption(std::string_view name, std::string_view unit, std::string_view text,
                      double &low, double &high)
{
    if (ParseRange(text, low, high))
        return true;
    std::fprintf(stderr, "--%.*s: %.*s as MIN,MAX, 0 < MIN <= MAX\n", int(name.size()), name.data(),
                 int(unit.size()), unit.data());
    return false;
}

SimulatedRecording SimulateBeacon(const BeaconSimOptions &options)
{
    Random random(options.seed);
    SimulatedRecording recording;
    recording.sampleRate = options.sampleRate;
    const int rate = options.sampleRate;
    // Standard Morse timing counts 50 units to a word: 60 / 50 = 1.2 s at 1 wpm, 0.06 s at 20.
    const double unit = 1.2 / options.wpm;
    const Keyer beacon{unit, options.jitter, options.letterGapUnits, options.wordGapUnits,
                       options.markWeightUnits};

    // The beacon's keying, transmission after transmission.
    std::vector<KeyInterval> keying;
    // Per part, its keying and its call sign's, as ranges of `keying`.
    std::vector<std::array<size_t, 4>> partKeys;
    double t = options.leadSeconds;
    const double start = t;
    if (options.beacon && !options.carrier) {
        std::array<std::string, 4> values; // each part's, as last sent
        for (int n = 0; n < options.transmissions; ++n) {
            // One to three different parts in random order; one time in five the first is sent
            // again at the end.
            std::vector<int> parts{1, 2, 3};
            std::shuffle(parts.begin(), parts.end(), random);
            parts.resize(size_t(Integer(random, 1, 3)));
            if (Integer(random, 0, 4) == 0)
                parts.push_back(parts.front());
            std::string text = "QQ0ZZ/1";
            const size_t callFrom = keying.size();
            t = Key(random, text, t, beacon, keying);
            const size_t callTo = keying.size();
            for (int part : parts) {
                t += (options.wordGapUnits - options.markWeightUnits) * unit;
                // The values change from one sending to the next at the
                // chance given; their digits are cut or not anew each time.
                std::string &digits = values[size_t(part)];
                // At a chance of 1 or more the test stops before Uniform, so no number is drawn
                // for it. A part not sent yet has no values to keep.
                if (digits.empty() || options.changeChance >= 1 ||
                    Uniform(random, 0, 1) < options.changeChance)
                    digits = MakeDigits(random, part);
                const std::string sent = Send(random, digits);
                const double begin = t;
                // The end is filled in once the part is keyed. Indices stay good when `keying`
                // grows and moves; pointers would not.
                partKeys.push_back({keying.size(), 0, callFrom, callTo});
                t = Key(random, sent, t, beacon, keying);
                partKeys.back()[1] = keying.size();
                recording.parts.push_back({part, sent, begin, t});
                text += " " + sent;
            }
            recording.transmissions.push_back(text);
            if (n + 1 < options.transmissions)
                t += Uniform(random, options.pauseMinSeconds, options.pauseMaxSeconds);
        }
    } else if (options.carrier) {
        // One unbroken mark of at least 10 s; with 60 s asked for and 2 s at each end it lasts 56
        // s.
        t += std::max(10.0, options.minSeconds - options.leadSeconds - options.trailSeconds);
        keying.push_back({start, t});
    }
    const double end = std::max(t + options.trailSeconds, options.minSeconds);
    const size_t count = size_t(end * rate);
    std::vector<float> envelope(count, 0.0f);
    // 5 ms, or a fifth of a unit above 48 wpm, so the edges do not swallow fast dots.
    const double rise = std::min(0.005, 0.2 * unit);
    AddEnvelope(keying, rise, rate, envelope);

    // Doppler: the S curve of a pass, steepest at its closest approach.
    const double half = options.drift ? Uniform(random, 150, 650) : 0;
    const double steepest = Uniform(random, 30, std::max(31.0, options.maxDriftRateHz));
    // The curve's slope at closest approach is half / tau, which makes it `steepest`: 500 Hz at
    // 100 Hz/s gives 5 s. Without drift, a tau above 0 keeps x = 0 from becoming 0 / 0.
    const double tau = half > 0 ? half / steepest : 1;
    const double closest = Uniform(random, start, std::max(start + 1, t));
    const double centre = Uniform(random, 400 + half, 2600 - half);
    // Drawn only where `half` was not, so with drift or without it the same number of draws has
    // been made by here.
    const double slow = options.drift ? 0 : Uniform(random, -0.5, 0.5); // receiver drift, Hz/s
    const auto frequency = [&](double time) {
        const double x = time - closest;
        return centre - half * x / std::sqrt(x * x + tau * tau) + slow * (time - start);
    };
    recording.startFrequencyHz = frequency(start);

    // Tumbling: the antenna's pattern turns through nulls, floored by the depth.
    const double floor = std::pow(10.0, -options.fadeDb / 20);
    // The cosine passes zero once every `period` seconds, and a phase up to pi covers that whole
    // cycle. A depth of 20 dB gives a floor of 0.1.
    const double period = Uniform(random, options.fadeMinPeriod, options.fadeMaxPeriod);
    const double phase = Uniform(random, 0, std::numbers::pi);

    // Amplitudes for the signal power over noise in 2500 Hz.
    std::normal_distribution<double> gauss(0.0, 1.0);
    const double noiseSigma = 1;
    const double snr = std::pow(10.0, options.snrDb / 10);
    // A sine's power is half its amplitude squared, and the noise is spread evenly up to rate / 2.
    // At 8000 Hz, 2500 / 4000 = 0.625 of it counts, so 10 dB needs sqrt(2 * 10 * 0.625), about
    // 3.54.
    const double amplitude = std::sqrt(2 * snr * noiseSigma * noiseSigma * 2500.0 / (rate / 2.0));

    // Another station nearby, sending random groups at its own speed.
    std::vector<float> other;
    double otherFrequency = 0;
    double otherAmplitude = 0;
    if (options.otherStation) {
        std::vector<KeyInterval> otherKeying;
        const double otherUnit = 1.2 / Uniform(random, 12, 30);
        double s = Uniform(random, 0, 1);
        static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        while (s < end) {
            std::string group;
            for (int i = 0; i < 5; ++i)
                group += Letters[Integer(random, 0, 35)];
            s = Key(random, group, s, {otherUnit, options.jitter}, otherKeying) + 7 * otherUnit;
        }
        other.assign(count, 0.0f);
        AddEnvelope(otherKeying, std::min(0.005, 0.2 * otherUnit), rate, other);
        // The clamp can bring it nearer than drawn: with the beacon centred on 400 Hz, 80 Hz below
        // is 320, which becomes 350.
        otherFrequency =
            std::clamp(centre + (Integer(random, 0, 1) ? 1 : -1) *
                                    Uniform(random, options.otherMinHz, options.otherMaxHz),
                       350.0, 2650.0);
        recording.otherStationDb = Uniform(random, -6, 6);
        recording.otherStationHz = otherFrequency;
        otherAmplitude = amplitude * std::pow(10.0, recording.otherStationDb / 20);
    }

    // How deep in a fade each part and its call sign went.
    const auto gain = [&](double time) {
        return options.fadeDb > 0
                   ? std::max(floor, std::abs(std::cos(std::numbers::pi * time / period + phase)))
                   : 1.0;
    };
    // Steps through key-down time only, 5 ms at a time, so a null that falls in a gap does not
    // count.
    const auto faintest = [&](size_t from, size_t to) {
        double low = 1;
        for (size_t k = from; k < to; ++k) {
            for (double time = keying[k].on; time <= keying[k].off; time += 0.005)
                low = std::min(low, gain(time));
        }
        return 20 * std::log10(low);
    };
    // partKeys and recording.parts were filled together, so one index serves both.
    for (size_t i = 0; i < partKeys.size(); ++i) {
        recording.parts[i].faintestDb = faintest(partKeys[i][0], partKeys[i][1]);
        recording.parts[i].callFaintestDb = faintest(partKeys[i][2], partKeys[i][3]);
    }

    recording.samples.resize(count);
    double signalPhase = Uniform(random, 0, 2 * std::numbers::pi);
    // A birdie, drawn after the beacon and the other station, which are then
    // the same with it as without; only the noise is drawn anew.
    const double birdieAmplitude =
        options.birdieDb > 0 ? amplitude * std::pow(10.0, options.birdieDb / 20) : 0;
    const double birdieHz = birdieAmplitude > 0 ? Uniform(random, 400, 2600) : 0;
    recording.birdieHz = birdieHz;
    double birdiePhase = birdieAmplitude > 0 ? Uniform(random, 0, 2 * std::numbers::pi) : 0;
    // Full scale leaves room for the birdie too.
    const double scale = 0.12 / std::sqrt(noiseSigma * noiseSigma + amplitude * amplitude / 4 +
                                          birdieAmplitude * birdieAmplitude / 2);
    double otherPhase = 0;
    const bool keyed = options.beacon || options.carrier;
    for (size_t n = 0; n < count; ++n) {
        const double time = double(n) / rate;
        double x = noiseSigma * gauss(random);
        if (keyed) {
            // The phase is summed sample by sample because the frequency moves, and it runs on
            // through the gaps, so each mark takes up the same unbroken tone. fmod keeps the
            // number small, and with it the rounding error.
            signalPhase = std::fmod(signalPhase + 2 * std::numbers::pi * frequency(time) / rate,
                                    2 * std::numbers::pi);
            x += amplitude * gain(time) * envelope[n] * std::sin(signalPhase);
        }
        if (!other.empty()) {
            otherPhase = std::fmod(otherPhase + 2 * std::numbers::pi * otherFrequency / rate,
                                   2 * std::numbers::pi);
            x += otherAmplitude * other[n] * std::sin(otherPhase);
        }
        if (birdieAmplitude > 0) {
            birdiePhase = std::fmod(birdiePhase + 2 * std::numbers::pi * birdieHz / rate,
                                    2 * std::numbers::pi);
            x += birdieAmplitude * std::sin(birdiePhase);
        }
        // Noise alone comes out at 0.12 RMS. The beacon counts at half its steady power, as if
        // keyed half the time, so a very strong one peaks near 0.24.
        recording.samples[n] = float(x * scale);
    }
    return recording;
}

} // namespace veltrasat

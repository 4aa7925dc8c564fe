#pragma once

#include "cw/tonepaths.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

// One track of the decoder's buffer, mixed down to the baseband along the
// tone it follows: what the call scan, the sequence search and the reading
// of what it heard weigh. Used by the beacon decoder only.
namespace veltrasat::cw {

constexpr int Decimation = 16; // baseband at 500 Hz
constexpr int BasebandRate = Rate / Decimation;
// The low pass before the baseband: cut off at 35 Hz, a noise bandwidth of
// about 54 Hz, which hears a 30 WPM dot better than a wider one does, and
// 48 ms long, which still keeps a one-unit gap at 30 WPM key-up in the middle.
// It runs in two stages, to 2 kHz and then to 500 Hz: the first need only
// keep out what would fold onto the tone, so it is short, and the long one
// runs at a quarter of the rate.
constexpr int FirstDecimation = 4;
constexpr int SecondDecimation = Decimation / FirstDecimation;
constexpr int FirstLength = 4 * FirstDecimation + 1;
constexpr int SecondLength = 23 * SecondDecimation + 1;
constexpr float FirstCutoffHz = 1000;
constexpr float CutoffHz = 35;
// The two stages' length together, in samples at Rate: 48 ms.
constexpr int FilterLength = FirstLength + (SecondLength - 1) * FirstDecimation;

// Slower keying is searched again through a narrower low pass on the
// baseband: it takes in half the noise or less, and keeps out a station 40
// to 50 Hz away, which the stages above pass at a sixth to a thirtieth of
// its power. A band's low pass runs zero-phase, so that its samples keep
// their times, and is no longer than a unit at the band's fastest speed.
struct SlowBand
{
    double belowWpm;
    float cutoffHz;
    int length; // baseband samples, odd
};
constexpr std::array SlowBands{SlowBand{16, 18, 35}, SlowBand{24, 25, 21}};
// The band a speed is heard in: SlowBands.size() for the stages alone.
inline size_t BandOf(double wpm)
{
    size_t band = 0;
    while (band < SlowBands.size() && wpm >= SlowBands[band].belowWpm)
        ++band;
    return band;
}

// What one track of the buffer gives the sequence search.
struct TrackSignal
{
    double startSeconds = 0;       // of the first audio sample mixed down
    double noiseBandwidth = 0;     // Hz, of the low pass the baseband went through
    std::vector<float> frequency;  // per spectrum
    std::vector<double> llrPrefix; // prefix sums of the log-likelihood ratio, per baseband sample
    std::vector<std::complex<float>> baseband;
    std::vector<float> beside; // the noise beside the tone in the spectra, per baseband sample
    std::vector<float> noise;  // per baseband sample
    std::vector<float> signal;
    std::vector<float> ceiling;  // the most the signal may be, from the envelope near it
    std::vector<float> power;    // of the baseband
    std::vector<float> envelope; // the power smoothed, lagging it by SmoothLag
    std::vector<float> around;   // the keyed level over two seconds, above the noise

    // The SNR (carrier over noise in 2500 Hz) of a carrier this many times
    // the baseband's noise.
    double SnrDb(double overNoise) const
    {
        return 10 * std::log10(std::max(1e-6, overNoise * noiseBandwidth / 2500));
    }
    // The time a baseband sample stands for: the filter delays it by half its
    // length.
    double SecondsAt(double j) const
    {
        return startSeconds + (j * Decimation - FilterLength / 2.0 + Decimation) / Rate;
    }
    // The baseband sample that stands for a time.
    double SampleAt(double seconds) const
    {
        return ((seconds - startSeconds) * Rate + FilterLength / 2.0 - Decimation) / Decimation;
    }
    // The spectrum a baseband sample falls in, for the same delay; callers
    // keep it below the number of spectra.
    static size_t FrameAt(double j)
    {
        return size_t(std::max(0.0, j + FilterLength / 2 / Decimation) / (Hop / Decimation));
    }
    // The spectrum a baseband sample falls in, the last one for samples
    // after it; the track has at least one spectrum.
    size_t TrackFrameAt(double j) const { return std::min(FrameAt(j), frequency.size() - 1); }
    // The tone at a baseband sample.
    double FrequencyAt(double j) const { return frequency[TrackFrameAt(j)]; }
};

// Order statistics of levels and gaps; 0 of none.
inline double Median(std::vector<float> values)
{
    if (values.empty())
        return 0;
    auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

inline double Percentile(std::vector<float> values, double share)
{
    if (values.empty())
        return 0;
    auto at = values.begin() + std::ptrdiff_t(double(values.size() - 1) * share);
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

} // namespace veltrasat::cw

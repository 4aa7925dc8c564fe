#include "cw/rateconverter.h"

#include "cw/tonepaths.h"

#include <complex>
// liquid.h picks std::complex when <complex> came first.
#include <liquid/liquid.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace veltrasat::cw {

// A whole rate comes to Rate in one rational step of `rationalIn` samples
// in; any other by a whole factor first (cheap), then the arbitrary
// resampler.
struct RateConverter::Stages
{
    ~Stages()
    {
        if (rational)
            rresamp_rrrf_destroy(rational);
        if (resampler)
            msresamp_rrrf_destroy(resampler);
        if (decimator)
            firdecim_rrrf_destroy(decimator);
    }

    rresamp_rrrf rational = nullptr;
    unsigned rationalIn = 0;
    unsigned decimation = 1;
    firdecim_rrrf decimator = nullptr;
    msresamp_rrrf resampler = nullptr;
    std::vector<float> waiting; // input waiting for a whole block
    std::vector<float> decimated;
    std::vector<float> resampled;
};

RateConverter::RateConverter(double inputRate)
    : m_inputRate(inputRate > 0 && std::isfinite(inputRate) ? inputRate : Rate),
      m_stages(std::make_unique<Stages>())
{
    Stages &s = *m_stages;
    // Only the tones' band must come through whole; what lies above it may
    // fold into the space between it and Rate / 2, so the filter is short.
    constexpr double PassHz = 2750;
    const double stopHz = std::min<double>(m_inputRate, Rate) - PassHz;
    const bool whole = std::round(m_inputRate) == m_inputRate && m_inputRate <= 1e6;
    const unsigned common = whole ? std::gcd(unsigned(Rate), unsigned(m_inputRate)) : 1;
    if (whole && m_inputRate != Rate && stopHz > PassHz && Rate / common <= 1000) {
        const unsigned up = Rate / common;
        const unsigned down = unsigned(m_inputRate) / common;
        // A Hamming window: over 50 dB of stop band, as short as a Kaiser
        // window's for 60 dB, and quick to design where thousands of taps
        // of a Kaiser window take tens of milliseconds.
        const auto m = unsigned(std::ceil(3.3 / ((stopHz - PassHz) / m_inputRate) / 2));
        std::vector<float> taps(2 * up * m + 1);
        liquid_firdes_windowf(LIQUID_WINDOW_HAMMING, unsigned(taps.size()),
                              float((PassHz + stopHz) / 2 / m_inputRate / up), 0, taps.data());
        s.rational = rresamp_rrrf_create(up, down, m, taps.data());
        // Unit gain in the passband.
        rresamp_rrrf_set_scale(s.rational,
                               float(up / std::accumulate(taps.begin(), taps.end(), 0.0)));
        s.rationalIn = down;
    } else if (m_inputRate != Rate) {
        s.decimation = unsigned(std::max(1.0, std::floor(m_inputRate / Rate)));
        if (s.decimation > 1) {
            s.decimator = firdecim_rrrf_create_kaiser(s.decimation, 8, 60.0f);
            // Its taps sum to the factor: unit gain, as in the other ways.
            firdecim_rrrf_set_scale(s.decimator, 1.0f / float(s.decimation));
        }
        const double decimatedRate = m_inputRate / s.decimation;
        if (std::abs(decimatedRate - Rate) > 1e-6)
            s.resampler = msresamp_rrrf_create(float(Rate / decimatedRate), 60.0f);
    }
}

RateConverter::~RateConverter() = default;

std::span<const float> RateConverter::Convert(std::span<float> block)
{
    Stages &s = *m_stages;
    if (s.rational) {
        s.waiting.insert(s.waiting.end(), block.begin(), block.end());
        const unsigned blocks = unsigned(s.waiting.size() / s.rationalIn);
        s.resampled.resize(size_t(blocks) * rresamp_rrrf_get_P(s.rational));
        rresamp_rrrf_execute_block(s.rational, s.waiting.data(), blocks, s.resampled.data());
        s.waiting.erase(s.waiting.begin(),
                        s.waiting.begin() + std::ptrdiff_t(blocks * s.rationalIn));
        return s.resampled;
    }
    if (s.decimator) {
        s.waiting.insert(s.waiting.end(), block.begin(), block.end());
        const size_t outputs = s.waiting.size() / s.decimation;
        s.decimated.resize(outputs);
        firdecim_rrrf_execute_block(s.decimator, s.waiting.data(), unsigned(outputs),
                                    s.decimated.data());
        s.waiting.erase(s.waiting.begin(),
                        s.waiting.begin() + std::ptrdiff_t(outputs * s.decimation));
        block = s.decimated;
    }
    if (!s.resampler)
        return block;
    s.resampled.resize(size_t(double(block.size()) * Rate * s.decimation / m_inputRate) + 64);
    unsigned int produced = 0;
    msresamp_rrrf_execute(s.resampler, block.data(), unsigned(block.size()), s.resampled.data(),
                          &produced);
    return std::span<const float>(s.resampled.data(), produced);
}

} // namespace veltrasat::cw

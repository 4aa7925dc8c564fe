/*
 * Turns audio into waterfall lines with liquid's spectral periodogram, and offers helpers to
 * measure a block and find a peak in a line. The constructor works out once which transform bins
 * belong to each column; Feed then counts samples up to a line's length, reads the averaged
 * spectrum and reduces it to one dB value per column. Samples short of a line stay counted between
 * calls, so lines do not depend on how the audio is divided.
 */
#include "receiver/waterfall.h"

#include <liquid/liquid.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace veltrasat {

WaterfallSpectrum::WaterfallSpectrum(int sampleRate, WaterfallOptions options)
    : m_options(options), m_sampleRate(std::max(1, sampleRate))
{
    // By default (3000 - 300) / 10 = 270 columns.
    m_columns = std::max(1, int(std::lround((options.highHz - options.lowHz) / options.columnHz)));
    // Bins at least twice as fine as the columns; the window alone sets the
    // resolution, the rest is zero padding.
    const unsigned window =
        std::max(16u, unsigned(std::lround(options.windowSeconds * m_sampleRate)));
    // At 48 kHz the window has 2400 samples, but bins of 5 Hz need 9600, which rounds up to 16384
    // points, or about 2.93 Hz per bin.
    m_nfft =
        std::bit_ceil(std::max(window, unsigned(std::ceil(m_sampleRate / (options.columnHz / 2)))));
    m_samplesPerLine = std::max(1L, std::lround(m_sampleRate / options.linesPerSecond));
    // The step between transforms is at most half a window and at most one line, so that no line
    // is left without a transform. At 48 kHz it is 1200 samples.
    const unsigned delay = std::max(1u, std::min(window / 2, unsigned(m_samplesPerLine)));
    m_spgram = spgramf_create(m_nfft, LIQUID_WINDOW_HANN, window, delay);
    m_psd.resize(m_nfft);

    const double binHz = double(m_sampleRate) / m_nfft;
    for (int c = 0; c < m_columns; ++c) {
        const double low = options.lowHz + c * options.columnHz;
        // The shifted spectrum has 0 Hz at nfft / 2.
        const int first = int(m_nfft / 2) + int(std::ceil(low / binHz));
        // Ends just before the next column's first bin, so neighbours neither share nor skip one:
        // 300 to 310 Hz takes bins 103 to 105 above the centre at 48 kHz.
        const int last = int(m_nfft / 2) + int(std::ceil((low + options.columnHz) / binHz)) - 1;
        m_firstBin.push_back(std::clamp(first, 0, int(m_nfft) - 1));
        // A column too narrow to hold a bin still gets one, and columns beyond the spectrum read
        // its edge bin.
        m_lastBin.push_back(std::clamp(std::max(first, last), 0, int(m_nfft) - 1));
    }
}

WaterfallSpectrum::~WaterfallSpectrum()
{
    spgramf_destroy(m_spgram);
}

double WaterfallSpectrum::ColumnHz(int column) const
{
    return m_options.lowHz + (column + 0.5) * m_options.columnHz;
}

int WaterfallSpectrum::ColumnOf(double hz) const
{
    // Frequencies outside the passband land in the first or last column.
    return std::clamp(int(std::floor((hz - m_options.lowHz) / m_options.columnHz)), 0,
                      m_columns - 1);
}

std::vector<std::vector<float>> WaterfallSpectrum::Feed(std::span<const float> samples)
{
    std::vector<std::vector<float>> lines;
    while (!samples.empty()) {
        // Never goes past the end of the current line, so the spectrum is read exactly at line
        // boundaries.
        const size_t take =
            size_t(std::min<long>(long(samples.size()), m_samplesPerLine - m_sinceLine));
        spgramf_write(m_spgram, const_cast<float *>(samples.data()), unsigned(take));
        samples = samples.subspan(take);
        m_sinceLine += long(take);
        if (m_sinceLine < m_samplesPerLine)
            break;
        m_sinceLine = 0;
        spgramf_get_psd_mag(m_spgram, m_psd.data());
        // Forget the averaged transforms, keep the buffered samples.
        spgramf_clear(m_spgram);
        std::vector<float> line(static_cast<size_t>(m_columns));
        // Power over full scale: a full-scale sine reads near 0 dB.
        const float scale =
            4.0f / (float(m_nfft) * float(std::lround(m_options.windowSeconds * m_sampleRate)));
        for (int c = 0; c < m_columns; ++c) {
            // The strongest bin stands for the column, so a narrow tone is not diluted by its
            // quieter neighbours.
            float peak = 0;
            for (int b = m_firstBin[size_t(c)]; b <= m_lastBin[size_t(c)]; ++b)
                peak = std::max(peak, m_psd[size_t(b)]);
            // The floor of 1e-14 keeps silence at -140 dB instead of the logarithm of 0.
            line[size_t(c)] = 10.0f * std::log10(std::max(1e-14f, peak * scale));
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

BlockLevel LevelOf(std::span<const float> samples)
{
    if (samples.empty())
        return {};
    double sum = 0;
    float peak = 0;
    for (float s : samples) {
        if (!std::isfinite(s))
            continue;
        sum += double(s) * s;
        peak = std::max(peak, std::abs(s));
    }
    // Skipped samples add nothing to the sum but still count in the length. An rms of 0.1 reads
    // -20 dB; the floor of 1e-6 gives -120.
    const double rms = std::sqrt(sum / double(samples.size()));
    return {float(20 * std::log10(std::max(1e-6, rms))),
            float(20 * std::log10(std::max(1e-6f, peak)))};
}

int PeakColumn(std::span<const float> line, int around, int span)
{
    if (line.empty())
        return 0;
    // Both ends are clamped to the line: around 2 with a span of 4 searches columns 0 to 6. On a
    // tie the lowest column wins.
    const int first = std::clamp(around - span, 0, int(line.size()) - 1);
    const int last = std::clamp(around + span, 0, int(line.size()) - 1);
    int best = first;
    for (int c = first; c <= last; ++c)
        if (line[size_t(c)] > line[size_t(best)])
            best = c;
    return best;
}

} // namespace veltrasat

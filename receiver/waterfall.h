#pragma once

#include <span>
#include <vector>

struct spgramf_s;

namespace veltrasat {

struct WaterfallOptions
{
    double lowHz = 300;
    double highHz = 3000;
    double columnHz = 10;        // width of one column of a line
    double linesPerSecond = 25;  // lines per second of audio
    double windowSeconds = 0.05; // each transform's span: short enough to see the dots
};

// Cuts audio into waterfall lines: the power of each column of the passband
// in dB over full scale, averaged over the transforms since the last line.
class WaterfallSpectrum
{
public:
    WaterfallSpectrum(int sampleRate, WaterfallOptions options = {});
    ~WaterfallSpectrum();
    WaterfallSpectrum(const WaterfallSpectrum &) = delete;
    WaterfallSpectrum &operator=(const WaterfallSpectrum &) = delete;

    // The lines that the samples complete, oldest first.
    std::vector<std::vector<float>> Feed(std::span<const float> samples);

    int Columns() const { return m_columns; }
    double ColumnHz(int column) const;
    int ColumnOf(double hz) const;
    const WaterfallOptions &Options() const { return m_options; }

private:
    WaterfallOptions m_options;
    int m_sampleRate;
    int m_columns;
    unsigned m_nfft;
    long m_samplesPerLine;
    long m_sinceLine = 0;
    spgramf_s *m_spgram = nullptr;
    std::vector<float> m_psd;
    std::vector<int> m_firstBin; // of each column, in the shifted spectrum
    std::vector<int> m_lastBin;
};

// Level of a block: root mean square and peak, in dB below full scale.
struct BlockLevel
{
    float rmsDb = -120;
    float peakDb = -120;
};
BlockLevel LevelOf(std::span<const float> samples);

// The column with the most power within `span` columns of `around`.
int PeakColumn(std::span<const float> line, int around, int span);

} // namespace veltrasat

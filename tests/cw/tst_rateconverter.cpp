#include "cw/rateconverter.h"
#include "cw/tonepaths.h"

#include <QTest>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using namespace veltrasat::cw;

namespace {

// A tone of unit amplitude, `seconds` long.
std::vector<float> Tone(double rate, double hz, double seconds)
{
    std::vector<float> samples(size_t(rate * seconds));
    for (size_t n = 0; n < samples.size(); ++n)
        samples[n] = float(std::sin(2 * std::numbers::pi * hz * double(n) / rate));
    return samples;
}

// All of `input` through a converter, in blocks of the sizes `next` draws.
template <typename Sizes>
std::vector<float> Convert(double rate, std::vector<float> input, Sizes next)
{
    RateConverter converter(rate);
    std::vector<float> output;
    for (size_t at = 0; at < input.size();) {
        const size_t count = std::min(next(), input.size() - at);
        const std::span<const float> done =
            converter.Convert(std::span<float>(input).subspan(at, count));
        output.insert(output.end(), done.begin(), done.end());
        at += count;
    }
    return output;
}

// The tone's amplitude and frequency over the middle of the output: its
// largest swing, and the whole cycles between its first and last upward
// zero crossings there, each placed between the samples either side.
std::pair<double, double> Measure(const std::vector<float> &samples)
{
    const size_t from = samples.size() / 4, to = 3 * samples.size() / 4;
    double amplitude = 0, first = -1, last = -1;
    int cycles = -1;
    for (size_t n = from; n + 1 < to; ++n) {
        amplitude = std::max(amplitude, double(std::abs(samples[n])));
        if (samples[n] < 0 && samples[n + 1] >= 0) {
            const double at = double(n) + samples[n] / (samples[n] - samples[n + 1]);
            if (first < 0)
                first = at;
            last = at;
            ++cycles;
        }
    }
    return {amplitude, cycles * double(Rate) / (last - first)};
}

} // namespace

class TestRateConverter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void converts_data();
    void converts();
};

void TestRateConverter::converts_data()
{
    QTest::addColumn<double>("rate");
    // Each way of converting: none, one rational step, a whole factor and
    // the arbitrary resampler, the arbitrary resampler alone.
    QTest::newRow("8 kHz, as it is") << 8000.0;
    QTest::newRow("48 kHz, rational") << 48000.0;
    QTest::newRow("44.1 kHz, rational") << 44100.0;
    QTest::newRow("11.025 kHz, rational") << 11025.0;
    QTest::newRow("192.001 kHz, decimated and resampled") << 192001.0;
    QTest::newRow("22.05 kHz and a half, decimated and resampled") << 22050.5;
    QTest::newRow("8.001 kHz, resampled") << 8001.0;
    QTest::newRow("4 kHz, resampled up") << 4000.0;
}

// The tone keeps its level and pitch, no audio is lost or doubled, and
// blocks of any size convert as one block does.
void TestRateConverter::converts()
{
    QFETCH(double, rate);
    constexpr double Hz = 1234, Seconds = 3;
    const std::vector<float> input = Tone(rate, Hz, Seconds);
    const std::vector<float> whole = Convert(rate, input, [&] { return input.size(); });
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> size(1, 5000);
    const std::vector<float> blocks = Convert(rate, input, [&] { return size(random); });

    // Within a filter's delay of the whole.
    QVERIFY2(std::abs(double(whole.size()) - Seconds * Rate) < 0.02 * Rate,
             qPrintable(QString::number(whole.size())));
    QCOMPARE(blocks.size(), whole.size());
    for (size_t n = 0; n < whole.size(); ++n) {
        if (std::abs(blocks[n] - whole[n]) > 1e-5f)
            QFAIL(qPrintable(
                QStringLiteral("sample %1: %2 against %3").arg(n).arg(blocks[n]).arg(whole[n])));
    }
    const auto [amplitude, hz] = Measure(whole);
    QVERIFY2(std::abs(20 * std::log10(amplitude)) < 0.2, qPrintable(QString::number(amplitude)));
    QVERIFY2(std::abs(hz - Hz) < 0.5, qPrintable(QString::number(hz)));
}

QTEST_GUILESS_MAIN(TestRateConverter)
#include "tst_rateconverter.moc"

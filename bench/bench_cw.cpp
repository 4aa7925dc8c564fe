// Decoding speed of the beacon decoder: a minute of simulated audio, with a
// beacon, at the sample rates of sound cards and recorders, and the same
// minute read from a file in each format stations publish, the codec's own
// decoding included. The counter "realtime" is seconds of audio decoded per
// second on one core.

#include "cw/beacondecoder.h"
#include "cw/recording.h"
#include "cwsim/beaconsim.h"
#include "cwsim/soundfile.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace veltrasat;

namespace {

SimulatedRecording Minute(int sampleRate)
{
    BeaconSimOptions options;
    options.sampleRate = sampleRate;
    options.snrDb = -3;
    options.transmissions = 3;
    options.minSeconds = 60;
    return SimulateBeacon(options);
}

void BM_DecodeMinute(benchmark::State &state)
{
    const SimulatedRecording recording = Minute(int(state.range(0)));
    const double seconds = double(recording.samples.size()) / recording.sampleRate;
    for (auto _ : state) {
        BeaconDecoder decoder(recording.sampleRate);
        constexpr size_t Block = 4096;
        for (size_t at = 0; at < recording.samples.size(); at += Block) {
            decoder.Feed(std::span<const float>(recording.samples)
                             .subspan(at, std::min(Block, recording.samples.size() - at)));
        }
        decoder.Finish();
        benchmark::DoNotOptimize(decoder.TakeParts());
    }
    state.counters["realtime"] =
        benchmark::Counter(seconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeMinute)->Arg(8000)->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond);

// A minute at 48 kHz written in a format, then decoded from the file.
void BM_DecodeFile(benchmark::State &state)
{
    const SoundFormat &format = SoundFormats[size_t(state.range(0))];
    state.SetLabel(format.name);
    const SimulatedRecording recording = Minute(48000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(format.name));
    if (!WriteRecording(path, recording, format.format)) {
        state.SkipWithError("this libsndfile cannot write the format");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        const RecordingResult result = DecodeRecording(path);
        seconds += result.durationSeconds;
        benchmark::DoNotOptimize(result.parts);
    }
    state.counters["realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeFile)
    ->DenseRange(0, int(SoundFormats.size()) - 1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Decoding speed of the beacon decoder: a minute of simulated audio, with a
// beacon, at the sample rates of sound cards and recorders. The counter
// "realtime" is seconds of audio decoded per second on one core.

#include "cw/beacondecoder.h"
#include "cwsim/beaconsim.h"

#include <benchmark/benchmark.h>

using namespace veltrasat;

static void BM_DecodeMinute(benchmark::State &state)
{
    BeaconSimOptions options;
    options.sampleRate = int(state.range(0));
    options.snrDb = -3;
    options.transmissions = 3;
    options.minSeconds = 60;
    const SimulatedRecording recording = SimulateBeacon(options);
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

BENCHMARK_MAIN();

// Listening live at 48 kHz for a minute of real time, with the waterfall:
// the processor time a second of audio costs (the whole program, and the
// decoder's share), audio dropped, waterfall lines a second.
#include "cwsim/beaconsim.h"
#include "receiver/fakeaudioinput.h"
#include "receiver/receiver.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>

using namespace veltrasat;

namespace {

void BM_ListenRealTime(benchmark::State &state)
{
    const double seconds = 60;
    BeaconSimOptions options;
    options.sampleRate = 48000;
    options.snrDb = 0;
    options.wpm = 20;
    options.drift = true;
    options.transmissions = 3;
    options.minSeconds = seconds;
    options.otherStation = state.range(1) != 0;
    const SimulatedRecording beacon = SimulateBeacon(options);

    for (auto _ : state) {
        ReceiverOptions receiverOptions;
        receiverOptions.decoderUpdateSeconds = double(state.range(0)) / 1000;
        Receiver receiver(receiverOptions);
        qint64 lines = 0;
        QObject::connect(&receiver, &Receiver::WaterfallLine, &receiver, [&lines] { ++lines; });
        auto fake = std::make_unique<FakeAudioInput>(beacon.samples, beacon.sampleRate);
        FakeAudioInput *input = fake.get();
        const std::clock_t cpuStart = std::clock();
        receiver.Start(std::move(fake));

        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (input->Delivered() >= qint64(seconds * beacon.sampleRate))
                receiver.Stop();
        });
        QObject::connect(&receiver, &Receiver::Stopped, &loop, &QEventLoop::quit);
        poll.start(50);
        loop.exec();

        const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        const double audio = double(receiver.SamplesReceived()) / beacon.sampleRate;
        state.counters["cpu_percent_of_a_core"] = 100 * cpu / audio;
        state.counters["decoder_percent"] = 100 * receiver.DecoderCpuSeconds() / audio;
        state.counters["rest_percent"] = 100 * (cpu - receiver.DecoderCpuSeconds()) / audio;
        state.counters["dropped_samples"] =
            double(receiver.SamplesReceived() - receiver.SamplesDecoded());
        state.counters["lines_per_second"] = double(lines) / audio;
        state.counters["audio_seconds"] = audio;
    }
}
// The decoder's longest interval between searches in milliseconds (the
// receiver's, and a shorter one), and whether another station is keyed
// nearby: the decoder then searches two tracks at the beacon's word ends.
BENCHMARK(BM_ListenRealTime)
    ->ArgNames({"interval_ms", "other_station"})
    ->Args({2000, 0})
    ->Args({500, 0})
    ->Args({2000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

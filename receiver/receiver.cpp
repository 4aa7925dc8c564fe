/*
 * Takes audio blocks from an input, turns them into waterfall lines and levels, optionally records
 * them, and decodes beacons from them. Blocks go by queued signal to an audio thread, which writes
 * the file, computes the lines and collects samples for a decoding thread; results come back to
 * the owner's thread as queued calls that emit the signals. The worker state sits in one shared
 * struct, and work is ordered by the event queues, with a mutex just for the samples passed
 * between the workers. Stopping runs through the same queues, audio thread first and decoder
 * second, so the last samples are decoded before Stopped is emitted.
 */
#include "receiver/receiver.h"

#include "receiver/wavrecorder.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <mutex>
#include <vector>

namespace veltrasat {

namespace {

// This thread's processor time in seconds, 0 where the system cannot tell.
double ThreadCpuSeconds()
{
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) == 0)
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
#endif
    return 0;
}

} // namespace

// State of the two workers; each part is touched only on its own thread,
// except the hand-over of audio to the decoder, which the mutex guards.
struct Receiver::Shared
{
    // The audio thread's.
    int sampleRate = 0;
    // Present only while listening: it is made by the call Start queues and reset by the one Stop
    // queues. Blocks and recording requests that find it null are turned away.
    std::unique_ptr<WaterfallSpectrum> waterfall;
    WavRecorder recorder;
    // Samples of the blocks already finished, the base for line times; it advances only after a
    // block's lines are out.
    qint64 samples = 0;
    bool locked = false;
    double lockHz = 0;
    BlockLevel level;
    std::atomic<qint64> received{0};

    // The hand-over: audio waiting for the decoder. When the decoder falls
    // behind, it takes larger pieces and searches less often; nothing is dropped.
    std::mutex mutex;
    std::vector<float> pending;
    // True from the posting of a drain until that drain takes the audio, so that at most one waits
    // in the decoder's queue.
    bool drainPosted = false;

    // The decoder thread's.
    std::unique_ptr<BeaconDecoder> decoder;
    double trackHz = -1;
    int decoderRate = 0;
    std::vector<float> carry; // the start of a piece not yet whole

    // Feeds the decoder in pieces of a fixed length on a fixed grid, so that
    // its searches fall at the same samples however the audio was batched:
    // what it hears depends on the audio alone. Far behind (a slow machine),
    // it takes all at once to catch up.
    void FeedDecoder(std::vector<float> &&audio, bool last)
    {
        // A fiftieth of a second: 960 samples at 48,000 a second. The lower bound of 1 keeps the
        // division below from dividing by zero.
        const size_t piece = size_t(std::max(1, decoderRate / 50));
        carry.insert(carry.end(), audio.begin(), audio.end());
        // More than five seconds waiting, or the end of the audio, gives up the grid and leaves
        // nothing carried over.
        if (carry.size() > size_t(decoderRate) * 5 || last) {
            decoder->Feed(carry);
            carry.clear();
            return;
        }
        // Rounds down to whole pieces: 2,500 samples with a piece of 960 give 1,920, fed as two
        // pieces, and 580 stay for the next call.
        const size_t whole = carry.size() / piece * piece;
        for (size_t at = 0; at < whole; at += piece)
            decoder->Feed(std::span<const float>(carry).subspan(at, piece));
        carry.erase(carry.begin(), carry.begin() + std::ptrdiff_t(whole));
    }
};

Receiver::Receiver(ReceiverOptions options, QObject *parent)
    : QObject(parent), m_options(options), m_shared(std::make_shared<Shared>())
{
    qRegisterMetaType<DecodedPart>();
    m_audioThread.setObjectName(QStringLiteral("receiver audio"));
    m_decodeThread.setObjectName(QStringLiteral("receiver decoder"));
    // No parent, because Qt does not move an object that has one to another thread. Calls queued
    // to these objects run on their threads, whose event loops run for the receiver's whole life,
    // not just while listening.
    m_audioContext = new QObject;
    m_decodeContext = new QObject;
    m_audioContext->moveToThread(&m_audioThread);
    m_decodeContext->moveToThread(&m_decodeThread);
    m_audioThread.start();
    m_decodeThread.start();
}

Receiver::~Receiver()
{
    if (m_input) {
        m_input->disconnect(this);
        m_input->Stop();
        m_input.reset();
    }
    // Closes the recording whatever state the workers are in.
    std::shared_ptr<Shared> shared = m_shared;
    // Blocks already queued are handled before this call, so they still reach the file. The wait
    // also means the file is closed before the threads are told to quit.
    QMetaObject::invokeMethod(
        m_audioContext, [shared] { shared->recorder.Close(); }, Qt::BlockingQueuedConnection);
    m_audioThread.quit();
    m_decodeThread.quit();
    // The queued work uses this object's members, so both threads must have ended before those go;
    // only then may the context objects be deleted from here.
    m_audioThread.wait();
    m_decodeThread.wait();
    delete m_audioContext;
    delete m_decodeContext;
}

bool Receiver::Start(std::unique_ptr<AudioInput> input)
{
    if (m_running || !input)
        return false;
    m_input = std::move(input);
    m_received = 0;
    m_decoded = 0;
    m_decoderCpu = 0;
    m_passedTransmissions.clear(); // a new decoder counts transmissions from 0
    // Connected before the input starts, so that its reason for failing is passed on.
    // OnInputFailed then calls Stop, which does nothing because m_running is still false.
    connect(m_input.get(), &AudioInput::Failed, this, &Receiver::OnInputFailed);
    if (!m_input->Start()) {
        m_input.release()->deleteLater();
        return false;
    }
    m_sampleRate = m_input->SampleRate();
    m_running = true;

    // Queued ahead of the first block, which comes from the event loop.
    std::shared_ptr<Shared> shared = m_shared;
    // Copies for the workers, which then need not read this object's members from another thread.
    const ReceiverOptions options = m_options;
    const int rate = m_sampleRate;
    QMetaObject::invokeMethod(m_audioContext, [shared, options, rate] {
        shared->sampleRate = rate;
        shared->samples = 0;
        shared->received = 0;
        shared->level = {};
        shared->waterfall = std::make_unique<WaterfallSpectrum>(rate, options.waterfall);
    });
    QMetaObject::invokeMethod(m_decodeContext, [shared, options, rate] {
        shared->carry.clear();
        shared->decoderRate = rate;
        shared->decoder = std::make_unique<BeaconDecoder>(
            rate, BeaconDecoderOptions{.updateSeconds = options.decoderUpdateSeconds,
                                       .searchAtWordEnds = true});
        shared->trackHz = -1;
    });

    QObject *decodeContext = m_decodeContext;
    // Runs on the decoding thread and takes all the audio waiting at that moment, however many
    // blocks that is.
    auto drain = [this, shared] {
        std::vector<float> audio;
        {
            std::lock_guard lock(shared->mutex);
            // Swapping keeps the lock short: the audio thread never waits for decoding. The flag
            // is cleared under the same lock, so samples added afterwards can post a new drain.
            audio.swap(shared->pending);
            shared->drainPosted = false;
        }
        if (!shared->decoder || audio.empty())
            return;
        const double cpu = ThreadCpuSeconds();
        const auto count = qint64(audio.size());
        shared->FeedDecoder(std::move(audio), false);
        m_decoderCpu = m_decoderCpu + (ThreadCpuSeconds() - cpu);
        // Counts samples handed to FeedDecoder, including those it still carries for an unfinished
        // piece.
        m_decoded += count;
        PostHeard(*shared->decoder);
        const double hz = shared->decoder->TrackedFrequencyHz();
        if (hz != shared->trackHz) {
            shared->trackHz = hz;
            QMetaObject::invokeMethod(this, [this, hz] {
                // Kept even while locked, when it is not announced, so that Unlock can report the
                // decoder's own frequency at once.
                m_decoderTrackHz = hz;
                if (!m_locked)
                    Q_EMIT TrackChanged(hz, false);
            });
        }
    };

    connect(
        m_input.get(), &AudioInput::Samples, m_audioContext,
        [this, shared, decodeContext, drain](const QList<float> &block) {
            Shared &s = *shared;
            // A block that arrives after Stop's call has run on this thread is dropped here.
            if (!s.waterfall)
                return;
            // A NaN or infinity would spread through later sums and comparisons, so such samples
            // become silence; the recording gets the cleaned samples too.
            std::vector<float> clean(block.begin(), block.end());
            for (float &x : clean)
                if (!std::isfinite(x))
                    x = 0;
            s.received += qint64(clean.size());
            if (s.recorder.IsOpen()) {
                // A failed write ends the recording but not the listening: the block still goes on
                // to the waterfall and the decoder.
                const QString error = s.recorder.Write(clean);
                if (!error.isEmpty()) {
                    const QString path = s.recorder.Path();
                    s.recorder.Close();
                    QMetaObject::invokeMethod(this, [this, path, error] {
                        m_recording = false;
                        Q_EMIT RecordingChanged(false, path, error);
                    });
                }
            }
            // The lines, each at the audio time it ends, and each with the
            // level of the audio since the line before: a block may hold
            // several lines.
            size_t done = 0;
            const std::span<const float> all(clean);
            const auto perLine =
                size_t(std::lround(s.sampleRate / s.waterfall->Options().linesPerSecond));
            while (done < all.size()) {
                // Pieces no longer than one line's spacing keep times and levels close to their
                // line. At 48,000 samples a second and 10 lines a second, a piece has at most
                // 4,800 samples.
                const size_t take = std::min(all.size() - done, perLine);
                const std::span<const float> piece = all.subspan(done, take);
                const BlockLevel level = LevelOf(piece);
                s.level.rmsDb = std::max(s.level.rmsDb, level.rmsDb);
                s.level.peakDb = std::max(s.level.peakDb, level.peakDb);
                for (std::vector<float> &line : s.waterfall->Feed(piece)) {
                    const double seconds = double(s.samples + qint64(done + take)) / s.sampleRate;
                    if (s.locked) {
                        const int around = s.waterfall->ColumnOf(s.lockHz);
                        const int best = PeakColumn(line, around, 4);
                        // A copy, because nth_element reorders it to find the median. The lock
                        // moves only if the peak is more than 8 above that median, and then half
                        // the way: from 1500 Hz with a peak at 1510 to 1505, next to 1507.5.
                        std::vector<float> sorted = line;
                        std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2),
                                         sorted.end());
                        // Move only with the tone, not with the noise between its elements.
                        if (line[size_t(best)] > sorted[sorted.size() / 2] + 8)
                            s.lockHz += 0.5 * (s.waterfall->ColumnHz(best) - s.lockHz);
                    }
                    const QList<float> out(line.begin(), line.end());
                    // Zero stands for no lock; OnLine adds no such value to the track.
                    const double lockedHz = s.locked ? s.lockHz : 0;
                    const BlockLevel lineLevel = s.level;
                    s.level = {};
                    QMetaObject::invokeMethod(this, [this, out, seconds, lockedHz, lineLevel] {
                        Q_EMIT LevelChanged(lineLevel.rmsDb, lineLevel.peakDb);
                        OnLine(out, seconds, lockedHz);
                    });
                }
                done += take;
            }
            s.samples += qint64(clean.size());

            // At 48,000 samples a second a drain is due from 4,800 waiting samples on. The
            // exchange returns the old flag, so only the first block to get there posts one, and
            // it does so after the lock is released.
            bool post = false;
            {
                std::lock_guard lock(s.mutex);
                s.pending.insert(s.pending.end(), clean.begin(), clean.end());
                // A tenth of a second at a time: fewer wake-ups of the decoder
                // thread, and little added to the latency.
                if (s.pending.size() * 10 >= size_t(s.sampleRate))
                    post = !std::exchange(s.drainPosted, true);
            }
            if (post)
                QMetaObject::invokeMethod(decodeContext, drain);
        });
    return true;
}

// Returns before the work is done. m_running stays true until OnFinished, so Start refuses a new
// input while the old audio is still being decoded; a second Stop finds no input and returns.
void Receiver::Stop()
{
    if (!m_running || !m_input)
        return;
    m_input->disconnect(this);
    m_input->Stop();
    // It may be stopping from inside its own signal.
    m_input.release()->deleteLater();

    std::shared_ptr<Shared> shared = m_shared;
    QObject *decodeContext = m_decodeContext;
    // After the last block: close the file, then decode what is left.
    QMetaObject::invokeMethod(m_audioContext, [this, shared, decodeContext] {
        if (shared->recorder.IsOpen()) {
            const QString path = shared->recorder.Path();
            shared->recorder.Close();
            QMetaObject::invokeMethod(this, [this, path] {
                m_recording = false;
                Q_EMIT RecordingChanged(false, path, {});
            });
        }
        shared->waterfall.reset();
        // Posted from the audio thread, so it runs after every drain that thread has posted and
        // finds only samples no drain has taken.
        QMetaObject::invokeMethod(decodeContext, [this, shared] {
            std::vector<float> audio;
            {
                std::lock_guard lock(shared->mutex);
                audio.swap(shared->pending);
                shared->drainPosted = false;
            }
            if (shared->decoder) {
                m_decoded += qint64(audio.size());
                shared->FeedDecoder(std::move(audio), true);
                shared->decoder->Finish();
                PostHeard(*shared->decoder);
                shared->decoder.reset();
            }
            // Queued behind the calls PostHeard has just made, so the last parts and transmissions
            // are announced before Stopped.
            QMetaObject::invokeMethod(this, [this] { OnFinished(); });
        });
    });
}

// On the decoding thread: what the decoder heard goes to this object's thread.
void Receiver::PostHeard(BeaconDecoder &decoder)
{
    // Parts go first: OnPart notes which transmissions passed the lock, and OnTransmission looks
    // them up.
    for (const DecodedPart &part : decoder.TakeParts())
        QMetaObject::invokeMethod(this, [this, part] { OnPart(part); });
    for (const DecodedTransmission &transmission : decoder.TakeTransmissions())
        QMetaObject::invokeMethod(this, [this, transmission] { OnTransmission(transmission); });
}

void Receiver::OnInputFailed(const QString &reason)
{
    // Stop only queues its work, so Failed is emitted before Stopped.
    Stop();
    Q_EMIT Failed(reason);
}

void Receiver::OnFinished()
{
    m_received = m_shared->received.load();
    m_running = false;
    Q_EMIT Stopped();
}

void Receiver::StartRecording(const QString &path)
{
    if (!m_running) {
        Q_EMIT RecordingChanged(false, path, tr("the receiver is not listening"));
        return;
    }
    std::shared_ptr<Shared> shared = m_shared;
    QMetaObject::invokeMethod(m_audioContext, [this, shared, path] {
        // Checked again on this thread, because a Stop queued earlier may have ended the listening
        // since the request.
        const QString error = shared->sampleRate > 0 && shared->waterfall
                                  ? shared->recorder.Open(path, shared->sampleRate)
                                  : tr("the receiver is not listening");
        QMetaObject::invokeMethod(this, [this, path, error] {
            m_recording = error.isEmpty();
            Q_EMIT RecordingChanged(m_recording, path, error);
        });
    });
}

void Receiver::StopRecording()
{
    std::shared_ptr<Shared> shared = m_shared;
    QMetaObject::invokeMethod(m_audioContext, [this, shared] {
        if (!shared->recorder.IsOpen())
            return;
        const QString path = shared->recorder.Path();
        shared->recorder.Close();
        QMetaObject::invokeMethod(this, [this, path] {
            m_recording = false;
            Q_EMIT RecordingChanged(false, path, {});
        });
    });
}

void Receiver::LockOn(double hz)
{
    m_locked = true;
    // Frequencies of an earlier lock must not judge new parts. Until the first line arrives the
    // track is empty, and OnPart lets every part through.
    m_lockTrack.clear();
    std::shared_ptr<Shared> shared = m_shared;
    QMetaObject::invokeMethod(m_audioContext, [shared, hz] {
        shared->locked = true;
        shared->lockHz = hz;
    });
    Q_EMIT TrackChanged(hz, true);
}

void Receiver::Unlock()
{
    m_locked = false;
    m_lockTrack.clear();
    std::shared_ptr<Shared> shared = m_shared;
    QMetaObject::invokeMethod(m_audioContext, [shared] { shared->locked = false; });
    Q_EMIT TrackChanged(m_decoderTrackHz, false);
}

double Receiver::DecoderCpuSeconds() const
{
    return m_decoderCpu.load();
}

double Receiver::TrackedFrequencyHz() const
{
    if (m_locked && !m_lockTrack.empty())
        return m_lockTrack.back().second;
    return m_decoderTrackHz;
}

void Receiver::OnLine(const QList<float> &line, double seconds, double lockedHz)
{
    Q_EMIT WaterfallLine(line);
    if (!m_locked || lockedHz <= 0)
        return;
    // Lines arrive in time order, which keeps the track sorted for the search in LockedHzAt. At
    // 200 seconds, entries from before 20 are dropped, but one always stays.
    m_lockTrack.emplace_back(seconds, lockedHz);
    // Long enough for the longest part.
    while (m_lockTrack.size() > 1 && seconds - m_lockTrack.front().first > 180)
        m_lockTrack.pop_front();
    Q_EMIT TrackChanged(lockedHz, true);
}

// The lock frequency at the first line ending at or after `seconds`, else the newest. With lines
// at 10.0, 10.1 and 10.2, a time of 10.15 gives the one at 10.2, and 12 does too. The track must
// not be empty.
double Receiver::LockedHzAt(double seconds) const
{
    auto it = std::lower_bound(m_lockTrack.begin(), m_lockTrack.end(), seconds,
                               [](const auto &entry, double t) { return entry.first < t; });
    if (it == m_lockTrack.end())
        return m_lockTrack.back().second;
    return it->second;
}

void Receiver::OnPart(const DecodedPart &part)
{
    // Compared with the lock at the part's own time, since the tone may have drifted by the time
    // it is decoded. With a tolerance of 30 Hz and the lock at 1500, a part at 1540 is dropped.
    if (m_locked && !m_lockTrack.empty() &&
        std::abs(part.frequencyHz - LockedHzAt(part.timeSeconds)) > m_options.lockToleranceHz)
        return;
    if (std::ranges::find(m_passedTransmissions, part.transmission) ==
        m_passedTransmissions.end()) {
        // Each number is listed once and the newest 16 are kept. Parts heard without a lock count
        // too, so their transmission still passes if a lock is set before it ends.
        m_passedTransmissions.push_back(part.transmission);
        if (m_passedTransmissions.size() > 16)
            m_passedTransmissions.pop_front();
    }
    Q_EMIT PartHeard(part);
}

// Locked onto a tone, only the lines of transmissions heard there.
void Receiver::OnTransmission(const DecodedTransmission &transmission)
{
    if (m_locked && std::ranges::find(m_passedTransmissions, transmission.transmission) ==
                        m_passedTransmissions.end())
        return;
    Q_EMIT TransmissionHeard(transmission);
}

} // namespace veltrasat

#pragma once

#include "cw/beacondecoder.h"
#include "receiver/audioinput.h"
#include "receiver/waterfall.h"

#include <QList>
#include <QObject>
#include <QThread>

#include <atomic>
#include <deque>
#include <memory>
#include <utility>

Q_DECLARE_METATYPE(veltrasat::DecodedPart)

namespace veltrasat {

struct ReceiverOptions
{
    // How often the decoder searches its buffered audio besides the ends of
    // words it sees: the latency of parts too weak to be seen keyed, and
    // most of the CPU time.
    double decoderUpdateSeconds = 2;
    WaterfallOptions waterfall;
    // How far a part heard may lie from the locked tone and still count.
    double lockToleranceHz = 150;
};

// Listens to an audio input: records it when asked, cuts it into waterfall
// lines and levels on one worker thread, decodes it on another, and reports
// everything by queued signals on the thread it lives on. Nothing here waits
// for audio or for the decoder.
class Receiver : public QObject
{
    Q_OBJECT
public:
    explicit Receiver(ReceiverOptions options = {}, QObject *parent = nullptr);
    // Stops listening; the recording is closed and the threads joined.
    ~Receiver() override;

    // Takes the input over and starts it; false when it would not start
    // (Failed has said why).
    bool Start(std::unique_ptr<AudioInput> input);
    // Stops the input; what was heard is decoded to its end, the recording
    // is closed, then Stopped comes.
    void Stop();
    // Listening, or finishing after Stop.
    bool IsRunning() const { return m_running; }
    AudioInput *Input() const { return m_input.get(); }
    int SampleRate() const { return m_sampleRate; }

    // Records from now on into `path` (a WAV file); RecordingChanged tells
    // whether it could. Recording ends with StopRecording or with the input.
    void StartRecording(const QString &path);
    void StopRecording();
    bool IsRecording() const { return m_recording; }

    // Follows the strongest tone near `hz` instead of the decoder's choice,
    // and passes only parts heard near it.
    void LockOn(double hz);
    void Unlock();
    bool IsLocked() const { return m_locked; }
    // The tone followed now: the locked one, else the decoder's; 0 when none.
    double TrackedFrequencyHz() const;

    // Samples that reached the receiver, and those the decoder has taken.
    qint64 SamplesReceived() const { return m_received; }
    qint64 SamplesDecoded() const { return m_decoded.load(); }
    // Processor time the decoder thread has spent decoding, where the
    // system can tell (else 0).
    double DecoderCpuSeconds() const;
    const WaterfallOptions &Waterfall() const { return m_options.waterfall; }

Q_SIGNALS:
    // One line of the waterfall, dB over full scale from the low edge up.
    void WaterfallLine(const QList<float> &line);
    // The tone followed, after each line (locked) or search (automatic).
    void TrackChanged(double hz, bool locked);
    void LevelChanged(float rmsDb, float peakDb);
    void PartHeard(const veltrasat::DecodedPart &part);
    // A transmission is over: its whole line of text, with the likeliest
    // reading of the parts too faint to report.
    void TransmissionHeard(const veltrasat::DecodedTransmission &transmission);
    void RecordingChanged(bool recording, const QString &path, const QString &error);
    // The input stopped by itself or would not start; decoding stops.
    void Failed(const QString &reason);
    // After Stop or a failure: everything heard is decoded, the file closed.
    void Stopped();

private:
    struct Shared;
    void OnLine(const QList<float> &line, double seconds, double lockedHz);
    void PostHeard(BeaconDecoder &decoder);
    void OnPart(const DecodedPart &part);
    void OnTransmission(const DecodedTransmission &transmission);
    void OnInputFailed(const QString &reason);
    void OnFinished();
    double LockedHzAt(double seconds) const;

    ReceiverOptions m_options;
    std::shared_ptr<Shared> m_shared;
    QThread m_audioThread;
    QThread m_decodeThread;
    QObject *m_audioContext = nullptr;  // lives on m_audioThread
    QObject *m_decodeContext = nullptr; // lives on m_decodeThread
    std::unique_ptr<AudioInput> m_input;
    int m_sampleRate = 0;
    bool m_running = false;
    bool m_recording = false;
    bool m_locked = false;
    double m_decoderTrackHz = 0;
    qint64 m_received = 0;
    std::atomic<qint64> m_decoded{0};
    std::atomic<double> m_decoderCpu{0};
    std::deque<std::pair<double, double>> m_lockTrack; // seconds, Hz while locked
    std::deque<int> m_passedTransmissions;             // the latest whose parts were passed on
};

} // namespace veltrasat

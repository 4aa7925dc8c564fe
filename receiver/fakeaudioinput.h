#pragma once

#include "receiver/audioinput.h"

#include <QElapsedTimer>
#include <QTimer>

#include <vector>

namespace veltrasat {

struct FakeAudioOptions
{
    double pace = 1;            // 1: real time; 10: ten times as fast
    int blockMilliseconds = 20; // how often a block comes, in wall-clock time
    bool refuseFormat = false;  // Start fails as a device refusing the format would
    bool loop = false;          // start again at the end instead of falling silent
};

// A sound card that plays given samples at a steady pace, driven by a timer:
// each tick delivers what the elapsed time is due, so none is dropped or
// doubled however late a tick comes. After the end it delivers nothing more.
class FakeAudioInput : public AudioInput
{
    Q_OBJECT
public:
    FakeAudioInput(std::vector<float> samples, int sampleRate, FakeAudioOptions options = {},
                   QObject *parent = nullptr);

    bool Start() override;
    void Stop() override;
    int SampleRate() const override { return m_sampleRate; }
    QString Name() const override;

    // The device disappears as if unplugged: delivery stops and Failed says so.
    void Lose();
    // Samples delivered since Start.
    qint64 Delivered() const { return m_delivered; }
    // Milliseconds since Start, on the clock that paces the delivery.
    qint64 ElapsedMilliseconds() const { return m_clock.elapsed(); }

private:
    void Tick();

    std::vector<float> m_samples;
    int m_sampleRate;
    FakeAudioOptions m_options;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_delivered = 0;
};

} // namespace veltrasat

#pragma once

#include "receiver/audioinput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QTimer>

#include <memory>

class QAudioSource;
class QIODevice;
class QMediaDevices;

namespace veltrasat {

// A sound card input through Qt Multimedia, mixed to mono. It asks for
// 48 kHz mono float, then 16-bit, then takes what the device prefers.
class QtAudioInput : public AudioInput
{
    Q_OBJECT
public:
    explicit QtAudioInput(const QAudioDevice &device, QObject *parent = nullptr);
    ~QtAudioInput() override;

    bool Start() override;
    void Stop() override;
    int SampleRate() const override { return m_format.sampleRate(); }
    QString Name() const override;

private:
    void Read();
    void Fail(const QString &reason);
    void CheckDeviceStillThere();
    void Watch();

    QAudioDevice m_device;
    QAudioFormat m_format;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_io = nullptr;
    QMediaDevices *m_devices = nullptr;
    QTimer m_watchdog; // looks for the device now and then
};

} // namespace veltrasat

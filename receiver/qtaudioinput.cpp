/*
 * Captures sound from one device through QAudioSource and emits it as blocks of mono floats. Start
 * settles on a format, opens the source and connects its device to Read, which converts the raw
 * bytes and emits Samples. A lost device can show up in three ways: a state change of the source,
 * a change of the device list, or the periodic check. They end in Fail, which stops the capture
 * before it reports the reason.
 */
#include "receiver/qtaudioinput.h"

#include <QAudioSource>
#include <QMediaDevices>

#include <cstring>

namespace veltrasat {

namespace {

// The block as mono floats: the channels of each frame averaged.
template <typename Sample>
QList<float> MixToMono(const QByteArray &bytes, int channels, float scale, float offset)
{
    // Whole frames only: 10 bytes of 16-bit stereo make 2 frames, and the 2 bytes left over are
    // ignored.
    const qsizetype frames = bytes.size() / qsizetype(sizeof(Sample) * size_t(channels));
    QList<float> block(frames);
    const char *data = bytes.constData();
    for (qsizetype f = 0; f < frames; ++f) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) {
            Sample value;
            // Copied rather than read through a cast pointer, which would break the alignment and
            // aliasing rules for a byte buffer.
            std::memcpy(&value, data + (f * channels + c) * qsizetype(sizeof(Sample)),
                        sizeof(Sample));
            // The offset goes first, then the scale: unsigned bytes use 128 and 1/128, so 0
            // becomes -1, 128 becomes 0 and 255 about 0.992.
            sum += (float(value) - offset) * scale;
        }
        block[f] = sum / float(channels);
    }
    return block;
}

} // namespace

QtAudioInput::QtAudioInput(const QAudioDevice &device, QObject *parent)
    : AudioInput(parent), m_device(device)
{
    connect(&m_watchdog, &QTimer::timeout, this, &QtAudioInput::Watch);
}

QtAudioInput::~QtAudioInput()
{
    Stop();
}

QString QtAudioInput::Name() const
{
    return m_device.description();
}

bool QtAudioInput::Start()
{
    if (m_device.isNull()) {
        Fail(tr("No audio input was found. Connect the receiver's audio to the computer and "
                "choose it here."));
        return false;
    }
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    // Each fallback is tried only when the one before is refused. The preferred format may have
    // another rate and channel count, so later code reads m_format and not the constants above.
    if (!m_device.isFormatSupported(format))
        format.setSampleFormat(QAudioFormat::Int16);
    if (!m_device.isFormatSupported(format))
        format = m_device.preferredFormat();
    if (!format.isValid() || format.sampleFormat() == QAudioFormat::Unknown ||
        !m_device.isFormatSupported(format)) {
        Fail(tr("The audio input \"%1\" refused every sample format the receiver can use.")
                 .arg(Name()));
        return false;
    }
    m_format = format;
    m_source = std::make_unique<QAudioSource>(m_device, m_format);
    // Half a second of slack: the window may be busy for a moment.
    m_source->setBufferSize(m_format.bytesForDuration(500000));
    connect(m_source.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        // An ordinary stop carries NoError and is not reported; only a stop with an error counts
        // as a failure.
        if (state == QAudio::StoppedState && m_source && m_source->error() != QAudio::NoError)
            Fail(tr("The audio input \"%1\" stopped delivering sound: it was probably "
                    "disconnected.")
                     .arg(Name()));
    });
    // The source owns the device it returns, so m_io is only borrowed and has to be cleared
    // whenever the source goes.
    m_io = m_source->start();
    if (!m_io || m_source->error() != QAudio::NoError) {
        m_source.reset();
        m_io = nullptr;
        Fail(tr("The audio input \"%1\" could not be opened: it may be in use, or it refused "
                "the format (%2 Hz).")
                 .arg(Name())
                 .arg(m_format.sampleRate()));
        return false;
    }
    connect(m_io, &QIODevice::readyRead, this, &QtAudioInput::Read);
    m_watchdog.start(500);
    m_devices = new QMediaDevices(this);
    connect(m_devices, &QMediaDevices::audioInputsChanged, this,
            &QtAudioInput::CheckDeviceStillThere);
    return true;
}

void QtAudioInput::Stop()
{
    // The order matters: the source is disconnected first, so that stopping it cannot come back
    // here through Fail; then Read fetches the last bytes while m_io is still valid; only then is
    // the source stopped. A second call finds null pointers and does nothing.
    m_watchdog.stop();
    if (m_source) {
        m_source->disconnect(this);
        Read();
        m_source->stop();
        // It may be stopping from inside its own signal.
        m_source.release()->deleteLater();
    }
    m_io = nullptr;
    delete m_devices;
    m_devices = nullptr;
}

void QtAudioInput::Read()
{
    if (!m_io)
        return;
    const QByteArray bytes = m_io->readAll();
    if (bytes.isEmpty())
        return;
    const int channels = std::max(1, m_format.channelCount());
    QList<float> block;
    switch (m_format.sampleFormat()) {
    case QAudioFormat::UInt8:
        block = MixToMono<quint8>(bytes, channels, 1.0f / 128, 128);
        break;
    case QAudioFormat::Int16:
        block = MixToMono<qint16>(bytes, channels, 1.0f / 32768, 0);
        break;
    case QAudioFormat::Int32:
        block = MixToMono<qint32>(bytes, channels, 1.0f / 2147483648.0f, 0);
        break;
    case QAudioFormat::Float:
        block = MixToMono<float>(bytes, channels, 1.0f, 0);
        break;
    default:
        return;
    }
    // Fewer bytes than one frame give an empty block, which is not passed on.
    if (!block.isEmpty())
        Q_EMIT Samples(block);
}

void QtAudioInput::CheckDeviceStillThere()
{
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    if (std::none_of(inputs.begin(), inputs.end(),
                     [this](const QAudioDevice &d) { return d.id() == m_device.id(); }))
        Fail(tr("The audio input \"%1\" has disappeared (unplugged or switched off).").arg(Name()));
}

void QtAudioInput::Watch()
{
    // The device list may change without a signal, and a sound server may
    // move the stream of a removed device elsewhere without an error.
    CheckDeviceStillThere();
}

void QtAudioInput::Fail(const QString &reason)
{
    // Stopped first, so that a slot connected to Failed finds the capture already closed and may
    // itself call Stop again without effect.
    Stop();
    Q_EMIT Failed(reason);
}

} // namespace veltrasat

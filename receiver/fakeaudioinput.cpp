/*
 * Turns elapsed time into a sample count and emits what is not yet delivered. Start resets the
 * count and the clock that Tick reads at each timeout. Stop and Lose end delivery by halting the
 * timer.
 */
#include "receiver/fakeaudioinput.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace veltrasat {

FakeAudioInput::FakeAudioInput(std::vector<float> samples, int sampleRate, FakeAudioOptions options,
                               QObject *parent)
    : AudioInput(parent), m_samples(std::move(samples)), m_sampleRate(sampleRate),
      m_options(options)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FakeAudioInput::Tick);
}

QString FakeAudioInput::Name() const
{
    return u"Test signal"_s;
}

bool FakeAudioInput::Start()
{
    if (m_options.refuseFormat) {
        Q_EMIT Failed(tr("The audio input refused every sample format the receiver can use."));
        return false;
    }
    m_delivered = 0;
    m_clock.start();
    m_timer.start(std::max(1, m_options.blockMilliseconds));
    return true;
}

void FakeAudioInput::Stop()
{
    m_timer.stop();
}

void FakeAudioInput::Lose()
{
    // A second call, or one after Stop, emits nothing.
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    Q_EMIT Failed(
        tr("The audio input \"%1\" has disappeared (unplugged or switched off).").arg(Name()));
}

void FakeAudioInput::Tick()
{
    // Counted from Start, so rounding never adds up: 1 s at 8000 Hz and pace 10 makes 80000 due.
    qint64 due = qint64(double(m_clock.nsecsElapsed()) * 1e-9 * m_sampleRate * m_options.pace);
    if (!m_options.loop)
        due = std::min(due, qint64(m_samples.size()));
    // Without looping, due stays at the sample count after the end.
    if (due <= m_delivered)
        return;
    QList<float> block(due - m_delivered, 0.0f);
    const qint64 size = qint64(m_samples.size());
    for (qint64 i = 0; i < block.size(); ++i) {
        qint64 at = m_delivered + i;
        // With no samples the modulo would divide by zero; the block stays silent.
        if (m_options.loop && size > 0)
            at %= size;
        if (at < size)
            block[i] = m_samples[size_t(at)];
    }
    m_delivered = due;
    Q_EMIT Samples(block);
}

} // namespace veltrasat

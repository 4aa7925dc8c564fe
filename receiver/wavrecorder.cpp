/*
 * Records float audio through libsndfile as a mono 16-bit PCM WAV file and hands failures back as
 * text.
 */
#include "receiver/wavrecorder.h"

#include <sndfile.h>

#include <QFile>

namespace veltrasat {

WavRecorder::~WavRecorder()
{
    Close();
}

QString WavRecorder::Open(const QString &path, int sampleRate)
{
    // Finishes an earlier recording first; otherwise its handle would be lost when m_file is
    // overwritten below. If the new open fails, the recorder stays closed.
    Close();
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return QString::fromUtf8(sf_strerror(nullptr));
    sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    // Samples beyond full scale are clipped, not wrapped round.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    m_file = file;
    m_path = path;
    m_frames = 0;
    return {};
}

QString WavRecorder::Write(std::span<const float> samples)
{
    if (!m_file || samples.empty())
        return {};
    const sf_count_t written = sf_write_float(m_file, samples.data(), sf_count_t(samples.size()));
    // A short write still counts what was written; with one channel, samples and frames are the
    // same number.
    m_frames += written;
    if (written != sf_count_t(samples.size()))
        return QString::fromUtf8(sf_strerror(m_file));
    return {};
}

void WavRecorder::Close()
{
    if (m_file)
        sf_close(m_file);
    m_file = nullptr;
}

} // namespace veltrasat

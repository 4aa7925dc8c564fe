#pragma once

#include <QString>

#include <span>

struct sf_private_tag;

namespace veltrasat {

// Writes incoming audio to a mono 16-bit WAV file. The header is brought up
// to date after every block, so even a file cut off by a crash can be read;
// Close (or the destructor) finishes it.
class WavRecorder
{
public:
    WavRecorder() = default;
    ~WavRecorder();
    WavRecorder(const WavRecorder &) = delete;
    WavRecorder &operator=(const WavRecorder &) = delete;

    // Creates or replaces the file; returns why it could not, or empty.
    QString Open(const QString &path, int sampleRate);
    // Returns why the samples could not be written, or empty.
    QString Write(std::span<const float> samples);
    void Close();

    bool IsOpen() const { return m_file != nullptr; }
    const QString &Path() const { return m_path; }
    qint64 FramesWritten() const { return m_frames; }

private:
    sf_private_tag *m_file = nullptr;
    QString m_path;
    qint64 m_frames = 0;
};

} // namespace veltrasat

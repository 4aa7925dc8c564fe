/*
 * Streams a recording's float samples into a mono sound file through libsndfile, which converts
 * them to the format asked for.
 */
#include "cwsim/soundfile.h"

#include <QFile>

#include <algorithm>

namespace veltrasat {

bool WriteRecording(const QString &path, const SimulatedRecording &recording, int format,
                    double compression)
{
    SF_INFO info{};
    info.samplerate = recording.sampleRate;
    info.channels = 1;
    info.format = format;
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    if (compression >= 0)
        sf_command(file, SFC_SET_COMPRESSION_LEVEL, &compression, sizeof compression);
    // A block at a time: libvorbis crashes when handed a long recording at once.
    constexpr size_t Block = 4096;
    bool written = true;
    for (size_t at = 0; written && at < recording.samples.size(); at += Block) {
        const auto count = sf_count_t(std::min(Block, recording.samples.size() - at));
        written = sf_write_float(file, recording.samples.data() + at, count) == count;
    }
    // sf_close stands first so that it runs after a failed write too; with the operands swapped,
    // && would skip it and leak the handle.
    return sf_close(file) == 0 && written;
}

} // namespace veltrasat

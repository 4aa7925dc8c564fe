/*
 * Sets fixed options for a simulated beacon and saves a recording's float samples as a mono WAV
 * file through libsndfile.
 */
#include "support/wavfile.h"

#include <QFile>

#include <sndfile.h>

namespace veltrasat::test {

bool WriteWav(const QString &path, const SimulatedRecording &recording)
{
    SF_INFO info{};
    info.samplerate = recording.sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // The encoded name is a temporary that lives until this statement ends, long enough for the
    // call.
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    const auto count = sf_count_t(recording.samples.size());
    const bool written = sf_write_float(file, recording.samples.data(), count) == count;
    // Closing comes first in the condition so that a short write still releases the handle.
    return sf_close(file) == 0 && written;
}

BeaconSimOptions CleanBeacon(std::uint64_t seed)
{
    BeaconSimOptions options;
    options.snrDb = 10;
    options.wpm = 25;
    options.leadSeconds = 0.5;
    options.trailSeconds = 0.5;
    // Only the seed varies between callers.
    options.seed = seed;
    return options;
}

} // namespace veltrasat::test

/*
 * Supplies tests with fixed beacon settings and hands recordings to WriteRecording, returning its
 * result unchanged.
 */
#include "support/wavfile.h"

#include "cwsim/soundfile.h"

namespace veltrasat::test {

bool WriteWav(const QString &path, const SimulatedRecording &recording)
{
    return WriteRecording(path, recording);
}

BeaconSimOptions CleanBeacon(std::uint64_t seed)
{
    // Of the values set here, only the seed varies between calls.
    BeaconSimOptions options;
    options.snrDb = 10;
    options.wpm = 25;
    options.leadSeconds = 0.5;
    options.trailSeconds = 0.5;
    options.seed = seed;
    return options;
}

} // namespace veltrasat::test

#pragma once

#include "cwsim/beaconsim.h"

#include <QString>

#include <sndfile.h>

namespace veltrasat {

// Writes a simulated recording as a sound file in `format` (libsndfile's
// format bits); `compression` is libsndfile's level for lossy formats, 0 the
// best sound and 1 the smallest file, and negative for the format's default.
bool WriteRecording(const QString &path, const SimulatedRecording &recording,
                    int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16, double compression = -1);

} // namespace veltrasat

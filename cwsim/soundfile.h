#pragma once

#include "cwsim/beaconsim.h"

#include <QString>

#include <sndfile.h>

#include <array>

namespace veltrasat {

// The formats stations publish recordings in, by the names the evaluation
// and the benchmarks know them by.
struct SoundFormat
{
    const char *name;
    int format; // libsndfile's format bits
};
inline constexpr std::array SoundFormats = {
    SoundFormat{"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    SoundFormat{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
    SoundFormat{"vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    SoundFormat{"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS},
    SoundFormat{"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
};

// Writes a simulated recording as a sound file in `format` (libsndfile's
// format bits); `compression` is libsndfile's level for lossy formats, 0 the
// best sound and 1 the smallest file, and negative for the format's default.
bool WriteRecording(const QString &path, const SimulatedRecording &recording,
                    int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16, double compression = -1);

} // namespace veltrasat

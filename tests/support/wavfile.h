#pragma once

#include "cwsim/beaconsim.h"

#include <QString>

namespace veltrasat::test {

// Writes a simulated recording as a 16-bit WAV file; false when it cannot.
bool WriteWav(const QString &path, const SimulatedRecording &recording);

// A short, clean beacon of one transmission, different for each seed.
BeaconSimOptions CleanBeacon(std::uint64_t seed = 7);

} // namespace veltrasat::test

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veltrasat {

// What a simulated recording holds.
struct BeaconSimOptions
{
    int sampleRate = 8000;
    double snrDb = 10; // carrier power while keyed over noise power in 2500 Hz
    double wpm = 20;
    // Gaps between letters and between words, in units; a machine keys 3
    // and 7, Farnsworth spacing longer ones at the same speed of letters.
    double letterGapUnits = 3;
    double wordGapUnits = 7;
    // Keying weight: each mark this many units longer, the gap after it as
    // much shorter.
    double markWeightUnits = 0;
    double jitter = 0.05; // standard deviation of each element and gap, share of its length
    bool drift = false;   // a Doppler curve: up to 1.3 kHz, up to maxDriftRateHz at its middle
    double maxDriftRateHz = 230;
    double fadeDb = 0;        // depth of the tumbling fade
    double fadeMinPeriod = 3; // seconds from one null to the next, drawn between these
    double fadeMaxPeriod = 12;
    bool beacon = true;        // false: no beacon at all
    bool carrier = false;      // a steady carrier instead of the beacon
    bool otherStation = false; // a station nearby sending random five-character groups
    double otherMinHz = 80;    // its distance from the beacon, drawn between these
    double otherMaxHz = 400;
    // A steady carrier (a receiver's birdie) this many dB over the beacon,
    // somewhere in 400 to 2600 Hz; none at 0 or under.
    double birdieDb = 0;
    int transmissions = 1;
    // The chance that a part's values change from one sending to the next
    // (in the next transmission, or sent again in the same one); at 1 every
    // part is drawn anew.
    double changeChance = 1;
    // Seconds from a transmission's last element to the next call sign,
    // drawn between these.
    double pauseMinSeconds = 2;
    double pauseMaxSeconds = 6;
    double leadSeconds = 2;
    double trailSeconds = 2;
    double minSeconds = 0; // length at least, filled with noise
    std::uint64_t seed = 1;
};

struct SimulatedPart
{
    int part = 0;     // 1 .. 3
    std::string text; // as sent, cut letters kept
    double timeSeconds = 0;
    double endSeconds = 0; // the end of its last element
    // The fade at its faintest element and at its call sign's, dB under the
    // peak: 0 without fading.
    double faintestDb = 0;
    double callFaintestDb = 0;
};

struct SimulatedRecording
{
    int sampleRate = 0;
    std::vector<float> samples;
    std::vector<std::string> transmissions; // as sent, one a transmission
    std::vector<SimulatedPart> parts;
    double startFrequencyHz = 0;
    double birdieHz = 0;       // none at 0
    double otherStationHz = 0; // none at 0
    double otherStationDb = 0; // over the beacon
};

// Sets a range from "MIN,MAX" or one number; false, with the range as it
// was, unless 0 < MIN <= MAX.
bool ParseRange(std::string_view text, double &low, double &high);
// The same for the command-line option `name`, whose range is in `unit`;
// a range refused is said on standard error.
bool ParseRangeOption(std::string_view name, std::string_view unit, std::string_view text,
                      double &low, double &high);

// A reproducible recording: the same options give the same samples.
SimulatedRecording SimulateBeacon(const BeaconSimOptions &options);

} // namespace veltrasat

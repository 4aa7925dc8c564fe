#pragma once

#include <span>
#include <vector>

// The tones' paths through the spectra, bin by bin: the strongest ridge,
// and the mending of two paths beside each other. Used by the beacon
// decoder only.
namespace veltrasat::cw {

// The spectra the tones are found in: 64 ms every 32 ms at 8 kHz, over
// 300 to 2700 Hz.
constexpr int Rate = 8000;   // the decoder's own sample rate
constexpr int FftSize = 512; // 15.6 Hz bins for finding the tone
constexpr int Hop = 256;     // 32 ms between spectra
constexpr int FirstBin = 19; // 297 Hz
constexpr int LastBin = 173; // 2703 Hz
constexpr int Bins = LastBin - FirstBin + 1;
constexpr double BinHz = double(Rate) / FftSize;
// A smoothed spectral level this far over the noise is a keyed signal.
constexpr float KeyedLevel = 10;
// The second path keeps this far from the first (78 Hz, the low pass's
// skirt), but for a station of its own (KeepAway).
constexpr int KeptApartBins = 5;
// A path spanning this many bins where keyed sweeps (156 Hz).
constexpr int SweptBins = 10;

// The tone's path through the spectra: the ridge with the most energy. A
// tone drifts under half a bin a spectrum (245 Hz/s), so the path moves a
// bin at little cost only after a spectrum without a move; moving in two
// spectra running costs much more, as that is a hop to another station.
std::vector<int> StrongestPath(const std::vector<float> &ridge);

// Each bin's level averaged over a second either side: a station keyed
// steadily stands out there as a peak of its own, a tone sweeping past is
// spread thin.
std::vector<float> SteadyLevels(const std::vector<float> &levels);

// Keeps the next path away from `path`, a station it follows: the ridge
// loses much within KeptApartBins of it. Given the
// steady levels, a station of its own three to five bins away may still be
// followed, where they peak and the level stands within 20 dB of the
// station's; nearer, the station's own skirt and keying lie.
void KeepAway(const std::vector<int> &path, const std::vector<float> &levels,
              std::span<const float> steady, std::vector<float> &ridge);

// Where a transmission ends beside another station, the path may slide off
// the tone towards that station before the tone's last marks: reaching the
// station early gains it more than the tone's skirt costs, and a slide is
// as cheap as Doppler. Where the tone the path left is still keyed, and
// louder than where the path went, and falls silent for a second within a
// few spectra, the path keeps to the tone until then.
void KeepToEnd(std::vector<int> &path, const std::vector<float> &levels);

// Where one path leaves a station keyed before it left, for up to 1.3 s,
// onto the station the other path keeps while that one is keyed, and
// comes back, pushing the other path aside meanwhile (the strongest path
// takes the other station through its own station's word gap), both are
// put back on their stations. Once the paths' trades are undone
// (Untangle), the stations they keep are plain, and a visit is put back
// too where it did not push the other path aside.
enum class Visits {
    PushingAside, // before the trades are undone
    Any,          // after
};
void KeepStations(std::vector<int> &a, std::vector<int> &b, const std::vector<float> &levels,
                  Visits visits = Visits::PushingAside);

// With two stations keyed near each other, the strongest path may hop
// over to the other station, and the next path, kept away from it, leaves
// that station at the same time. Each such hop is undone by trading the
// paths' tails, so that each keeps to one station. A hop is a step off the
// pace a path keeps: a tone sweeping fast near closest approach, and the
// other path crossing its skirt, trade nothing. The paths may also trade
// stations more slowly, sliding over a second or so; that is undone where
// both lay still before and lie still after, each where the other was.
void Untangle(std::vector<int> &a, std::vector<int> &b, const std::vector<float> &levels);

// Whether a path, where keyed, spans SweptBins or more: a tone drifting,
// past whatever lies beside it.
bool Sweeps(const std::vector<int> &path, const std::vector<float> &levels);

// Whether a tone on one path may have drifted past a station on the other:
// the paths come within a few bins of each other somewhere, both keyed
// there, and one of them sweeps over many. There the tone may leave its
// path for the other one, each path taking the other's station, as two
// paths never cross.
bool MayCross(const std::vector<int> &a, const std::vector<int> &b,
              const std::vector<float> &levels);

} // namespace veltrasat::cw

#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace veltrasat {

// One message part as the decoder heard it.
struct DecodedPart
{
    int part = 0;           // 0 for the call sign, 1 .. 3 for telemetry
    QString text;           // as heard, cut letters kept: "V EBANDT 4A"
    double timeSeconds = 0; // start of its first element in the recording
    double frequencyHz = 0; // tone at that time
    double speedWpm = 0;
    double snrDb = 0; // carrier while keyed over noise in 2500 Hz
    // 0.5 .. 1: the weakest character against its best rival; for a part
    // read alike in two transmissions, both readings' together.
    double confidence = 0;
    int transmission = 0; // counts the call signs heard, from 0
};

// One transmission as heard: the call sign and its parts, one line of text.
struct DecodedTransmission
{
    int transmission = 0;
    double timeSeconds = 0;
    // "QQ0ZZ/1 A U 41 V EBANDT 4A": the call sign, then its parts in the order
    // sent: those reported, and the likeliest reading of those that fell
    // short of the margin a report needs but not far.
    QString text;
    // Where those readings lie in the text: the first character and length of
    // each. What lies outside them was reported.
    std::vector<std::pair<qsizetype, qsizetype>> readings = {};
};

struct BeaconDecoderOptions
{
    // How often the buffered audio is searched: often for a live receiver,
    // rarely for a file (each search covers the whole history).
    double updateSeconds = 30;
    // Also search as soon as a part may have ended where the tone is plainly
    // keyed: a live receiver then shows parts promptly with rare searches.
    bool searchAtWordEnds = false;
};

// Listens for the beacon in a stream of samples fed block by block. Memory
// stays constant: a little over two minutes of audio at 8 kHz.
class BeaconDecoder
{
public:
    explicit BeaconDecoder(double sampleRate, BeaconDecoderOptions options = {});
    ~BeaconDecoder();
    BeaconDecoder(const BeaconDecoder &) = delete;
    BeaconDecoder &operator=(const BeaconDecoder &) = delete;

    // Samples of one channel at the rate given; NaN and infinities count as
    // silence.
    void Feed(std::span<const float> samples);
    // The stream has ended: decodes what is left.
    void Finish();

    // The parts heard since the last call, in the order heard: a part that
    // another transmission vouches for comes after the parts sent since.
    std::vector<DecodedPart> TakeParts();
    // Transmissions that are over, nothing more to come to them, in order.
    std::vector<DecodedTransmission> TakeTransmissions();

    // Seconds of input consumed so far.
    double Seconds() const;
    // The tone tracked at the end of the last search, 0 when none.
    double TrackedFrequencyHz() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace veltrasat

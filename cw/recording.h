#pragma once

#include "cw/beacondecoder.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QIODevice;

namespace veltrasat {

enum class ChannelMode { Mix, First };

struct RecordingResult
{
    QString error; // why the recording could not be read; empty when it was
    bool cancelled = false;
    std::vector<DecodedPart> parts;
    std::vector<DecodedTransmission> transmissions;
    double durationSeconds = 0;
    int sampleRate = 0;
    int channels = 0;
};

// Share of the recording read so far, 0 .. 1; returning false cancels.
using DecodeProgress = std::function<bool(double share)>;
// Each part as soon as it is heard, before the whole recording is read.
using PartSink = std::function<void(const DecodedPart &part)>;

// Decodes a whole recording in any format libsndfile reads (WAV, FLAC,
// OGG/Vorbis, Opus, MP3, ...) at any sample rate, in constant memory. The
// device must be open for reading and seekable.
RecordingResult DecodeRecording(QIODevice &device, const DecodeProgress &progress = {},
                                const PartSink &sink = {}, ChannelMode mode = ChannelMode::Mix);
RecordingResult DecodeRecording(const QString &path, const DecodeProgress &progress = {},
                                const PartSink &sink = {}, ChannelMode mode = ChannelMode::Mix);

// Whether the device holds audio libsndfile can open; leaves it at its start.
bool IsRecording(QIODevice &device);

// The transmissions heard, one a line, cut letters as letters.
QStringList TranscriptLines(const RecordingResult &result);

} // namespace veltrasat

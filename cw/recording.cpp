/*
 * Decodes a recorded beacon transmission from a device or path into parts and transmissions. Open
 * checks the device and lets libsndfile read it through the callbacks; DecodeRecording then feeds
 * mono blocks to a BeaconDecoder, handing each part to the sink as it emerges and keeping it in
 * the result. The decoder must be finished and drained once more before the results are sorted by
 * time. IsRecording runs the same opening checks without decoding.
 */
#include "cw/recording.h"

#include "cw/tonepaths.h"

#include <QFile>
#include <QIODevice>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace veltrasat {

namespace {

// libsndfile reads through the Qt device, so a file, a buffer in memory or
// any seekable device decodes alike.
sf_count_t Length(void *device)
{
    return static_cast<QIODevice *>(device)->size();
}

// SEEK_SET needs no adjustment. With SEEK_END an offset of -10 in a 100-byte device lands on 90; a
// target before the start is refused with -1.
sf_count_t Seek(sf_count_t offset, int whence, void *user)
{
    auto *device = static_cast<QIODevice *>(user);
    qint64 target = offset;
    if (whence == SEEK_CUR)
        target += device->pos();
    else if (whence == SEEK_END)
        target += device->size();
    if (target < 0 || !device->seek(target))
        return -1;
    return device->pos();
}

// A device error is passed on as 0 bytes, which libsndfile takes as the end of the data.
sf_count_t Read(void *buffer, sf_count_t count, void *user)
{
    const qint64 read = static_cast<QIODevice *>(user)->read(static_cast<char *>(buffer), count);
    return read < 0 ? 0 : read;
}

// Fills the write slot of the callback table; files are opened with SFM_READ only.
sf_count_t Write(const void *, sf_count_t, void *)
{
    return 0;
}

sf_count_t Tell(void *user)
{
    return static_cast<QIODevice *>(user)->pos();
}

struct CloseFile
{
    void operator()(SNDFILE *file) const { sf_close(file); }
};
using SoundFile = std::unique_ptr<SNDFILE, CloseFile>;

SF_VIRTUAL_IO VirtualIo{Length, Seek, Read, Write, Tell};

// On failure returns null with the reason in `error`. The handle keeps a pointer to the device,
// which must outlive it.
SoundFile Open(QIODevice &device, SF_INFO &info, QString &error)
{
    if (!device.isOpen() || !device.isReadable()) {
        error = u"cannot be read"_s;
        return {};
    }
    if (device.isSequential()) {
        error = u"cannot be read from a stream; a file is needed"_s;
        return {};
    }
    device.seek(0);
    // libsndfile wants the format zeroed before opening for reading, and callers pass `info`
    // uninitialised.
    info = {};
    SoundFile file(sf_open_virtual(&VirtualIo, SFM_READ, &info, &device));
    if (!file) {
        error = device.size() == 0 ? u"is empty"_s
                                   : u"is not a recording that can be read (%1)"_s.arg(
                                         QString::fromUtf8(sf_strerror(nullptr)));
        return {};
    }
    if (info.channels < 1 || info.channels > 64) {
        error = u"has %1 channels"_s.arg(info.channels);
        return {};
    }
    if (info.samplerate < 4000 || info.samplerate > 768000) {
        error =
            u"has a sample rate of %1 Hz; 4000 to 768000 Hz can be decoded"_s.arg(info.samplerate);
        return {};
    }
    return file;
}

} // namespace

RecordingResult DecodeRecording(QIODevice &device, const DecodeProgress &progress,
                                const PartSink &sink, ChannelMode mode)
{
    RecordingResult result;
    SF_INFO info;
    SoundFile file = Open(device, info, result.error);
    if (!file)
        return result;
    // Taken before the Opus switch below, so this stays the rate the file opened with, while
    // decoding and the duration use the switched one.
    result.sampleRate = info.samplerate;
    result.channels = info.channels;
    // Opus decodes at any of its own rates, whatever the rate it was made
    // from: at the decoder's, it takes a fraction of the time that decoding
    // at 48 kHz and resampling does, and the passband is whole.
    if ((info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS) {
        int rate = cw::Rate;
        if (sf_command(file.get(), SFC_SET_ORIGINAL_SAMPLERATE, &rate, sizeof rate) == SF_TRUE)
            sf_command(file.get(), SFC_GET_CURRENT_SF_INFO, &info, sizeof info);
    }

    BeaconDecoderOptions options;
    options.updateSeconds = 60;
    BeaconDecoder decoder(info.samplerate, options);
    // The sink sees a part before it is moved into the result, in the order the decoder gives it,
    // which may differ from the final sorted order.
    const auto deliver = [&] {
        for (DecodedPart &part : decoder.TakeParts()) {
            if (sink)
                sink(part);
            result.parts.push_back(std::move(part));
        }
        for (DecodedTransmission &transmission : decoder.TakeTransmissions())
            result.transmissions.push_back(std::move(transmission));
    };

    // The block size sets how often the sink and progress can be called: 8192 frames are 0.17 s of
    // audio at 48 kHz, about 2 s at 4 kHz.
    constexpr sf_count_t Frames = 8192;
    const auto channels = size_t(info.channels);
    std::vector<float> interleaved(size_t(Frames) * channels);
    std::vector<float> mono(static_cast<size_t>(Frames));
    sf_count_t total = 0;
    const qint64 size = std::max<qint64>(1, device.size());
    while (true) {
        const sf_count_t read = sf_readf_float(file.get(), interleaved.data(), Frames);
        if (read <= 0)
            break;
        for (sf_count_t i = 0; i < read; ++i) {
            const float *frame = interleaved.data() + size_t(i) * channels;
            float value = frame[0];
            if (mode == ChannelMode::Mix && channels > 1) {
                double sum = 0;
                // A sample that is not finite counts as silence but still divides: 0.5 beside a
                // NaN gives 0.25.
                for (size_t c = 0; c < channels; ++c)
                    sum += std::isfinite(frame[c]) ? frame[c] : 0.0f;
                value = float(sum / double(channels));
            }
            mono[size_t(i)] = value;
        }
        decoder.Feed(std::span<const float>(mono.data(), size_t(read)));
        total += read;
        deliver();
        // Progress follows bytes consumed, not frames. Returning false cancels: the decoder is not
        // finished, and parts so far stay unsorted, with the duration of the audio fed.
        if (progress && !progress(std::clamp(double(device.pos()) / double(size), 0.0, 1.0))) {
            result.cancelled = true;
            result.durationSeconds = double(total) / info.samplerate;
            return result;
        }
    }
    decoder.Finish();
    deliver();
    // A part heard again may vouch for a reading of it made earlier, which is
    // then reported after the parts that followed it: a recording's parts
    // and transmissions go in the order sent.
    std::ranges::stable_sort(result.parts, {}, &DecodedPart::timeSeconds);
    std::ranges::stable_sort(result.transmissions, {}, &DecodedTransmission::timeSeconds);
    result.durationSeconds = double(total) / info.samplerate;
    if (progress)
        progress(1.0);
    return result;
}

RecordingResult DecodeRecording(const QString &path, const DecodeProgress &progress,
                                const PartSink &sink, ChannelMode mode)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        RecordingResult result;
        result.error = u"cannot be opened (%1)"_s.arg(file.errorString());
        return result;
    }
    return DecodeRecording(file, progress, sink, mode);
}

bool IsRecording(QIODevice &device)
{
    SF_INFO info;
    QString error;
    // The temporary handle closes within this statement, before the device is rewound for the next
    // reader.
    const bool audio = bool(Open(device, info, error));
    if (device.isOpen() && !device.isSequential())
        device.seek(0);
    return audio;
}

QStringList TranscriptLines(const RecordingResult &result)
{
    QStringList lines;
    for (const DecodedTransmission &transmission : result.transmissions)
        lines.append(transmission.text);
    return lines;
}

} // namespace veltrasat

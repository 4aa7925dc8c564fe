/*
 * Puts simulated beacon transmissions of known text into sound files and checks what
 * DecodeRecording reads back. Beacon() makes the signal, Write() stores it through libsndfile, and
 * Sent() and Heard() bring the simulator's parts and the decoder's into lists of one form that can
 * be compared. The tests vary the file format, the channel layout and the damage done to a file,
 * and also cover decoding from a device, the order of parts, and progress with cancelling. They
 * share only a temporary directory, where each writes the files it reads.
 */
#include "cw/recording.h"
#include "cwsim/beaconsim.h"
#include "decoder/messageentry.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace veltrasat;

namespace {

// Writes samples, one channel after the other in each frame, in a format
// libsndfile writes.
bool Write(const QString &path, int format, int rate, int channels,
           const std::vector<float> &interleaved)
{
    // The braces zero the fields not set below; for writing, libsndfile takes the rate, the
    // channels and the format from here.
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    // The count is in frames, not floats: 96000 interleaved stereo values are 48000 frames. An
    // empty vector writes none and leaves a file without audio.
    sf_writef_float(file, interleaved.data(), sf_count_t(interleaved.size()) / channels);
    // Closing brings the lengths in the header up to date, so it has to come before anything reads
    // the file.
    sf_close(file);
    return true;
}

// Callers choose only the rate and the seed; level and speed are the same for all of them.
SimulatedRecording Beacon(int rate, std::uint64_t seed)
{
    BeaconSimOptions options;
    options.sampleRate = rate;
    options.snrDb = 6;
    options.wpm = 25;
    options.seed = seed;
    return SimulateBeacon(options);
}

QStringList Sent(const SimulatedRecording &recording)
{
    // The decoder reports the callsign as an entry of its own ahead of the numbered parts, while
    // recording.parts holds only the numbered ones, so it is put in here. partsInTheOrderSent()
    // takes it off again with mid(1).
    QStringList sent{u"QQ0ZZ/1"_s};
    for (const SimulatedPart &part : recording.parts)
        sent.append(NormaliseCutNumbers(QString::fromStdString(part.text)));
    return sent;
}

// Normalised in the same way as Sent(), so that two spellings of a digit do not count as a
// difference.
QStringList Heard(const RecordingResult &result)
{
    QStringList heard;
    for (const DecodedPart &part : result.parts)
        heard.append(NormaliseCutNumbers(part.text));
    return heard;
}

} // namespace

class TestRecording : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void formats_data();
    void formats();
    void channels_data();
    void channels();
    void fromMemory();
    void partsInTheOrderSent();
    void progressAndCancel();
    void badFiles_data();
    void badFiles();
    void nothingHeard_data();
    void nothingHeard();

private:
    // One directory for the whole run, removed with the test object. The rows of a test reuse a
    // file name, so each row overwrites the file of the row before.
    QTemporaryDir dir_;
};

void TestRecording::formats_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rate");
    QTest::newRow("WAV 16 bit, 8 kHz") << u"a.wav"_s << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 8000;
    QTest::newRow("WAV float, 44.1 kHz")
        << u"b.wav"_s << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 44100;
    QTest::newRow("FLAC, 48 kHz") << u"c.flac"_s << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << 48000;
    QTest::newRow("OGG Vorbis, 22.05 kHz")
        << u"d.ogg"_s << (SF_FORMAT_OGG | SF_FORMAT_VORBIS) << 22050;
    // Opus encodes only at a few fixed rates; 48 kHz is one of them, 44.1 and 22.05 kHz are not.
    QTest::newRow("Opus, 48 kHz") << u"e.opus"_s << (SF_FORMAT_OGG | SF_FORMAT_OPUS) << 48000;
}

void TestRecording::formats()
{
    QFETCH(QString, name);
    QFETCH(int, format);
    QFETCH(int, rate);
    const SimulatedRecording recording = Beacon(rate, 11);
    const QString path = dir_.filePath(name);
    QVERIFY(Write(path, format, rate, 1, recording.samples));
    const RecordingResult result = DecodeRecording(path);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.sampleRate, rate);
    // The cast keeps the division from dropping the fraction. A tenth of a second is 2205 frames
    // at 22.05 kHz, which leaves room for a codec that pads the length.
    QVERIFY(std::abs(result.durationSeconds - double(recording.samples.size()) / rate) < 0.1);
    QCOMPARE(Heard(result), Sent(recording));
    // One pass has to stay one transmission, not be split at its pauses.
    QCOMPARE(result.transmissions.size(), size_t(1));
}

void TestRecording::channels_data()
{
    QTest::addColumn<ChannelMode>("mode");
    QTest::addColumn<bool>("beaconFirst");
    QTest::addColumn<bool>("heard");
    QTest::newRow("mix, beacon on the right") << ChannelMode::Mix << false << true;
    QTest::newRow("first, beacon on the left") << ChannelMode::First << true << true;
    // Hearing nothing here shows that First really leaves the second channel out; a mix would find
    // the beacon.
    QTest::newRow("first, beacon on the right") << ChannelMode::First << false << false;
}

void TestRecording::channels()
{
    QFETCH(ChannelMode, mode);
    QFETCH(bool, beaconFirst);
    QFETCH(bool, heard);
    const SimulatedRecording recording = Beacon(48000, 12);
    std::vector<float> stereo(recording.samples.size() * 2, 0.0f);
    // Frame 3 goes to index 6 when the beacon is first and to index 7 otherwise; the other channel
    // keeps its zeros.
    for (size_t i = 0; i < recording.samples.size(); ++i)
        stereo[2 * i + (beaconFirst ? 0 : 1)] = recording.samples[i];
    const QString path = dir_.filePath(u"stereo.wav"_s);
    QVERIFY(Write(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, stereo));
    const RecordingResult result = DecodeRecording(path, {}, {}, mode);
    QVERIFY(result.error.isEmpty());
    QCOMPARE(result.channels, 2);
    QCOMPARE(Heard(result), heard ? Sent(recording) : QStringList());
}

void TestRecording::fromMemory()
{
    const SimulatedRecording recording = Beacon(8000, 13);
    const QString path = dir_.filePath(u"memory.wav"_s);
    QVERIFY(Write(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, recording.samples));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    // The buffer works on `bytes` itself and makes no copy, so `bytes` must outlive it.
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QVERIFY(IsRecording(buffer));
    // The check has to leave the device at its start, because DecodeRecording() reads the same
    // buffer next.
    QCOMPARE(buffer.pos(), 0);
    std::vector<DecodedPart> streamed;
    // The callback is handed parts while decoding runs; by the end it must have seen as many as
    // the result holds.
    const RecordingResult result = DecodeRecording(
        buffer, {}, [&streamed](const DecodedPart &part) { streamed.push_back(part); });
    QCOMPARE(Heard(result), Sent(recording));
    QCOMPARE(streamed.size(), result.parts.size());
    QCOMPARE(TranscriptLines(result).size(), 1);
    QVERIFY(TranscriptLines(result).front().startsWith(u"QQ0ZZ/1 "_s));
}

// The second transmission vouches for a part of the first that fell short
// of its margin, reported after the second's parts.
void TestRecording::partsInTheOrderSent()
{
    // No sample rate is set here, so the simulator's default has to agree with the 8000 given to
    // Write() below.
    const SimulatedRecording recording = SimulateBeacon(
        {.snrDb = -9, .wpm = 30, .transmissions = 2, .changeChance = 0, .seed = 500002});
    const QString path = dir_.filePath(u"twice.wav"_s);
    QVERIFY(Write(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, recording.samples));
    const RecordingResult result = DecodeRecording(path);
    QVERIFY(result.error.isEmpty());
    QStringList heard;
    for (const DecodedPart &part : result.parts) {
        // Entries with part 0 carry no part number, as with the callsign, and are left out on both
        // sides of the comparison.
        if (part.part > 0)
            heard.append(NormaliseCutNumbers(part.text));
    }
    QCOMPARE(heard, Sent(recording).mid(1));
    // A part reported late has to be placed by the time it was sent, not by when it was reported.
    // Equal times pass.
    QVERIFY(std::ranges::is_sorted(result.parts, {}, &DecodedPart::timeSeconds));
    QCOMPARE(result.transmissions.size(), size_t(2));
    QVERIFY(result.transmissions[0].timeSeconds < result.transmissions[1].timeSeconds);
}

void TestRecording::progressAndCancel()
{
    // What is decoded does not matter here; the recording only has to be long enough for several
    // progress calls.
    BeaconSimOptions options;
    options.beacon = false;
    options.minSeconds = 30;
    const QString path = dir_.filePath(u"progress.wav"_s);
    QVERIFY(
        Write(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, SimulateBeacon(options).samples));
    QList<double> shares;
    const RecordingResult whole = DecodeRecording(path, [&shares](double share) {
        shares.append(share);
        return true;
    });
    QVERIFY(!whole.cancelled);
    QVERIFY(shares.size() > 3);
    QVERIFY(std::is_sorted(shares.begin(), shares.end()));
    QCOMPARE(shares.back(), 1.0);

    int calls = 0;
    // Returns true on the first call (1 < 2) and false on the second, which asks for the cancel. A
    // count still at 2 afterwards shows that no call followed the refusal.
    const RecordingResult cancelled =
        DecodeRecording(path, [&calls](double) { return ++calls < 2; });
    QVERIFY(cancelled.cancelled);
    QCOMPARE(calls, 2);
    // The duration covers what was read before the cancel, well short of the 30 seconds asked for.
    QVERIFY(cancelled.durationSeconds < 10);
}

void TestRecording::badFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray wav;
    {
        const QString path = dir_.filePath(u"whole.wav"_s);
        Write(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, Beacon(8000, 14).samples);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        wav = file.readAll();
    }
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text named .wav") << QByteArray("2009-10-12 14:02 UTC\nQQ0ZZ/1\n1 2 41\n");
    // A plain PCM WAV header takes 44 bytes, so 30 end inside its format chunk.
    QTest::newRow("header cut short") << wav.left(30);
    // The length is given because the literal holds zero bytes; without it the array would end
    // after five bytes.
    QTest::newRow("RIFF without WAVE") << QByteArray("RIFF\x24\x00\x00\x00JUNKdata", 16);
    QByteArray zeroRate = wav.left(44);
    // Bytes 24 to 27 of the header hold the sample rate; the rest of it stays as written.
    zeroRate.replace(24, 4, QByteArray(4, '\0'));
    QTest::newRow("sample rate 0") << zeroRate;
}

void TestRecording::badFiles()
{
    QFETCH(QByteArray, bytes);
    const QString path = dir_.filePath(u"bad.wav"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    const RecordingResult result = DecodeRecording(path);
    QVERIFY(!result.error.isEmpty());
    QVERIFY(result.parts.empty());
    // IsRecording() has to turn down the same bytes that DecodeRecording() reports an error for.
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QVERIFY(!IsRecording(buffer));
}

// These files are all well formed, so each must give an empty result and no error, unlike those of
// badFiles().
void TestRecording::nothingHeard_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<std::vector<float>>("samples");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> square(8000 * 20);
    // The sign flips every 4 samples, a period of 8: an unkeyed 1000 Hz tone at 8 kHz.
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 4) % 2 ? 1.0f : -1.0f;
    std::vector<float> poisoned(8000 * 20);
    for (size_t i = 0; i < poisoned.size(); ++i)
        poisoned[i] = i % 3 == 0 ? nan : i % 3 == 1 ? inf : -inf;
    const int pcm = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // 16-bit samples cannot hold NaN or infinity, so the poisoned row needs a float file.
    const int floats = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    QTest::newRow("no samples") << pcm << 8000 << 1 << std::vector<float>();
    QTest::newRow("one sample") << pcm << 44100 << 1 << std::vector<float>{0.5f};
    QTest::newRow("one stereo frame") << pcm << 48000 << 2 << std::vector<float>{0.5f, -0.5f};
    QTest::newRow("silence") << pcm << 8000 << 1 << std::vector<float>(8000 * 20, 0.0f);
    QTest::newRow("full-scale clipping") << pcm << 8000 << 1 << square;
    QTest::newRow("NaN and infinities") << floats << 8000 << 1 << poisoned;
    QTest::newRow("lowest rate") << pcm << 4000 << 1 << std::vector<float>(4000 * 5, 0.1f);
}

void TestRecording::nothingHeard()
{
    QFETCH(int, format);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(std::vector<float>, samples);
    const QString path = dir_.filePath(u"nothing.wav"_s);
    QVERIFY(Write(path, format, rate, channels, samples));
    const RecordingResult result = DecodeRecording(path);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QVERIFY(result.parts.empty());
    QVERIFY(result.transmissions.empty());
}

QTEST_GUILESS_MAIN(TestRecording)
#include "tst_recording.moc"

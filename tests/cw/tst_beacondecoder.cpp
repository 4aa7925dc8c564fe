#include "cw/beacondecoder.h"
#include "cwsim/beaconsim.h"
#include "decoder/messageentry.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;
using namespace veltrasat;

// Rows carry the simulated recording's options whole.
Q_DECLARE_METATYPE(veltrasat::BeaconSimOptions)

namespace {

// Fed block by block, then finished as a stream ends; `take` runs after
// each block and after the end.
void FeedInBlocks(BeaconDecoder &decoder, const SimulatedRecording &recording, size_t block,
                  const std::function<void()> &take)
{
    for (size_t at = 0; at < recording.samples.size(); at += block) {
        decoder.Feed(std::span<const float>(recording.samples)
                         .subspan(at, std::min(block, recording.samples.size() - at)));
        take();
    }
    decoder.Finish();
    take();
}

// The parts reported, and where `transmissions` is given, the transmissions.
std::vector<DecodedPart> Decode(const SimulatedRecording &recording, size_t block,
                                std::vector<DecodedTransmission> *transmissions = nullptr)
{
    BeaconDecoder decoder(recording.sampleRate);
    std::vector<DecodedPart> parts;
    FeedInBlocks(decoder, recording, block, [&] {
        for (DecodedPart &part : decoder.TakeParts())
            parts.push_back(part);
    });
    if (transmissions)
        *transmissions = decoder.TakeTransmissions();
    return parts;
}

// Fed as a receiver feeds it: a tenth of a second at a time, searching at
// word ends, and finished as a receiver stops. Each part reported goes to
// `heard` with the decoder as it stands then, until a check fails.
void FeedAsReceiver(const SimulatedRecording &recording,
                    const std::function<void(const BeaconDecoder &, const DecodedPart &)> &heard)
{
    BeaconDecoder decoder(recording.sampleRate, {.updateSeconds = 2, .searchAtWordEnds = true});
    FeedInBlocks(decoder, recording, size_t(recording.sampleRate / 10), [&] {
        for (const DecodedPart &part : decoder.TakeParts()) {
            if (QTest::currentTestFailed())
                return;
            heard(decoder, part);
        }
    });
}

// The telemetry parts sent, as digits, in the order sent.
QStringList Sent(const SimulatedRecording &recording)
{
    QStringList sent;
    for (const SimulatedPart &part : recording.parts)
        sent.append(NormaliseCutNumbers(QString::fromStdString(part.text)));
    return sent;
}

QStringList Heard(const std::vector<DecodedPart> &parts)
{
    QStringList heard;
    for (const DecodedPart &part : parts) {
        if (part.part > 0)
            heard.append(NormaliseCutNumbers(part.text));
    }
    return heard;
}

} // namespace

class TestBeaconDecoder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decodesBeacon_data();
    void decodesBeacon();
    void findsTheSpeed_data();
    void findsTheSpeed();
    void vouchesForPartsHeardAlike_data();
    void vouchesForPartsHeardAlike();
    void textReadsWhatWasHeard_data();
    void textReadsWhatWasHeard();
    void nothingWrongReported_data();
    void nothingWrongReported();
    void liveReportsEachPartRightAndPromptly_data();
    void liveReportsEachPartRightAndPromptly();
    void watchesTheBeaconBesideAnotherStation();
    void keepsTheTransmissionOpenWhileAPartComes();
    void readsNothingOverAPartReported();
    void searchesOnBehindACallSignThatTookAnothersPlace();
    void partCarriesWhereAndHow_data();
    void partCarriesWhereAndHow();
    void confidenceSaysHeard_data();
    void confidenceSaysHeard();
    void blockSizeDoesNotMatter();
    void nothingFromNoise_data();
    void nothingFromNoise();
    void badSamples_data();
    void badSamples();
    void simulatorReadsRanges_data();
    void simulatorReadsRanges();
};

void TestBeaconDecoder::decodesBeacon_data()
{
    QTest::addColumn<BeaconSimOptions>("options");
    QTest::newRow("8 kHz, strong") << BeaconSimOptions{.snrDb = 10, .wpm = 20, .seed = 1};
    QTest::newRow("44.1 kHz, 0 dB")
        << BeaconSimOptions{.sampleRate = 44100, .snrDb = 0, .wpm = 25, .seed = 2};
    QTest::newRow("48 kHz, Doppler")
        << BeaconSimOptions{.sampleRate = 48000, .snrDb = 3, .wpm = 30, .drift = true, .seed = 3};
    QTest::newRow("slow, two transmissions")
        << BeaconSimOptions{.snrDb = 6, .wpm = 15, .transmissions = 2, .seed = 4};
    // Transmissions a word gap apart, with no pause between them: the last
    // part before the next call sign was once lost whole.
    QTest::newRow("transmissions back to back") << BeaconSimOptions{.snrDb = 10,
                                                                    .wpm = 15,
                                                                    .transmissions = 3,
                                                                    .pauseMinSeconds = 7 * 1.2 / 15,
                                                                    .pauseMaxSeconds = 7 * 1.2 / 15,
                                                                    .seed = 21};
    // A tone 40 dB over the noise in each bin: its skirts and key clicks lie
    // several bins wide over the level where the tracks once stopped
    // counting, and a track trailed the tone as it drifted, or strayed from
    // it beside another station, and heard only its clicks.
    QTest::newRow("very strong, Doppler")
        << BeaconSimOptions{.snrDb = 20, .wpm = 20, .drift = true, .seed = 8101};
    // Near closest approach the tone sweeps 200 Hz/s, here through the call
    // sign and there through the word gap after it, with the other track on
    // its skirt crossing over: the tracks once traded there as if one had
    // hopped to another station, and the track left with the tone never
    // heard the call sign.
    QTest::newRow("very strong, sweeping through the call sign")
        << BeaconSimOptions{.snrDb = 20, .wpm = 20, .drift = true, .seed = 9183};
    QTest::newRow("very strong, sweeping through a word gap")
        << BeaconSimOptions{.snrDb = 20, .wpm = 12, .drift = true, .seed = 9148};
    QTest::newRow("very strong, another station")
        << BeaconSimOptions{.snrDb = 30, .wpm = 20, .otherStation = true, .seed = 8201};
    // A receiver's birdie, 10 dB stronger than the beacon, is no track's to follow.
    QTest::newRow("a steady carrier elsewhere")
        << BeaconSimOptions{.snrDb = 3, .wpm = 20, .birdieDb = 10, .seed = 7};
    // Every character clearly ahead of its rivals, but by less than once
    // asked of all parts.
    QTest::newRow("weak, -9 dB") << BeaconSimOptions{.snrDb = -9, .wpm = 20, .seed = 1005};
    // Slow keying is heard through a narrower low pass, with half the
    // noise: behind the one for every speed the first part fell short.
    QTest::newRow("weak and slow, -9 dB")
        << BeaconSimOptions{.snrDb = -9, .wpm = 12, .seed = 20112};
    // A dot of 40 ms: behind a wider low pass only the call sign was heard.
    QTest::newRow("weak and fast, -6 dB")
        << BeaconSimOptions{.snrDb = -6, .wpm = 30, .seed = 60003};
    // Here the weakest character of the second part beats its best rival
    // by 1.3 nats, which a steady part once fell short of.
    QTest::newRow("weak and fast, -6 dB, a character 1.3 nats ahead")
        << BeaconSimOptions{.snrDb = -6, .wpm = 30, .seed = 8034};
    // The closest rival of a character of one part is a letter the beacon
    // never sends in its place: weighed against every character alike, that
    // part fell short.
    QTest::newRow("weak and fast, -6 dB, rivals weighed as the beacon sends")
        << BeaconSimOptions{.snrDb = -6, .wpm = 30, .seed = 1215};
    // Another station 80 to 400 Hz away, keyed all through. Each once lost
    // parts to a track that crossed between the beacon and the other station.
    QTest::newRow("another station, crossing to and fro")
        << BeaconSimOptions{.snrDb = 6, .wpm = 30, .otherStation = true, .seed = 1056};
    QTest::newRow("another station 100 Hz away")
        << BeaconSimOptions{.snrDb = 0, .wpm = 12, .otherStation = true, .seed = 1022};
    QTest::newRow("another station, skirts of a strong tone")
        << BeaconSimOptions{.snrDb = 10, .wpm = 12, .otherStation = true, .seed = 5002};
    // A station under 60 Hz away, stronger here, was once followed by both
    // tracks: the next track, kept five bins from the first, lay on the
    // beacon's skirt, and the first took the beacon in the station's word
    // gaps, pushing the next one further off.
    const auto nearStation = [](double snrDb, double wpm, std::uint64_t seed) {
        return BeaconSimOptions{.snrDb = snrDb,
                                .wpm = wpm,
                                .otherStation = true,
                                .otherMinHz = 40,
                                .otherMaxHz = 120,
                                .seed = seed};
    };
    QTest::newRow("another station 53 Hz away, stronger") << nearStation(0, 12, 140031);
    QTest::newRow("another station 59 Hz away, weak and fast") << nearStation(-6, 30, 140161);
    // Beside a station 67 Hz away the part fell short through the low pass
    // for every speed, and passes through the narrower one of slow keying.
    QTest::newRow("another station 67 Hz away, slow and weak") << nearStation(-6, 12, 140052);
    // Here the track leaves for the other station as the beacon ends: the
    // last part once lost its last character or its last dit.
    QTest::newRow("another station, leaving at the end")
        << BeaconSimOptions{.snrDb = 6, .wpm = 20, .otherStation = true, .seed = 1057};
    QTest::newRow("another station, leaving early at the end")
        << BeaconSimOptions{.snrDb = 10, .wpm = 20, .otherStation = true, .seed = 1806};
    // Here, as the beacon ends, its track takes the other station and pushes
    // the other track off it: the last part once lost its last character's
    // dots to the letters after it.
    QTest::newRow("another station, taken as the beacon ends")
        << BeaconSimOptions{.snrDb = 6, .wpm = 12, .otherStation = true, .seed = 1737};
    // Here the beacon begins as its track leaves the other station for it,
    // and ends with the track sliding back through the silence after its
    // last dot: the call sign once lost its first letter to the noise the
    // track was held on, and the last part, read on into the other
    // station's letters, its last digit.
    QTest::newRow("another station, left at the start and slid to at the end")
        << BeaconSimOptions{.snrDb = 3, .wpm = 20, .otherStation = true, .seed = 1829};
    // After the last part the search reads the other station's letters on
    // as a part of its own, a word gap and a half after it: that gap once
    // held the last part back, as if a fade had taken elements beside it.
    QTest::newRow("another station, read on after the last part")
        << BeaconSimOptions{.snrDb = -6, .wpm = 30, .otherStation = true, .seed = 1931};
    // Here the track reads noise as a part on its way to the other station,
    // at a quarter of the beacon's level, a word gap and a half after the
    // last part: that gap too once held the part back.
    QTest::newRow("another station, read on off the tone after the last part")
        << BeaconSimOptions{.snrDb = -6, .wpm = 30, .otherStation = true, .seed = 30524};
    // The beacon's track slides to the other station, 58 Hz away, over half a
    // second while the other track slides to the beacon: the tracks once kept
    // the trade, and the last part was read half on each station.
    QTest::newRow("another station, the tracks trading slowly")
        << BeaconSimOptions{.snrDb = 0, .wpm = 20, .otherStation = true, .seed = 1832};
    // The beacon's track visits the other station, 95 Hz away, for most of a
    // second in the last part, while the other track stays on it: nothing
    // pushed aside, the visit was once kept and took a character.
    QTest::newRow("another station, visited without pushing the other track")
        << BeaconSimOptions{.snrDb = 3, .wpm = 12, .otherStation = true, .seed = 1744};
    // Here the tracks traded stations in the pause after the first of three
    // transmissions, and the first track read the other station's letters
    // as parts for half a minute: their gaps set the usual ones, and the
    // call signs heard on the second track fell within that transmission.
    QTest::newRow("another station, read on for half a minute")
        << BeaconSimOptions{.snrDb = 0,
                            .wpm = 30,
                            .otherStation = true,
                            .transmissions = 3,
                            .changeChance = 0.2,
                            .seed = 400677};
    // Through a fade with the keyed level clear of the noise, a part whose
    // weakest character beats the rivals the beacon sends there by 2 nats,
    // as a steady part must, but not by 3.
    QTest::newRow("fade, fast, a clear part weighed as the beacon sends")
        << BeaconSimOptions{.snrDb = 10, .wpm = 30, .fadeDb = 20, .seed = 40322};
    // A tone that starts to drift fast, with the other track on its skirt:
    // no station ended there, and the tracks must not trade.
    QTest::newRow("Doppler, a track on the skirt")
        << BeaconSimOptions{.snrDb = 10, .wpm = 30, .drift = true, .seed = 1404};
    // Another station's letters at -3 dB once passed for a call sign and a
    // part while the beacon's transmission went on beside them.
    QTest::newRow("another station, letters within the beacon's transmission")
        << BeaconSimOptions{.snrDb = -3, .wpm = 12, .otherStation = true, .seed = 1761};
    // Here the track slid off towards the other station during the last
    // character, and its last dot was lost: a 6 was reported as a B.
    QTest::newRow("another station, sliding off before the last dot")
        << BeaconSimOptions{.snrDb = -3, .wpm = 30, .otherStation = true, .seed = 1088};
    // A station beyond the low pass's reach once asked of each part the
    // wider margin, which the second part here falls short of.
    QTest::newRow("another station, weak and fast")
        << BeaconSimOptions{.snrDb = -6, .wpm = 30, .otherStation = true, .seed = 5444};
    // Another station 119 Hz away and weaker than the beacon reaches the
    // baseband only by its key clicks: the wider margin once asked beside
    // it held back the call sign and the part.
    QTest::newRow("another station 119 Hz away, weak and fast")
        << BeaconSimOptions{.snrDb = -6, .wpm = 30, .otherStation = true, .seed = 61712};
    // Beside a station within the low pass's reach a character of the
    // second part beats every rival the beacon sends there by the wider
    // margin, but a letter it never sends there by less.
    QTest::newRow("another station beside, rivals weighed as the beacon sends")
        << BeaconSimOptions{.snrDb = -6, .wpm = 30, .otherStation = true, .seed = 1933};
    // The beacon drifts past another station, and the tracks do not cross:
    // the one that heard the call sign stays with the station, the other
    // goes on with the beacon. Its parts after that were once lost, as no
    // call sign stood before them on their track.
    const auto drifting = [](double snrDb, double wpm, std::uint64_t seed) {
        return BeaconSimOptions{
            .snrDb = snrDb, .wpm = wpm, .drift = true, .otherStation = true, .seed = seed};
    };
    QTest::newRow("drifting past another station") << drifting(10, 20, 150114);
    QTest::newRow("drifting past another station, fast") << drifting(10, 30, 150204);
    QTest::newRow("drifting past another station, weak") << drifting(-3, 30, 150273);
    // A part through a null of a 20 dB fade: the level taken from the marks
    // first heard stood too high there, and only a second refinement found it.
    QTest::newRow("through a fade's null")
        << BeaconSimOptions{.snrDb = 10, .wpm = 12, .fadeDb = 20, .seed = 1009};
    // A tone 40 dB strong through 20 dB nulls: the level over two seconds
    // stood so far over the marks in a null that they fitted worse than
    // key-up, and a part there was misread or lost.
    QTest::newRow("very strong, through a fade's nulls")
        << BeaconSimOptions{.snrDb = 40, .wpm = 12, .fadeDb = 20, .seed = 9486};
    QTest::newRow("very strong and faster, through a fade's nulls")
        << BeaconSimOptions{.snrDb = 40, .wpm = 20, .fadeDb = 20, .seed = 9561};
    // Marks heard either side of a null once set the level within it as
    // high as theirs, and a part there lost its characters.
    QTest::newRow("fast, between marks heard either side of a null")
        << BeaconSimOptions{.snrDb = 10, .wpm = 30, .fadeDb = 20, .seed = 1643};
    // A part through the fade whose weakest character beats the rivals the
    // beacon sends there by more than every rival alike.
    QTest::newRow("through a fade, rivals weighed as the beacon sends")
        << BeaconSimOptions{.snrDb = 10, .wpm = 12, .fadeDb = 20, .seed = 1484};
    // A satellite tumbling once a second or two: within the reach of the
    // envelope that caps the level, a null deepens by 20 dB, and the marks
    // there were lost or misread however strong the tone.
    const auto tumblingFast = [](double snrDb, double wpm, std::uint64_t seed) {
        return BeaconSimOptions{.snrDb = snrDb,
                                .wpm = wpm,
                                .fadeDb = 20,
                                .fadeMinPeriod = 1,
                                .fadeMaxPeriod = 3,
                                .seed = seed};
    };
    QTest::newRow("tumbling fast, very strong") << tumblingFast(30, 12, 40720);
    QTest::newRow("tumbling fast") << tumblingFast(10, 20, 40883);
    QTest::newRow("tumbling fast, fast keying") << tumblingFast(10, 30, 40990);
    // Here the marks heard before a null set the level in its flank, and
    // the fainter marks keyed there fitted worse than key-up: a 2 was
    // reported as UA, a U as an A. Read right, the part with the U beats
    // its rivals by less than the margin once asked through a fade.
    const auto tumbling = [](double wpm, std::uint64_t seed) {
        return BeaconSimOptions{.snrDb = 10,
                                .wpm = wpm,
                                .fadeDb = 20,
                                .fadeMinPeriod = 1,
                                .fadeMaxPeriod = 2.5,
                                .seed = seed};
    };
    QTest::newRow("tumbling fast, fast keying, marks in a null's flank") << tumbling(30, 310163);
    QTest::newRow("tumbling fast, marks in a null's flank") << tumbling(12, 310011);
    // At 10 WPM the jitter of a long character's elements adds up, and the
    // pattern that fits it best ends a unit short of its last mark: the word
    // gap after it, measured from there, held the part back as if elements
    // had been lost.
    QTest::newRow("slow, a word gap after a long character")
        << BeaconSimOptions{.snrDb = 10, .wpm = 10, .seed = 91005};
    // Keying that jitters by a tenth of each element and gap: a character
    // whose marks stand off their lengths once lost to a rival that fits a
    // fixed pattern better, and its part went unreported.
    QTest::newRow("jittered keying")
        << BeaconSimOptions{.snrDb = 3, .wpm = 20, .jitter = 0.1, .seed = 5073};
    QTest::newRow("jittered keying, fast")
        << BeaconSimOptions{.snrDb = 3, .wpm = 30, .jitter = 0.1, .seed = 5136};
    // Word gaps of five units: the next part's first mark fell where the
    // gap after a part is watched for a character it lost, and every part
    // but a transmission's last was held back.
    QTest::newRow("word gaps of five units")
        << BeaconSimOptions{.snrDb = 0, .wpm = 20, .wordGapUnits = 5, .seed = 210045};
    // Letters keyed farther apart than three units: the call sign's template
    // fitted best at a slower speed than the marks were keyed, and the
    // characters read at that speed were others of about their length, or
    // letter gaps were read as word gaps.
    QTest::newRow("letter gaps of four units") << BeaconSimOptions{
        .snrDb = 0, .wpm = 20, .letterGapUnits = 4, .wordGapUnits = 8, .seed = 210041};
    QTest::newRow("letter gaps of four units, word gaps of seven, drifting")
        << BeaconSimOptions{.snrDb = 0,
                            .wpm = 20,
                            .letterGapUnits = 4,
                            .wordGapUnits = 7,
                            .drift = true,
                            .seed = 210135};
    QTest::newRow("Farnsworth spacing") << BeaconSimOptions{
        .snrDb = 0, .wpm = 20, .letterGapUnits = 5, .wordGapUnits = 10, .seed = 210045};
    // Marks keyed 0.4 units heavier, the gaps after them as much lighter:
    // against a machine's patterns the marks overhung their characters, and
    // parts were misread or fell short.
    QTest::newRow("heavy keying") << BeaconSimOptions{
        .snrDb = 0, .wpm = 12, .markWeightUnits = 0.4, .seed = 230005};
    QTest::newRow("heavy keying, fast")
        << BeaconSimOptions{.snrDb = 0, .wpm = 30, .markWeightUnits = 0.4, .seed = 230063};
}

void TestBeaconDecoder::decodesBeacon()
{
    QFETCH(BeaconSimOptions, options);
    const SimulatedRecording recording = SimulateBeacon(options);
    const std::vector<DecodedPart> parts = Decode(recording, 4096);
    QCOMPARE(Heard(parts), Sent(recording));
    // Each transmission's call sign comes too, though beside another station
    // or through a fade it may fall short of its margin: the parts behind it
    // were heard only behind it.
    const auto calls = std::count_if(parts.begin(), parts.end(),
                                     [](const DecodedPart &part) { return part.part == 0; });
    QCOMPARE(calls, options.transmissions);
}

// A call sign read at another speed, over the parts or over the call sign
// heard, may score high; the speed must still come out right, and the parts
// sent (the first `heard` of them) come at it.
void TestBeaconDecoder::findsTheSpeed_data()
{
    QTest::addColumn<BeaconSimOptions>("options");
    QTest::addColumn<int>("heard");
    // A call sign stretched to twice its length over the parts.
    QTest::newRow("weak and fast, a slow call over the parts")
        << BeaconSimOptions{.snrDb = -6, .wpm = 30, .seed = 1003} << 3;
    // A call at 10 WPM, from the call sign on over the text, scores higher
    // than the call sign at 35 WPM: the transmission was once read at 10.
    QTest::newRow("35 WPM, a slow call scoring higher")
        << BeaconSimOptions{.snrDb = 0, .wpm = 35, .seed = 600050} << 4;
    // A call at 13 WPM over the call sign reads every letter of it, though
    // not keyed as the beacon keys: it once took the transmission's place.
    QTest::newRow("through a fade, a slow call reading every letter")
        << BeaconSimOptions{.snrDb = 0, .wpm = 20, .fadeDb = 20, .seed = 1595} << 1;
}

void TestBeaconDecoder::findsTheSpeed()
{
    QFETCH(BeaconSimOptions, options);
    QFETCH(int, heard);
    const SimulatedRecording recording = SimulateBeacon(options);
    const std::vector<DecodedPart> parts = Decode(recording, 4096);
    QCOMPARE(Heard(parts), Sent(recording).mid(0, heard));
    for (const DecodedPart &part : parts) {
        QVERIFY2(std::abs(part.speedWpm - options.wpm) < 2,
                 qPrintable(QString::number(part.speedWpm)));
    }
}

void TestBeaconDecoder::vouchesForPartsHeardAlike_data()
{
    QTest::addColumn<BeaconSimOptions>("options");
    QTest::addColumn<int>("lost");
    // Two transmissions with the same values. In each, parts short of their
    // margin were not reported: one or both readings of the same values.
    const auto twice = [](BeaconSimOptions options) {
        options.transmissions = 2;
        options.changeChance = 0;
        return options;
    };
    QTest::newRow("weak and fast, three readings")
        << twice({.snrDb = -9, .wpm = 30, .seed = 500002}) << 0;
    QTest::newRow("weak, drifting")
        << twice({.snrDb = -9, .wpm = 20, .drift = true, .seed = 502006}) << 0;
    QTest::newRow("through a fade")
        << twice({.snrDb = 3, .wpm = 20, .fadeDb = 20, .seed = 501005}) << 0;
    // Here the reading of a part through a fade had a character just
    // behind its rival; the other transmission's part was reported. A
    // third part, heard once, stays lost.
    QTest::newRow("through a fade, a reading behind")
        << twice({.snrDb = 3, .wpm = 20, .fadeDb = 20, .seed = 501007}) << 1;
}

void TestBeaconDecoder::vouchesForPartsHeardAlike()
{
    QFETCH(BeaconSimOptions, options);
    QFETCH(int, lost);
    const SimulatedRecording recording = SimulateBeacon(options);
    std::vector<DecodedPart> parts = Decode(recording, 4096);
    // A reading vouched for later is reported then.
    std::ranges::stable_sort(parts, {}, &DecodedPart::timeSeconds);
    QStringList unheard = Sent(recording);
    for (const QString &part : Heard(parts))
        QVERIFY2(unheard.removeOne(part), qPrintable(part));
    QCOMPARE(unheard.size(), lost);
    const auto calls = std::ranges::count(parts, 0, &DecodedPart::part);
    QCOMPARE(calls, options.transmissions);
}

void TestBeaconDecoder::textReadsWhatWasHeard_data()
{
    QTest::addColumn<BeaconSimOptions>("options");
    QTest::addColumn<int>("reported"); // telemetry parts reported
    // Parts short of the margin a report needs are read into the text.
    QTest::newRow("two parts of three reported")
        << BeaconSimOptions{.snrDb = -9, .wpm = 30, .seed = 1221} << 2;
    QTest::newRow("nothing reported, not even the call sign")
        << BeaconSimOptions{.snrDb = -9, .wpm = 30, .drift = true, .seed = 70047} << 0;
    // The noise after this transmission once read as part 1's letter alone.
    QTest::newRow("noise after the transmission")
        << BeaconSimOptions{.snrDb = -3, .wpm = 20, .seed = 1126} << 3;
    // Another track hears a call sign in the other station's letters while
    // the beacon's transmission goes on, and a part of them behind it.
    QTest::newRow("another station's letters as a second transmission")
        << BeaconSimOptions{.snrDb = -6, .wpm = 12, .otherStation = true, .seed = 1773} << 1;
    // Each search of a long recording hears the transmissions again; each
    // still gives one line.
    QTest::newRow("two transmissions, searched again and again")
        << BeaconSimOptions{.snrDb = 6, .wpm = 12, .transmissions = 2, .seed = 4} << 4;
}

void TestBeaconDecoder::textReadsWhatWasHeard()
{
    QFETCH(BeaconSimOptions, options);
    QFETCH(int, reported);
    const SimulatedRecording recording = SimulateBeacon(options);
    std::vector<DecodedTransmission> transmissions;
    const std::vector<DecodedPart> parts = Decode(recording, 4096, &transmissions);
    QCOMPARE(Heard(parts).size(), reported);
    QStringList lines, readings;
    for (const DecodedTransmission &transmission : transmissions) {
        lines.append(transmission.text);
        for (const auto &[from, length] : transmission.readings)
            readings.append(transmission.text.mid(from, length));
    }
    QStringList sent;
    for (const std::string &line : recording.transmissions)
        sent.append(QString::fromStdString(line));
    QCOMPARE(lines, sent);
    // The readings are the parts not reported, no more.
    QStringList unreported, heard;
    for (const DecodedPart &part : parts)
        heard.append(part.text);
    for (const SimulatedPart &part : recording.parts) {
        if (!heard.removeOne(QString::fromStdString(part.text)))
            unreported.append(QString::fromStdString(part.text));
    }
    QCOMPARE(readings, unreported);
}

void TestBeaconDecoder::nothingWrongReported_data()
{
    QTest::addColumn<BeaconSimOptions>("options");
    QTest::addColumn<bool>("live"); // fed as a receiver feeds it
    // In each, a null once took elements of a character beside a word gap,
    // and what was left was reported as another character.
    QTest::newRow("fade, slow: A heard as T")
        << BeaconSimOptions{.snrDb = 10, .wpm = 12, .fadeDb = 20, .seed = 1016} << false;
    QTest::newRow("fade: 1 heard as 2")
        << BeaconSimOptions{.snrDb = 10, .wpm = 20, .fadeDb = 20, .seed = 1091} << false;
    QTest::newRow("fade, fast: 1 heard as 2")
        << BeaconSimOptions{.snrDb = 6, .wpm = 30, .fadeDb = 20, .seed = 1185} << false;
    // In these the level came from strong marks beside the null, and a
    // character's weak elements there looked key-up.
    QTest::newRow("fade: 4 heard as A")
        << BeaconSimOptions{.snrDb = 6, .wpm = 20, .fadeDb = 20, .seed = 70027} << false;
    QTest::newRow("fade, fast: 0 heard as 1")
        << BeaconSimOptions{.snrDb = 6, .wpm = 30, .fadeDb = 20, .seed = 70028} << false;
    // Here a null took the first dots of a 4 and left a pause before the
    // rest of it, a U.
    QTest::newRow("fade: 4 heard as U after a pause")
        << BeaconSimOptions{.snrDb = 6, .wpm = 20, .fadeDb = 20, .seed = 1578} << false;
    // A faint part through the fade's nulls whose weakest character beats
    // the rivals the beacon sends there by the wider margin, but not by
    // much against others: its keyed level is too low to be weighed so.
    QTest::newRow("faint fade: 1 2 V3 heard as 1 1 33")
        << BeaconSimOptions{.snrDb = -3, .wpm = 12, .fadeDb = 20, .seed = 1523} << false;
    // A null took the last character of a two-character field at the end
    // of a part, and the field left read whole.
    QTest::newRow("fade, slow: 1 0 2V heard as 1 0 2")
        << BeaconSimOptions{.snrDb = -6, .wpm = 12, .fadeDb = 20, .seed = 1532} << false;
    QTest::newRow("fade, fast: 1 1U 3B heard as 1 1U 3")
        << BeaconSimOptions{.snrDb = 0, .wpm = 30, .fadeDb = 20, .seed = 40417} << false;
    // A letter gap read as a word gap, between fragments of characters that
    // a null or the noise broke: a field shorter than the one sent.
    QTest::newRow("fade: a letter gap read as a word gap")
        << BeaconSimOptions{.snrDb = -9, .wpm = 20, .fadeDb = 20, .seed = 1621} << false;
    QTest::newRow("weak, drifting: a letter gap read as a word gap")
        << BeaconSimOptions{.snrDb = -12, .wpm = 20, .drift = true, .seed = 1391} << false;
    // In each, letters of a station 80 to 400 Hz away once made a part the
    // beacon did not send (the one named).
    QTest::newRow("another station: 1 17 2") << BeaconSimOptions{.snrDb = -6,
                                                                 .wpm = 20,
                                                                 .otherStation = true,
                                                                 .transmissions = 2,
                                                                 .seed = 13}
                                             << false;
    QTest::newRow("another station: 1 05 20") << BeaconSimOptions{.snrDb = 0,
                                                                  .wpm = 20,
                                                                  .otherStation = true,
                                                                  .transmissions = 2,
                                                                  .seed = 29}
                                              << false;
    QTest::newRow("another station: 2 111 211") << BeaconSimOptions{.snrDb = 0,
                                                                    .wpm = 20,
                                                                    .otherStation = true,
                                                                    .transmissions = 2,
                                                                    .seed = 34}
                                                << false;
    // Keying that jitters by a tenth of each element and gap: a character
    // stretched or squeezed out of its pattern once fitted another's better.
    QTest::newRow("jittered keying: 0 heard as 9")
        << BeaconSimOptions{.snrDb = 0, .wpm = 12, .jitter = 0.1, .seed = 5026} << false;
    QTest::newRow("jittered keying, drifting: 0 heard as 9")
        << BeaconSimOptions{.snrDb = 6, .wpm = 20, .jitter = 0.1, .drift = true, .seed = 5240}
        << false;
    QTest::newRow("jittered keying, fast: 6 heard as B")
        << BeaconSimOptions{.snrDb = -3, .wpm = 30, .jitter = 0.1, .seed = 5150} << false;
    // One character read as two of the same field, a gap within it taken
    // for a letter gap: each of the two beat its own rivals by far.
    QTest::newRow("fast: 7 heard as TB")
        << BeaconSimOptions{.snrDb = 0, .wpm = 25, .seed = 91014} << false;
    QTest::newRow("jittered keying: 3 heard as VT")
        << BeaconSimOptions{.snrDb = 6, .wpm = 12, .jitter = 0.1, .seed = 5032} << false;
    QTest::newRow("jittered keying, drifting: 4 heard as EU")
        << BeaconSimOptions{.snrDb = 6, .wpm = 12, .jitter = 0.1, .drift = true, .seed = 5214}
        << false;
    // Here the one character filling the pair's room was left out of its
    // rivals, being the digit of the pair's first letter (V, a cut 3).
    QTest::newRow("jittered keying, another station: 3 heard as VT")
        << BeaconSimOptions{.snrDb = 3,
                            .wpm = 20,
                            .jitter = 0.1,
                            .otherStation = true,
                            .seed = 5659}
        << false;
    // A battery's field is a byte: three octal digits never begin with 4.
    QTest::newRow("weak and fast: a byte heard as 4V6")
        << BeaconSimOptions{.snrDb = -9, .wpm = 30, .seed = 1220} << false;
    // Letters keyed farther apart than three units, read at the slower
    // speed the call sign's template fitted best: characters heard as
    // others of about their length (a 1 as 0, a 2 as 1, a U as V).
    QTest::newRow("letter gaps of four units: 1 heard as 0")
        << BeaconSimOptions{.snrDb = 0,
                            .wpm = 12,
                            .letterGapUnits = 4,
                            .wordGapUnits = 8,
                            .seed = 210015}
        << false;
    QTest::newRow("Farnsworth spacing, another station") << BeaconSimOptions{.snrDb = -6,
                                                                             .wpm = 30,
                                                                             .letterGapUnits = 5,
                                                                             .wordGapUnits = 10,
                                                                             .otherStation = true,
                                                                             .seed = 210357}
                                                         << false;
    // The other station's track read a call sign out of its letters a second
    // before the beacon's, at 13 WPM against 10, and a part behind it was
    // taken for a part of the beacon's transmission.
    QTest::newRow("slow, another station: a call sign read at another speed")
        << BeaconSimOptions{.snrDb = 0, .wpm = 10, .otherStation = true, .seed = 400018} << false;
    // Here the other station's track, searched first, heard such a call sign
    // and reported a part behind it before the beacon's call sign came.
    QTest::newRow("another station: a call sign read at another speed, searched first")
        << BeaconSimOptions{.snrDb = -6, .wpm = 20, .otherStation = true, .seed = 61566} << false;

    // Live, the other station's track heard a call sign at 15 WPM out of its
    // letters, and a call at 11 WPM over it, searched as another reading of
    // the same audio, read a part behind it.
    QTest::newRow("live, another station: a call over one read at another speed")
        << BeaconSimOptions{.snrDb = -9,
                            .wpm = 12,
                            .otherStation = true,
                            .trailSeconds = 12,
                            .seed = 1784}
        << true;
}

// A part is reported only when it was heard: one that went through a null
// or was crossed by another station may be missed, but whatever is reported
// was sent.
void TestBeaconDecoder::nothingWrongReported()
{
    QFETCH(BeaconSimOptions, options);
    QFETCH(bool, live);
    const SimulatedRecording recording = SimulateBeacon(options);
    std::vector<DecodedPart> parts;
    if (live)
        FeedAsReceiver(recording, [&](const BeaconDecoder &, const DecodedPart &part) {
            parts.push_back(part);
        });
    else
        parts = Decode(recording, 4096);
    const QStringList sent = Sent(recording);
    QStringList notSent;
    for (const QString &part : Heard(parts)) {
        if (!sent.contains(part))
            notSent.append(part);
    }
    QVERIFY2(notSent.isEmpty(), qPrintable(notSent.join(u", "_s)));
}

void TestBeaconDecoder::liveReportsEachPartRightAndPromptly_data()
{
    QTest::addColumn<BeaconSimOptions>("options");
    QTest::addColumn<double>("latest"); // seconds after a part's end
    // Here a part still being sent once bent the part before it.
    QTest::newRow("fast, one part after another")
        << BeaconSimOptions{.snrDb = 6, .wpm = 30, .seed = 21} << 1.0;
    QTest::newRow("Doppler") << BeaconSimOptions{.snrDb = 6, .wpm = 20, .drift = true, .seed = 7}
                             << 1.0;
    // Here a part was once reported without its last character; it now
    // waits for a later search.
    QTest::newRow("slow, steep Doppler")
        << BeaconSimOptions{.snrDb = 10, .wpm = 12, .drift = true, .seed = 1049} << 3.0;
    // At 10 WPM six units after a part's last mark are 0.72 s: with the
    // spectra's delay and a block's, its parts came a second late or more.
    QTest::newRow("slowest") << BeaconSimOptions{.snrDb = 6, .wpm = 10, .seed = 81002} << 1.0;
    // Here a word gap was once missed, at 30 WPM because the spectra smear
    // over much of it, and slowly because one noisy spectrum in it looked keyed.
    QTest::newRow("fast, short word gaps")
        << BeaconSimOptions{.snrDb = 10, .wpm = 30, .seed = 1051} << 1.0;
    QTest::newRow("slow, noise in a word gap")
        << BeaconSimOptions{.snrDb = -6, .wpm = 12, .seed = 1016} << 1.0;
    // Here the next part's first character, cut off by the search at a
    // word end, was once taken for a part of its own, and the part before
    // it bent to make room.
    QTest::newRow("next part already begun")
        << BeaconSimOptions{.snrDb = 0, .wpm = 20, .seed = 1011} << 1.0;
    QTest::newRow("next part already begun, after a short part")
        << BeaconSimOptions{.snrDb = 0, .wpm = 20, .seed = 1033} << 1.0;
    // Here the word ends watched were once the other station's, and the
    // beacon's parts waited for the periodic search.
    QTest::newRow("another station, slow")
        << BeaconSimOptions{.snrDb = 0, .wpm = 12, .otherStation = true, .seed = 1011} << 1.0;
    QTest::newRow("another station, fast")
        << BeaconSimOptions{.snrDb = 10, .wpm = 30, .otherStation = true, .seed = 1036} << 1.0;
    // Letters keyed five units apart, words ten: each search fits the call
    // sign's spacing anew, and the parts come as promptly.
    QTest::newRow("Farnsworth spacing") << BeaconSimOptions{.snrDb = 6,
                                                            .wpm = 20,
                                                            .letterGapUnits = 5,
                                                            .wordGapUnits = 10,
                                                            .seed = 210045}
                                        << 1.0;
    // Here the beacon's track, searched alone at a word end, went on to the
    // other station's marks, and the beacon's part seemed to go on.
    QTest::newRow("another station keyed as the beacon's part ends")
        << BeaconSimOptions{.snrDb = 10, .wpm = 20, .otherStation = true, .seed = 1245} << 1.0;
    // Here the other station's track heard a call sign later than the
    // beacon's last part reported, and the word ends of the beacon's part
    // still being sent went unwatched.
    QTest::newRow("another station, the beacon's part still coming")
        << BeaconSimOptions{.snrDb = 0, .wpm = 12, .otherStation = true, .seed = 1224} << 1.0;
    QTest::newRow("another station, weak, the beacon's part still coming")
        << BeaconSimOptions{.snrDb = -6, .wpm = 12, .otherStation = true, .seed = 1234} << 1.0;
    // Here the other station's track read a call sign out of its letters,
    // within the beacon's transmission and going on later than the part the
    // beacon was still sending: no part behind it passed, but the watch went
    // to that station, and the beacon's part waited for the periodic search.
    QTest::newRow("another station's letters read as a transmission beside the beacon's")
        << BeaconSimOptions{.snrDb = -9, .wpm = 12, .otherStation = true, .seed = 1789} << 1.0;
    // Here the watch missed the faint last marks of a part, and planned its
    // search too early: the part was whole, or one character short with that
    // character cut off, and waited for the periodic search.
    QTest::newRow("weak and fast, faint last marks")
        << BeaconSimOptions{.snrDb = -6, .wpm = 30, .seed = 3077} << 1.0;
    QTest::newRow("weak, slow Doppler, last character cut off")
        << BeaconSimOptions{.snrDb = -6, .wpm = 12, .drift = true, .seed = 1095} << 1.0;
    // Here the part's last field, of one letter, was still coming when the
    // search at the word end before it ended, and the watch saw only its
    // first marks.
    QTest::newRow("fast, Doppler, a last field of one letter")
        << BeaconSimOptions{.snrDb = 0, .wpm = 30, .drift = true, .seed = 5102} << 1.0;
    // Here a character cut off by the audio rivalled the part's faint last
    // one, so that no search was planned for the moment the part settled,
    // and the part waited for the periodic search.
    QTest::newRow("weak and fast, last character rivalled by one cut off")
        << BeaconSimOptions{.snrDb = -9, .wpm = 30, .seed = 1220} << 1.0;
    // Here, near closest approach, the line laid through three seconds of
    // the tone trailed it by four bins: the watch lost the tone, missed the
    // word end after the part, and the part waited for the periodic search.
    QTest::newRow("fast, steepest Doppler")
        << BeaconSimOptions{.snrDb = 0, .wpm = 30, .drift = true, .seed = 3157} << 1.0;
    // Here a stronger station 94 Hz away keys into the skirt of its peak a
    // smaller peak two bins from the tone, which filled the beacon's word gap.
    QTest::newRow("a stronger station's skirt near the tone")
        << BeaconSimOptions{.snrDb = 10, .wpm = 30, .otherStation = true, .seed = 1271} << 1.0;
    // Here a stronger station 90 Hz away keys clicks into the bins beside
    // the tone: they once drew the word-end watch onto that station.
    QTest::newRow("clicks of a stronger station beside the tone")
        << BeaconSimOptions{.snrDb = 10,
                            .wpm = 12,
                            .otherStation = true,
                            .leadSeconds = 0,
                            .seed = 1220}
        << 1.0;
}

// Live, every part reported is final, so each must be right, and come
// promptly after its last element.
void TestBeaconDecoder::liveReportsEachPartRightAndPromptly()
{
    QFETCH(BeaconSimOptions, options);
    QFETCH(double, latest);
    options.trailSeconds = 3;
    const SimulatedRecording recording = SimulateBeacon(options);
    size_t next = 0;
    FeedAsReceiver(recording, [&](const BeaconDecoder &decoder, const DecodedPart &part) {
        if (part.part == 0)
            return;
        QVERIFY(next < recording.parts.size());
        const SimulatedPart &sent = recording.parts[next++];
        QCOMPARE(part.text, QString::fromStdString(sent.text));
        QVERIFY2(decoder.Seconds() - sent.endSeconds <= latest,
                 qPrintable(QString::number(decoder.Seconds() - sent.endSeconds)));
    });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(next, recording.parts.size());
}

// Here both tracks hear the call sign, and one then leaves for the other
// station 150 Hz away: the tone watched and shown is the beacon's all the same.
void TestBeaconDecoder::watchesTheBeaconBesideAnotherStation()
{
    const SimulatedRecording recording = SimulateBeacon(
        {.snrDb = 0, .wpm = 12, .otherStation = true, .trailSeconds = 3, .seed = 1224});
    size_t parts = 0;
    FeedAsReceiver(recording, [&](const BeaconDecoder &decoder, const DecodedPart &part) {
        QVERIFY2(std::abs(decoder.TrackedFrequencyHz() - part.frequencyHz) < 20,
                 qPrintable(u"%1 Hz watched, part at %2 Hz"_s.arg(decoder.TrackedFrequencyHz())
                                .arg(part.frequencyHz)));
        parts += part.part != 0 ? 1 : 0;
    });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(parts, recording.parts.size());
}

// Here, at 12 WPM, the second part went unreported in a null, and the last
// one ends over 20 seconds after the first: the transmission was once closed
// while that part was still being sent, and it was lost.
void TestBeaconDecoder::keepsTheTransmissionOpenWhileAPartComes()
{
    const SimulatedRecording recording =
        SimulateBeacon({.snrDb = 6, .wpm = 12, .fadeDb = 20, .seed = 7040});
    QCOMPARE(recording.parts.size(), 3u);
    QVERIFY(recording.parts[2].endSeconds - recording.parts[0].endSeconds > 20);
    QStringList heard;
    FeedAsReceiver(recording, [&](const BeaconDecoder &, const DecodedPart &part) {
        heard.append(part.text);
    });
    QVERIFY2(heard.contains(QString::fromStdString(recording.parts[2].text)),
             qPrintable(heard.join(u", "_s)));
}

// Here the other station's track, 196 Hz from the beacon, heard a call sign
// at 37 WPM out of its letters and a part behind it before the beacon's
// call sign, at 20 WPM, had ended; that call sign then took its place, and
// the beacon's parts behind it were once never searched, as if they lay
// in a transmission over.
void TestBeaconDecoder::searchesOnBehindACallSignThatTookAnothersPlace()
{
    const SimulatedRecording recording = SimulateBeacon(
        {.snrDb = 10, .wpm = 20, .otherStation = true, .trailSeconds = 12, .seed = 1804});
    QStringList heard;
    FeedAsReceiver(recording, [&](const BeaconDecoder &, const DecodedPart &part) {
        heard.append(part.text);
    });
    for (const SimulatedPart &sent : recording.parts)
        QVERIFY2(heard.contains(QString::fromStdString(sent.text)),
                 qPrintable(heard.join(u", "_s)));
}

// Here the last search, as the receiver stopped, cut short the last
// character of a part already reported, and read the other station's
// letters on from there as a part of their own.
void TestBeaconDecoder::readsNothingOverAPartReported()
{
    const SimulatedRecording recording =
        SimulateBeacon({.snrDb = 0, .wpm = 12, .otherStation = true, .seed = 60004});
    std::vector<DecodedPart> parts;
    FeedAsReceiver(recording,
                   [&](const BeaconDecoder &, const DecodedPart &part) { parts.push_back(part); });
    QCOMPARE(Heard(parts), Sent(recording));
}

void TestBeaconDecoder::partCarriesWhereAndHow_data()
{
    QTest::addColumn<BeaconSimOptions>("options");
    QTest::newRow("strong") << BeaconSimOptions{.snrDb = 10, .wpm = 18, .seed = 5};
    // The track that hears this call sign followed another station until
    // the first dash had gone by: the call sign's tone was once given as
    // that station's, 420 Hz away.
    QTest::newRow("another station, the track arriving late")
        << BeaconSimOptions{.snrDb = -3, .wpm = 30, .otherStation = true, .seed = 1088};
}

void TestBeaconDecoder::partCarriesWhereAndHow()
{
    QFETCH(BeaconSimOptions, options);
    const SimulatedRecording recording = SimulateBeacon(options);
    const std::vector<DecodedPart> parts = Decode(recording, 4096);
    QVERIFY(!parts.empty());
    QCOMPARE(parts.front().part, 0);
    QCOMPARE(parts.front().text, u"QQ0ZZ/1"_s);
    QVERIFY(std::abs(parts.front().timeSeconds - options.leadSeconds) < 0.1);
    for (const DecodedPart &part : parts) {
        QVERIFY(std::abs(part.speedWpm - options.wpm) < 1.5);
        QVERIFY2(std::abs(part.frequencyHz - recording.startFrequencyHz) < 15,
                 qPrintable(QString::number(part.frequencyHz)));
        QVERIFY(part.confidence > 0.9 && part.confidence <= 1);
        QVERIFY(std::abs(part.snrDb - options.snrDb) < 10);
        QCOMPARE(part.transmission, 0);
    }
    for (size_t i = 1; i < parts.size(); ++i) {
        const SimulatedPart &sent = recording.parts[i - 1];
        QVERIFY(std::abs(parts[i].timeSeconds - sent.timeSeconds) < 0.1);
        QCOMPARE(parts[i].text, QString::fromStdString(sent.text));
    }
}

// A part reported carries a confidence over one half: it was heard.
void TestBeaconDecoder::confidenceSaysHeard_data()
{
    QTest::addColumn<BeaconSimOptions>("options");
    const auto fading = [](double wpm, std::uint64_t seed) {
        return BeaconSimOptions{.snrDb = 3,
                                .wpm = wpm,
                                .fadeDb = 20,
                                .transmissions = 3,
                                .changeChance = 0.2,
                                .seed = seed};
    };
    // A part that passed on its rivals weighed as the beacon sends them
    // once lent its plain margin, under nought, to a reading it vouched for.
    QTest::newRow("fading, vouched for by a part weighed") << fading(20, 410075);
    // A faint reading beside one that two faint readings had vouched for
    // once passed, the margins of the two together under nought.
    QTest::newRow("fading, beside a part vouched for") << fading(12, 410025);
}

void TestBeaconDecoder::confidenceSaysHeard()
{
    QFETCH(BeaconSimOptions, options);
    for (const DecodedPart &part : Decode(SimulateBeacon(options), 4096))
        QVERIFY2(part.confidence > 0.5, qPrintable(part.text));
}

void TestBeaconDecoder::blockSizeDoesNotMatter()
{
    BeaconSimOptions options;
    options.snrDb = 0;
    options.seed = 6;
    const SimulatedRecording recording = SimulateBeacon(options);
    const std::vector<DecodedPart> whole = Decode(recording, recording.samples.size());
    const std::vector<DecodedPart> pieces = Decode(recording, 333);
    QCOMPARE(Heard(pieces), Heard(whole));
    QCOMPARE(pieces.size(), whole.size());
}

void TestBeaconDecoder::nothingFromNoise_data()
{
    QTest::addColumn<bool>("carrier");
    QTest::addColumn<bool>("otherStation");
    QTest::addColumn<double>("snr");
    QTest::newRow("noise") << false << false << 0.0;
    QTest::newRow("steady carrier") << true << false << 10.0;
    QTest::newRow("another station") << false << true << 10.0;
    QTest::newRow("another station, weak") << false << true << -3.0;
}

void TestBeaconDecoder::nothingFromNoise()
{
    QFETCH(bool, carrier);
    QFETCH(bool, otherStation);
    QFETCH(double, snr);
    BeaconSimOptions options;
    options.beacon = false;
    options.carrier = carrier;
    options.otherStation = otherStation;
    options.snrDb = snr;
    options.drift = carrier;
    options.minSeconds = 30;
    options.seed = 7;
    const std::vector<DecodedPart> parts = Decode(SimulateBeacon(options), 4096);
    QCOMPARE(parts.size(), size_t(0));
}

void TestBeaconDecoder::badSamples_data()
{
    QTest::addColumn<float>("value");
    QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN();
    QTest::newRow("infinity") << std::numeric_limits<float>::infinity();
    QTest::newRow("full scale") << 1.0f;
}

void TestBeaconDecoder::badSamples()
{
    // A run of bad samples in the middle of a beacon spoils at most the part
    // it hits, never the decoder.
    QFETCH(float, value);
    BeaconSimOptions options;
    options.snrDb = 10;
    options.seed = 8;
    SimulatedRecording recording = SimulateBeacon(options);
    std::fill(recording.samples.begin(), recording.samples.begin() + 4000, value);
    const std::vector<DecodedPart> parts = Decode(recording, 4096);
    QCOMPARE(Heard(parts), Sent(recording));
    for (float &sample : recording.samples)
        sample = value;
    QCOMPARE(Decode(recording, 4096).size(), size_t(0));
}

// A range of 0 or less, or MIN over MAX, refused: as a fade period it once
// made a recording of NaN.
void TestBeaconDecoder::simulatorReadsRanges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::newRow("range") << u"3,12"_s << true << 3.0 << 12.0;
    QTest::newRow("one period") << u"1.5"_s << true << 1.5 << 1.5;
    QTest::newRow("equal ends") << u"4,4"_s << true << 4.0 << 4.0;
    QTest::newRow("zero") << u"0,3"_s << false << 3.0 << 12.0;
    QTest::newRow("negative") << u"-1"_s << false << 3.0 << 12.0;
    QTest::newRow("backwards") << u"5,2"_s << false << 3.0 << 12.0;
    QTest::newRow("not a number") << u"nan,3"_s << false << 3.0 << 12.0;
    QTest::newRow("words") << u"slow,fast"_s << false << 3.0 << 12.0;
    QTest::newRow("trailing text") << u"3s,12"_s << false << 3.0 << 12.0;
    QTest::newRow("missing end") << u"3,"_s << false << 3.0 << 12.0;
    QTest::newRow("empty") << QString() << false << 3.0 << 12.0;
}

void TestBeaconDecoder::simulatorReadsRanges()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(double, low);
    QFETCH(double, high);
    double from = 3, to = 12;
    QCOMPARE(ParseRange(text.toStdString(), from, to), accepted);
    // Refused, the range stays as it was.
    QCOMPARE(from, low);
    QCOMPARE(to, high);
}

QTEST_GUILESS_MAIN(TestBeaconDecoder)
#include "tst_beacondecoder.moc"

// The receiver window on a fake sound card playing generated beacons: parts
// reach the main window's raw boxes, the waterfall follows the tone, a
// recording survives every way of ending, faults are told in plain words.
#include "app/mainwindow.h"
#include "cw/morse.h"
#include "cw/recording.h"
#include "cwsim/beaconsim.h"
#include "listen/receiverwindow.h"
#include "listen/waterfallview.h"
#include "receiver/fakeaudioinput.h"
#include "receiver/qtaudioinput.h"
#include "receiver/receiver.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <sndfile.h>

using namespace Qt::StringLiterals;
using namespace veltrasat;

namespace {

// The raw box of each message part.
int RawBox(int part)
{
    // Parts 1, 2 and 3 have boxes 0, 2 and 4; the odd box after each holds the same part in
    // digits. Part numbers start at 1: part 0, the callsign's entry, would give -2.
    return 2 * (part - 1);
}

// Seconds from the start of a part's first element to the end of its last.
double PartSeconds(const std::string &text, double wpm)
{
    // Counted in dot lengths. For "E T" the dot is 1, the space adds 4, and the dash adds 3 for
    // the gap and 3 for itself, 11 in all; at 30 WPM that is 11 * 1.2 / 30 = 0.44 s.
    double units = 0;
    bool first = true;
    for (char c : text) {
        if (c == ' ') {
            units += 4; // with the 3 below: a word gap of 7
            continue;
        }
        if (!first)
            units += 3;
        first = false;
        const std::string_view pattern = MorsePattern(c);
        // Each element after the first brings a gap of one unit: "-." counts 3 + 1 + 1 = 5.
        for (size_t i = 0; i < pattern.size(); ++i)
            units += (i > 0 ? 1 : 0) + (pattern[i] == '-' ? 3 : 1);
    }
    // A dot lasts 1.2 / wpm seconds by the usual PARIS reckoning, 0.04 s at 30 WPM.
    return units * 1.2 / wpm;
}

SimulatedRecording Beacon(std::uint64_t seed)
{
    BeaconSimOptions options;
    options.sampleRate = 8000;
    options.wpm = 30;
    options.snrDb = 10;
    // Without jitter the elements have their nominal lengths, which PartSeconds() relies on. The
    // latency test also repeats the 30 WPM set above, so the two have to change together.
    options.jitter = 0;
    options.leadSeconds = 1;
    options.trailSeconds = 1;
    options.seed = seed;
    return SimulateBeacon(options);
}

// The defaults stand for a file that could not be opened.
struct WavInfo
{
    bool valid = false;
    qint64 frames = 0;
    int sampleRate = 0;
};

WavInfo ReadWav(const QString &path)
{
    // libsndfile expects a zeroed format when opening a file for reading, which the empty braces
    // give.
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return {};
    sf_close(file);
    // The mask leaves only the container, so a WAV counts as valid whatever its sample format.
    // `info` is our own copy and outlives the closed file.
    return {(info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV, info.frames, info.samplerate};
}

} // namespace

// Without optimisation (the sanitizer build) the decoder is many times slower
// than real time: there only the receiver's own paths are run.
#ifdef QT_NO_DEBUG
#define SKIP_UNLESS_OPTIMISED()
#else
// QSKIP returns from the function it stands in, so this belongs directly in a test function; in a
// helper it would only leave the helper.
#define SKIP_UNLESS_OPTIMISED() QSKIP("the decoder needs an optimised build to keep pace")
#endif

// Every row gets a fresh main window from init(). A test then installs its input with UseFake()
// and only after that calls StartListening(), since the factory is what creates the fake and sets
// m_fake. What the engine does later is awaited through signal spies or by polling, both of which
// keep the event loop running.
class TestListening : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void partsReachTheRawBoxes();
    void partsArriveWithinASecondAtRealPace();
    void clickLocksOntoATone_data();
    void clickLocksOntoATone();
    void levelFollowsTheInput_data();
    void levelFollowsTheInput();
    void recordingIsValidAfter_data();
    void recordingIsValidAfter();
    void recordingDecodesAgain();
    void textReadsFaintPartsOnceTheTransmissionIsOver();
    void faultsAreToldAndStopListening_data();
    void faultsAreToldAndStopListening();

private:
    // Plays `recording` through a fake sound card at `pace` times real time.
    void UseFake(const SimulatedRecording &recording, FakeAudioOptions options);

    std::unique_ptr<MainWindow> m_window;
    // Belongs to the main window and dangles once m_window is reset.
    ReceiverWindow *m_receiver = nullptr;
    // The fake is handed over to whoever calls the factory; the QPointer turns null when it is
    // deleted there.
    QPointer<FakeAudioInput> m_fake;
    // Shared by all tests of the run, so their recordings need names of their own.
    QTemporaryDir m_dir;
};

void TestListening::init()
{
    m_window = std::make_unique<MainWindow>();
    m_receiver = m_window->Receiver();
    QCOMPARE(m_receiver, m_window->Receiver()); // one window for the main window's life
}

// Also runs after a failed or skipped row. Where the test has already destroyed the window, the
// reset does nothing.
void TestListening::cleanup()
{
    m_window.reset();
}

void TestListening::UseFake(const SimulatedRecording &recording, FakeAudioOptions options)
{
    // The factory outlives this call, so it holds copies of the recording and the options instead
    // of references.
    m_receiver->SetInputFactory([this, recording, options](const QAudioDevice &) {
        auto fake =
            std::make_unique<FakeAudioInput>(recording.samples, recording.sampleRate, options);
        // Noted before the return gives up ownership.
        m_fake = fake.get();
        return fake;
    });
}

void TestListening::partsReachTheRawBoxes()
{
    SKIP_UNLESS_OPTIMISED();
    const SimulatedRecording beacon = Beacon(9);
    // Seed 9 sends part 3, "3 N6N644 7E", and then part 2, "2 VA5 346". The texts spelled out in
    // this and other tests depend on that, so a new seed means new texts.
    QCOMPARE(beacon.parts.size(), 2u);
    UseFake(beacon, {.pace = 8});
    m_window->findChild<QAction *>(u"MnuFileListen"_s)->trigger();
    QVERIFY(m_receiver->isVisible());
    QVERIFY(m_receiver->isWindow());
    // The factory's fake starts playing here, and IsRunning() must be true without a turn of the
    // event loop.
    m_receiver->StartListening();
    QVERIFY(m_receiver->Engine()->IsRunning());

    for (const SimulatedPart &part : beacon.parts) {
        // Polls with the event loop running, so the parts can arrive while it waits.
        QTRY_COMPARE_WITH_TIMEOUT(m_window->MessageEdit(RawBox(part.part))->text(),
                                  QString::fromStdString(part.text), 30000);
        // While the beacon sends, the marker sits on its tone.
        if (part.part == beacon.parts.front().part)
            QTRY_VERIFY_WITH_TIMEOUT(
                std::abs(m_receiver->Waterfall()->MarkerHz() - beacon.startFrequencyHz) < 30,
                10000);
    }
    // Typed as if by hand: the numeric boxes followed.
    QCOMPARE(m_window->MessageEdit(3)->text(), u"2 315 346"_s);
    // Box 4 has the raw "3 N6N644 7E"; here N has become 9 and E has become 5.
    QCOMPARE(m_window->MessageEdit(5)->text(), u"3 969644 75"_s);
    QVERIFY(m_receiver->HeardText().contains(u"QQ0ZZ/1 3 N6N644 7E 2 VA5 346"_s));

    // The waterfall ran at 25 lines a second of audio.
    const double seconds = double(m_fake->Delivered()) / beacon.sampleRate;
    // A lenient bound: it asks for 20 lines a second and forgives the first second. After 30 s of
    // audio 580 lines are enough, where the full rate would give 750.
    QVERIFY(m_receiver->Waterfall()->Lines() >= int(20 * (seconds - 1)));
    QVERIFY(!m_receiver->findChild<QLabel *>(u"SpeedLabel"_s)->text().isEmpty());
    QVERIFY(!m_receiver->findChild<QLabel *>(u"SnrLabel"_s)->text().isEmpty());

    // The spy has to exist before the stop, or a signal sent at once would be missed.
    QSignalSpy stopped(m_receiver->Engine(), &Receiver::Stopped);
    m_receiver->StopListening();
    QVERIFY(stopped.wait(30000));
    // The counts need to agree only after Stopped: audio still queued at the stop must be decoded,
    // not thrown away.
    QCOMPARE(m_receiver->Engine()->SamplesDecoded(), m_receiver->Engine()->SamplesReceived());
}

void TestListening::partsArriveWithinASecondAtRealPace()
{
    SKIP_UNLESS_OPTIMISED();
    const SimulatedRecording beacon = Beacon(9);
    UseFake(beacon, {.pace = 1});
    m_receiver->StartListening();
    for (const SimulatedPart &part : beacon.parts) {
        QLineEdit *box = m_window->MessageEdit(RawBox(part.part));
        const QString text = QString::fromStdString(part.text);
        QTRY_COMPARE_WITH_TIMEOUT(box->text(), text, 20000);
        // The text is there now; when did it come? The fake delivers each
        // sample at its due time, within a tick.
        const double now = m_fake->ElapsedMilliseconds() / 1000.0;
        // The start of the part in the recording plus its length. A part that starts at 5 s and
        // lasts 6 s ends at 11 s; seen in its box at 11.7 s, it came 0.7 s late. Time lost between
        // two polls counts as latency too, so the measure errs on the strict side.
        const double end = part.timeSeconds + PartSeconds(part.text, 30);
        const double latency = now - end;
        qInfo("part %d: %.2f s after its last element", part.part, latency);
        QVERIFY2(latency <= 1.0, qPrintable(QString::number(latency)));
    }
}

// The near click is one the lock should correct, the far one finds no tone to pull onto.
void TestListening::clickLocksOntoATone_data()
{
    QTest::addColumn<double>("offsetHz");
    QTest::addColumn<bool>("heard");
    QTest::newRow("beside the beacon") << 25.0 << true;
    QTest::newRow("far from it") << 700.0 << false;
}

void TestListening::clickLocksOntoATone()
{
    SKIP_UNLESS_OPTIMISED();
    QFETCH(double, offsetHz);
    QFETCH(bool, heard);
    const SimulatedRecording beacon = Beacon(9);
    UseFake(beacon, {.pace = 8});
    m_receiver->StartListening();
    WaterfallView *waterfall = m_receiver->Waterfall();
    // Sized before XOf() is asked, so that the click lands on the pixel computed for this width.
    waterfall->resize(540, 200);
    const double clicked = beacon.startFrequencyHz + offsetHz;
    QTest::mouseClick(waterfall, Qt::LeftButton, {}, QPoint(waterfall->XOf(clicked), 50));
    // The lock must hold as soon as the click returns, before any more audio is handled.
    QVERIFY(m_receiver->Engine()->IsLocked());
    QVERIFY(m_receiver->findChild<QPushButton *>(u"AutoButton"_s)->isEnabled());
    // The click was 25 Hz off the tone and the marker has to come within 12 Hz, so a lock that
    // merely stayed where it was put would fail.
    if (heard) {
        // The lock pulls onto the tone and takes its parts.
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(waterfall->MarkerHz() - beacon.startFrequencyHz) < 12,
                                 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->MessageEdit(4)->text(), u"3 N6N644 7E"_s, 30000);
    } else {
        // Nothing there: the lock stays, the beacon's parts are not taken.
        QTRY_VERIFY_WITH_TIMEOUT(m_fake->Delivered() >= qint64(beacon.samples.size()), 30000);
        // An empty box proves something only once all delivered audio is decoded, hence the wait
        // for Stopped. The 50 Hz allowed below leaves room for rounding the click to a pixel.
        QSignalSpy stopped(m_receiver->Engine(), &Receiver::Stopped);
        m_receiver->StopListening();
        QVERIFY(stopped.wait(30000));
        QVERIFY(std::abs(waterfall->MarkerHz() - clicked) < 50);
        QCOMPARE(m_window->MessageEdit(4)->text(), QString());
    }
    // Releasing the lock has to work both while listening (first row) and after it has stopped
    // (second row).
    m_receiver->findChild<QPushButton *>(u"AutoButton"_s)->click();
    QVERIFY(!m_receiver->Engine()->IsLocked());
}

void TestListening::levelFollowsTheInput_data()
{
    QTest::addColumn<double>("pace");
    QTest::addColumn<int>("blockMilliseconds");
    // At 25 lines a second a line lasts 40 ms, so a 20 ms block fills half a line and a 200 ms
    // block five.
    QTest::newRow("blocks shorter than a waterfall line") << 1.0 << 20;
    QTest::newRow("blocks of several lines") << 1.0 << 200;
    QTest::newRow("played fast") << 4.0 << 20;
}

void TestListening::levelFollowsTheInput()
{
    QFETCH(double, pace);
    QFETCH(int, blockMilliseconds);
    const SimulatedRecording beacon = Beacon(9);
    double sum = 0;
    for (float x : beacon.samples)
        sum += double(x) * x;
    // Ten times the logarithm of the mean square is the RMS level in dB: a steady 0.1 gives 0.01,
    // or -20 dB.
    const double rmsDb = 10 * std::log10(sum / double(beacon.samples.size()));
    UseFake(beacon, {.pace = pace, .blockMilliseconds = blockMilliseconds});
    // Connected before the start, so the first levels are checked as well.
    QSignalSpy levels(m_receiver->Engine(), &Receiver::LevelChanged);
    m_receiver->StartListening();
    QTRY_VERIFY_WITH_TIMEOUT(levels.count() >= 50, 20000);
    m_receiver->StopListening();
    // Noise alone and a mark stand within a few dB of the whole's level;
    // a line with no level of its own would read as silence.
    for (const QList<QVariant> &level : std::as_const(levels)) {
        const double db = level.at(0).toDouble();
        QVERIFY2(std::abs(db - rmsDb) < 10,
                 qPrintable(u"%1 dB, the input %2 dB"_s.arg(db).arg(rmsDb)));
    }
}

void TestListening::recordingIsValidAfter_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("stop") << u"stop"_s;
    QTest::newRow("record off") << u"record off"_s;
    QTest::newRow("window closed") << u"close"_s;
    QTest::newRow("device lost") << u"lose"_s;
    QTest::newRow("program ends") << u"destroy"_s;
}

void TestListening::recordingIsValidAfter()
{
    QFETCH(QString, ending);
    const SimulatedRecording beacon = Beacon(1);
    UseFake(beacon, {.pace = 8});
    // Shown so that the "close" ending has an open window to close.
    m_receiver->show();
    m_receiver->StartListening();
    const QString path = m_dir.filePath(ending + u".wav"_s);
    QSignalSpy recording(m_receiver->Engine(), &Receiver::RecordingChanged);
    m_receiver->StartRecording(path);
    // Recording is confirmed by a signal, not by the return of StartRecording(), so the test waits
    // before it looks at the button.
    QVERIFY(recording.wait(5000));
    QCOMPARE(recording.last().at(0).toBool(), true);
    QVERIFY(m_receiver->findChild<QPushButton *>(u"RecordButton"_s)->isChecked());
    // A second of audio or so, then the ending.
    QTRY_VERIFY_WITH_TIMEOUT(m_fake->Delivered() > beacon.sampleRate, 10000);

    QSignalSpy stopped(m_receiver->Engine(), &Receiver::Stopped);
    if (ending == u"stop")
        m_receiver->StopListening();
    else if (ending == u"record off")
        m_receiver->findChild<QPushButton *>(u"RecordButton"_s)->click();
    else if (ending == u"close")
        m_receiver->close();
    else if (ending == u"lose")
        m_fake->Lose();
    else
        m_window.reset();
    // Switching the recording off leaves the engine listening, so no Stopped is due and the state
    // is polled. For "destroy" there is nothing left to ask: the file has to be complete when the
    // window's destructor returns.
    if (ending == u"record off") {
        QTRY_VERIFY(!m_receiver->Engine()->IsRecording());
        QVERIFY(!m_receiver->findChild<QPushButton *>(u"RecordButton"_s)->isChecked());
    } else if (ending != u"destroy") {
        QVERIFY(stopped.wait(30000));
        QVERIFY(!m_receiver->Engine()->IsRecording());
    }

    const WavInfo wav = ReadWav(path);
    QVERIFY(wav.valid);
    QCOMPARE(wav.sampleRate, beacon.sampleRate);
    // Half a second, although more than one was delivered: delivery counts from the start of
    // listening, and the recording began later.
    QVERIFY(wav.frames >= beacon.sampleRate / 2);
    // For "destroy" the receiver is gone and must not be touched.
    if (ending == u"stop" || ending == u"lose" || ending == u"close")
        // Everything heard after the recording began is in the file.
        QVERIFY(wav.frames <= m_receiver->Engine()->SamplesReceived());
}

void TestListening::recordingDecodesAgain()
{
    SKIP_UNLESS_OPTIMISED();
    // A whole pass recorded, then decoded from the file: the same parts.
    const SimulatedRecording beacon = Beacon(9);
    UseFake(beacon, {.pace = 8});
    m_receiver->StartListening();
    const QString path = m_dir.filePath(u"pass.wav"_s);
    QSignalSpy recording(m_receiver->Engine(), &Receiver::RecordingChanged);
    m_receiver->StartRecording(path);
    QVERIFY(recording.wait(5000));
    QTRY_VERIFY_WITH_TIMEOUT(m_fake->Delivered() >= qint64(beacon.samples.size()), 30000);
    QSignalSpy stopped(m_receiver->Engine(), &Receiver::Stopped);
    m_receiver->StopListening();
    // The file is read only after Stopped, when the recording has been closed.
    QVERIFY(stopped.wait(30000));

    const RecordingResult result = DecodeRecording(path);
    QCOMPARE(result.error, QString());
    std::vector<DecodedPart> parts = result.parts;
    // The callsign's entry has part 0 and no counterpart in beacon.parts; left in, it would shift
    // the pairs compared below.
    std::erase_if(parts, [](const DecodedPart &part) { return part.part == 0; });
    QCOMPARE(parts.size(), beacon.parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        QCOMPARE(parts[i].text, QString::fromStdString(beacon.parts[i].text));
        // Live listening and the file have to agree to the letter, with no normalising of digits
        // in between.
        QCOMPARE(m_window->MessageEdit(RawBox(parts[i].part))->text(), parts[i].text);
    }
}

void TestListening::textReadsFaintPartsOnceTheTransmissionIsOver()
{
    SKIP_UNLESS_OPTIMISED();
    // At -9 dB and 30 WPM some parts fall short of the margin a report needs.
    const SimulatedRecording beacon = SimulateBeacon({.snrDb = -9, .wpm = 30, .seed = 1221});
    UseFake(beacon, {.pace = 8});
    QSignalSpy parts(m_receiver->Engine(), &Receiver::PartHeard);
    QSignalSpy transmissions(m_receiver->Engine(), &Receiver::TransmissionHeard);
    m_receiver->StartListening();
    QTRY_VERIFY_WITH_TIMEOUT(m_fake->Delivered() >= qint64(beacon.samples.size()), 30000);
    QSignalSpy stopped(m_receiver->Engine(), &Receiver::Stopped);
    m_receiver->StopListening();
    QVERIFY(stopped.wait(30000));

    QCOMPARE(transmissions.size(), 1);
    // The callsign is reported as well, so a beacon of 3 parts heard in full gives 4 signals. At
    // most 3 means that at least one part was held back, which the rest of the test needs.
    QVERIFY2(parts.size() < int(beacon.parts.size()) + 1, "every part was reported");
    // The text nevertheless has to hold the whole transmission, including the parts that were not
    // reported.
    QCOMPARE(m_receiver->HeardText(), QString::fromStdString(beacon.transmissions.front()));

    // The parts not reported, and only they, are shown in a colour of their own.
    QStringList reported, unreported, coloured;
    for (const QList<QVariant> &signal : parts)
        reported.append(signal.front().value<DecodedPart>().text);
    for (const SimulatedPart &part : beacon.parts) {
        // Takes out one match at a time, so a text sent twice but reported once still counts once
        // as unreported.
        if (!reported.removeOne(QString::fromStdString(part.text)))
            unreported.append(QString::fromStdString(part.text));
    }
    // One transmission was heard, and its text is the first block.
    const QTextBlock line =
        m_receiver->findChild<QPlainTextEdit *>(u"HeardText"_s)->document()->firstBlock();
    // A fragment is a run of text in one format. The spaces between parts must stay uncoloured, or
    // two neighbouring faint parts would come out as one fragment and fail to match.
    for (auto fragment = line.begin(); !fragment.atEnd(); ++fragment) {
        if (fragment.fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush))
            coloured.append(fragment.fragment().text());
    }
    // Without this, two empty lists would compare equal and prove nothing.
    QVERIFY(!unreported.isEmpty());
    QCOMPARE(coloured, unreported);
}

void TestListening::faultsAreToldAndStopListening_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("words");
    QTest::newRow("no input device") << u"none"_s << u"No audio input was found"_s;
    QTest::newRow("format refused") << u"refuse"_s << u"refused every sample format"_s;
    QTest::newRow("device lost mid-pass") << u"lose"_s << u"has disappeared"_s;
}

void TestListening::faultsAreToldAndStopListening()
{
    QFETCH(QString, fault);
    QFETCH(QString, words);
    const SimulatedRecording beacon = Beacon(9);
    // A default-constructed QAudioDevice is null, so the real input class meets the missing device
    // instead of the fake.
    if (fault == u"none")
        m_receiver->SetInputFactory(
            [](const QAudioDevice &) { return std::make_unique<QtAudioInput>(QAudioDevice()); });
    else
        UseFake(beacon, {.pace = 8, .refuseFormat = fault == u"refuse"});
    QSignalSpy failed(m_receiver->Engine(), &Receiver::Failed);
    m_receiver->StartListening();

    if (fault == u"lose") {
        // Only this row needs the decoder; the other two run in every build.
        SKIP_UNLESS_OPTIMISED();
        QVERIFY(m_receiver->Engine()->IsRunning());
        const QString path = m_dir.filePath(u"lost.wav"_s);
        m_receiver->StartRecording(path);
        // Lost after the first part was heard, in the middle of the second.
        QTRY_COMPARE_WITH_TIMEOUT(m_window->MessageEdit(4)->text(), u"3 N6N644 7E"_s, 30000);
        QSignalSpy stopped(m_receiver->Engine(), &Receiver::Stopped);
        m_fake->Lose();
        // Once the loss is dealt with, the part already heard must still be in its box and in the
        // text, and the recording must be readable.
        QVERIFY(stopped.wait(30000));
        QCOMPARE(m_window->MessageEdit(4)->text(), u"3 N6N644 7E"_s);
        QVERIFY(m_receiver->HeardText().contains(u"3 N6N644 7E"_s));
        const WavInfo wav = ReadWav(path);
        QVERIFY(wav.valid);
        QVERIFY(wav.frames > 0);
    }
    // The first two rows come here straight from StartListening() without waiting, so their
    // failure has to be signalled before that call returns. The count of 1 also rules out telling
    // the same fault twice.
    QCOMPARE(failed.size(), 1);
    QVERIFY2(m_receiver->StatusText().contains(words), qPrintable(m_receiver->StatusText()));
    QVERIFY(m_receiver->StatusText().contains(u"Listening has stopped"_s));
    QVERIFY(!m_receiver->Engine()->IsRunning());
    // Start is enabled again, so the user can retry without reopening the window.
    QVERIFY(m_receiver->findChild<QPushButton *>(u"StartButton"_s)->isEnabled());
    QVERIFY(!m_receiver->findChild<QPushButton *>(u"StopButton"_s)->isEnabled());
}

// The tests create widgets, so they need the full application object that this macro sets up.
QTEST_MAIN(TestListening)
#include "tst_listening.moc"

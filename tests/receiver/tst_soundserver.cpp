// End to end through a real sound server (started by with-pulseaudio.sh): a
// generated beacon played into the server's sink with paplay is heard by the
// receiver window on the sink's monitor, part by part, and recorded.
#include "app/mainwindow.h"
#include "cw/recording.h"
#include "cwsim/beaconsim.h"
#include "listen/receiverwindow.h"
#include "listen/waterfallview.h"
#include "receiver/receiver.h"
#include "support/wavfile.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMediaDevices>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

using namespace Qt::StringLiterals;
using namespace veltrasat;

namespace {

// The tests below take the expected texts from the result, so another seed needs no other change
// here.
SimulatedRecording Beacon()
{
    BeaconSimOptions options;
    options.sampleRate = 8000;
    options.wpm = 30;
    options.snrDb = 10;
    options.leadSeconds = 1;
    options.trailSeconds = 1;
    options.seed = 21;
    return SimulateBeacon(options);
}

} // namespace

// Qt Test runs the slots in the order they are declared. Removing the source changes the server
// for whatever runs after it, so new tests go before inputRemovedMidPass().
class TestSoundServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void beaconPlayedIntoTheServerIsHeard();
    // Last: it removes the capture source.
    void inputRemovedMidPass();
};

void TestSoundServer::init()
{
    // The variable has three states: unset when the script was not used, set but empty when a
    // server is running, and set to a reason when none could be started. An unset and an empty
    // variable both read as an empty string here, hence the second check below.
    const QString missing = qEnvironmentVariable("VELTRASAT_NO_SOUND_SERVER");
    if (!missing.isEmpty())
        QSKIP(qPrintable(u"no sound server: "_s + missing));
    if (!qEnvironmentVariableIsSet("VELTRASAT_NO_SOUND_SERVER"))
        QSKIP("no sound server: run through tests/receiver/with-pulseaudio.sh, which starts one");
}

void TestSoundServer::beaconPlayedIntoTheServerIsHeard()
{
#ifndef QT_NO_DEBUG
    QSKIP("the decoder needs an optimised build to keep pace");
#endif
    QTemporaryDir dir;
    const SimulatedRecording beacon = Beacon();
    const QString played = dir.filePath(u"beacon.wav"_s);
    QVERIFY(test::WriteWav(played, beacon));

    MainWindow window;
    ReceiverWindow *receiver = window.Receiver();
    auto *chooser = receiver->findChild<QComboBox *>(u"DeviceChooser"_s);
    // The device may turn up in the list a little later, so this waits for it. findText() matches
    // the whole text and gives -1 if there is none.
    QTRY_VERIFY(chooser->findText(u"BeaconInput"_s) >= 0);
    chooser->setCurrentIndex(chooser->findText(u"BeaconInput"_s));
    receiver->StartListening();
    QVERIFY2(receiver->Engine()->IsRunning(), qPrintable(receiver->StatusText()));
    const QString recorded = dir.filePath(u"session.wav"_s);
    QSignalSpy recording(receiver->Engine(), &Receiver::RecordingChanged);
    // Recording is on before the player starts, so that the file holds the beacon from its first
    // element and can be decoded again below.
    receiver->StartRecording(recorded);
    QVERIFY(recording.wait(5000));

    QProcess player;
    // The player is a process of its own and plays in real time, while the waits below keep the
    // window's event loop running.
    player.start(u"paplay"_s, {u"-d"_s, u"beacon"_s, played});
    QVERIFY(player.waitForStarted());
    for (const SimulatedPart &part : beacon.parts)
        QTRY_COMPARE_WITH_TIMEOUT(window.MessageEdit(2 * (part.part - 1))->text(),
                                  QString::fromStdString(part.text), 60000);
    QVERIFY(receiver->Waterfall()->Lines() > 0);
    QTRY_VERIFY(std::abs(receiver->Waterfall()->MarkerHz() - beacon.startFrequencyHz) < 50);
    // Lets the player finish before listening stops, so that the end of the beacon is in the
    // recording too.
    QTRY_COMPARE_WITH_TIMEOUT(player.state(), QProcess::NotRunning, 30000);
    QCOMPARE(player.exitCode(), 0);

    QSignalSpy stopped(receiver->Engine(), &Receiver::Stopped);
    receiver->StopListening();
    QVERIFY(stopped.wait(30000));
    // The session, decoded again from its recording.
    const RecordingResult again = DecodeRecording(recorded);
    QCOMPARE(again.error, QString());
    QStringList heard;
    for (const DecodedPart &part : again.parts)
        heard << part.text;
    // Looks for the sent parts among those decoded; their order and further entries don't matter.
    for (const SimulatedPart &part : beacon.parts)
        QVERIFY2(heard.contains(QString::fromStdString(part.text)), qPrintable(heard.join(u'|')));
}

// Waits for waterfall lines and not for decoded text, so it needs no optimised build.
void TestSoundServer::inputRemovedMidPass()
{
    MainWindow window;
    ReceiverWindow *receiver = window.Receiver();
    auto *chooser = receiver->findChild<QComboBox *>(u"DeviceChooser"_s);
    QTRY_VERIFY(chooser->findText(u"BeaconInput"_s) >= 0);
    chooser->setCurrentIndex(chooser->findText(u"BeaconInput"_s));
    QTemporaryDir dir;
    const QString played = dir.filePath(u"beacon.wav"_s);
    QVERIFY(test::WriteWav(played, Beacon()));
    const QString recorded = dir.filePath(u"cut.wav"_s);
    receiver->StartListening();
    QVERIFY(receiver->Engine()->IsRunning());
    receiver->StartRecording(recorded);
    QProcess player;
    player.start(u"paplay"_s, {u"-d"_s, u"beacon"_s, played});
    QVERIFY(player.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(receiver->Waterfall()->Lines() > 25, 10000);

    // As if the sound card were unplugged.
    QSignalSpy stopped(receiver->Engine(), &Receiver::Stopped);
    // Unloads by name, so every loaded instance of that module goes. The call blocks until pactl
    // has ended and gives a negative value if it could not be run; the receiver's reaction is then
    // awaited through the spy.
    QCOMPARE(QProcess::execute(u"pactl"_s, {u"unload-module"_s, u"module-remap-source"_s}), 0);
    QVERIFY(stopped.wait(10000));
    QVERIFY2(receiver->StatusText().contains(u"Listening has stopped"_s),
             qPrintable(receiver->StatusText()));
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(recorded).constData(), SFM_READ, &info);
    // Null if the file cannot be opened. `info` is the test's own struct and stays readable after
    // sf_close().
    QVERIFY(file);
    sf_close(file);
    QVERIFY(info.frames > 0);
    // The beacon may still be playing. Waiting after the kill keeps the QProcess from being
    // destroyed while its program runs.
    player.kill();
    player.waitForFinished();
}

QTEST_MAIN(TestSoundServer)
#include "tst_soundserver.moc"

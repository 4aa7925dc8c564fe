// Makes the pictures of the README: the main window with a decoded beacon,
// typed into the raw boxes as heard, the Info window, and the receiver
// window listening to a simulated pass.
// Usage: veltrasat_screenshot <folder>

#include "app/mainwindow.h"
#include "cwsim/beaconsim.h"
#include "listen/receiverwindow.h"
#include "receiver/fakeaudioinput.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTimer>

int main(int argc, char *argv[])
{
    using namespace veltrasat;
    QApplication app(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());

    MainWindow window;
    window.MessageEdit(0)->setText(QStringLiteral("A T 37"));
    window.MessageEdit(2)->setText(QStringLiteral("U 31B 30E"));
    window.MessageEdit(4)->setText(QStringLiteral("V 3A5724 4B"));
    window.show();
    window.findChild<QAction *>(QStringLiteral("MenuInfo"))->trigger();

    // A pass at 48 kHz with Doppler and another station nearby, played four
    // times as fast as it was sent.
    BeaconSimOptions pass;
    pass.sampleRate = 48000;
    pass.snrDb = 3;
    pass.wpm = 20;
    pass.drift = true;
    pass.otherStation = true;
    pass.seed = 12;
    const SimulatedRecording recording = SimulateBeacon(pass);
    FakeAudioInput *input = nullptr;
    ReceiverWindow *receiver = window.Receiver();
    receiver->SetInputFactory([&](const QAudioDevice &) {
        auto fake = std::make_unique<FakeAudioInput>(recording.samples, recording.sampleRate,
                                                     FakeAudioOptions{.pace = 4});
        input = fake.get();
        return fake;
    });

    QTimer::singleShot(500, &app, [&] {
        window.grab().save(folder.filePath(QStringLiteral("main-window.png")));
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("Form2"))
                widget->grab().save(folder.filePath(QStringLiteral("info-window.png")));
        }
        receiver->resize(900, 620);
        receiver->show();
        receiver->StartListening();
    });
    // Once the pass has played, with the last part decoded.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (!input || input->Delivered() < qint64(recording.samples.size()))
            return;
        poll.stop();
        QTimer::singleShot(1500, &app, [&] {
            receiver->grab().save(folder.filePath(QStringLiteral("receiver-window.png")));
            QApplication::quit();
        });
    });
    poll.start(100);
    return QApplication::exec();
}

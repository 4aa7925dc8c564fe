#include "app/commandline.h"
#include "app/mainwindow.h"
#include "buildinfo/buildinfo.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf16(veltrasat::ProductName));
    QApplication::setApplicationVersion(QString::fromUtf16(veltrasat::ProgramVersion));
    // Lets the desktop match the windows to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QString::fromUtf16(veltrasat::ApplicationId));

    const veltrasat::CommandLine command = veltrasat::ParseCommandLine(QApplication::arguments());
    if (command.exitCode) {
        std::fputs(qPrintable(command.output), *command.exitCode == 0 ? stdout : stderr);
        return *command.exitCode;
    }

    veltrasat::MainWindow window;
    window.CentreOnScreen();
    window.show();
    // Once the window shows, so that a message about the log has it as parent.
    if (!command.file.isEmpty())
        QTimer::singleShot(0, &window, [&] { window.OpenFile(command.file); });
    return QApplication::exec();
}

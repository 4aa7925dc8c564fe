#include "app/mainwindow.h"
#include "buildinfo/buildinfo.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf16(veltrasat::ProductName));
    QApplication::setApplicationVersion(QString::fromUtf16(veltrasat::ProgramVersion));
    // Lets the desktop match the windows to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QString::fromUtf16(veltrasat::ApplicationId));

    veltrasat::MainWindow window;
    window.CentreOnScreen();
    window.show();
    return QApplication::exec();
}

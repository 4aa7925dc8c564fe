#include "app/mainwindow.h"
#include "info/version.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf16(veltrasat::ProductLine));
    QApplication::setApplicationVersion(QString::fromUtf16(veltrasat::ProgramVersion));
    // Lets the desktop match the windows to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.example.Veltrasat"));

    veltrasat::MainWindow window;
    window.CentreOnScreen();
    window.show();
    return QApplication::exec();
}

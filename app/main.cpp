#include "app/mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Simple Veltrasat CW Telemetry Decoder"));
    QApplication::setApplicationVersion(QStringLiteral("0.4"));

    veltrasat::MainWindow window;
    window.CentreOnScreen();
    window.show();
    return QApplication::exec();
}

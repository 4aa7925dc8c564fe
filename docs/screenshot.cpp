// Makes the pictures of the README: the main window with a decoded beacon,
// typed into the raw boxes as heard, and the Info window.
// Usage: veltrasat_screenshot <folder>

#include "app/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());

    veltrasat::MainWindow window;
    window.MessageEdit(0)->setText(QStringLiteral("A T 37"));
    window.MessageEdit(2)->setText(QStringLiteral("U 31B 30E"));
    window.MessageEdit(4)->setText(QStringLiteral("V 3A5724 4B"));
    window.show();
    window.findChild<QAction *>(QStringLiteral("MenuInfo"))->trigger();

    QTimer::singleShot(500, &app, [&] {
        window.grab().save(folder.filePath(QStringLiteral("main-window.png")));
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("Form2"))
                widget->grab().save(folder.filePath(QStringLiteral("info-window.png")));
        }
        QApplication::quit();
    });
    return QApplication::exec();
}

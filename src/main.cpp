#include "Platform/Screen.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRDataBase.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zevrin Reader"));

    // The local store: brought to the current schema before anything reads it, closed on quit.
    ZVRDBAction::sharedDBAction().startMergeData();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { ZVRDataBase::share().close(); });

    QWidget window;
    window.setWindowTitle(QStringLiteral("Zevrin Reader"));
    window.resize(platform::Screen::width(), platform::Screen::height());
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Zevrin Reader"), &window), 0, Qt::AlignCenter);
    window.show();
    return app.exec();
}

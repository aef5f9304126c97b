// The start-up benchmark's floor: the bare window, shown only once one absent
// key has been read through the same keychain library as the application's
// (whose first screen depends on the stored login). It links Qt Widgets and
// the keychain only.
#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <qt6keychain/keychain.h>

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.move(10, 10);
    window.resize(390, 696);
    auto *label = new QLabel(QStringLiteral("A bare window"), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);

    auto *read = new QKeychain::ReadPasswordJob(QStringLiteral("kelvora-startup-floor"));
    read->setKey(QStringLiteral("ABSENT"));
    read->setInsecureFallback(false);
    QObject::connect(read, &QKeychain::Job::finished, &window, [&] {
        window.show();
        QTimer::singleShot(0, &window, [&] {
            window.grab();
            std::printf("first-frame-ms %lld\n", static_cast<long long>(sinceStart.elapsed()));
            std::fflush(stdout);
            window.close();
        });
    });
    read->start();
    return app.exec();
}

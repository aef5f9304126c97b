// The start-up benchmark's floor: the bare window, shown only once one absent
// key has been read through the same keychain library as the application's
// (whose first screen depends on the stored login). It links Qt Widgets and
// the keychain only.
#include <qt6keychain/keychain.h>

#include "bare_window.h"

int main(int argc, char **argv)
{
    return runBareWindow(argc, argv, [](std::function<void()> show) {
        auto *read = new QKeychain::ReadPasswordJob(QStringLiteral("kelvora-startup-floor"));
        read->setKey(QStringLiteral("ABSENT"));
        read->setInsecureFallback(false);
        QObject::connect(read, &QKeychain::Job::finished, [show = std::move(show)] { show(); });
        read->start();
    });
}

#pragma once

#include <QString>

namespace kelvora::test {

// A gnome-keyring-daemon serving the Secret Service on this process's private
// session bus, with an unlocked login keyring in a private folder. Started on
// first use and stopped when the application object goes.
class KeyringDaemon final {
public:
    // Starts the daemon unless it runs; false with a reason when it cannot.
    static bool ensureRunning(QString *error = nullptr);
    // Locks the default keyring, as a screen lock would.
    static bool lockDefaultKeyring(QString *error = nullptr);
};

} // namespace kelvora::test

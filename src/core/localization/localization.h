#pragma once

#include <QCoroTask>
#include <QLocale>

namespace kelvora {

// The localisation facility's own start: the language chosen in an earlier
// run (preferences) and the operating system's language.
class Localization final {
public:
    static Localization &instance();

    QCoro::Task<> ensureInitialized();
    bool isInitialized() const { return m_initialized; }
    QString savedLanguage() const { return m_savedLanguage; }
    QLocale deviceLocale() const { return m_deviceLocale; }

private:
    Localization() = default;
    bool m_initialized = false;
    QString m_savedLanguage;
    QLocale m_deviceLocale;
};

} // namespace kelvora

#include "core/localization/localization.h"

#include <QSettings>

namespace kelvora {

Localization &Localization::instance()
{
    static Localization localization;
    return localization;
}

QCoro::Task<> Localization::ensureInitialized()
{
    QSettings settings;
    m_savedLanguage = settings.value(savedLanguageKey).toString();
    m_deviceLocale = QLocale::system();
    m_initialized = true;
    co_return;
}

} // namespace kelvora

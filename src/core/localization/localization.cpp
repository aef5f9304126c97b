/*
 * A process-wide singleton that holds, once ensureInitialized has run, the stored language
 * preference (empty when none is saved) and the system locale. Nothing in it is actually awaited.
 */
#include "core/localization/localization.h"

#include "core/platform/preferences_store.h"

namespace kelvora {

Localization &Localization::instance()
{
    static Localization localization;
    return localization;
}

QCoro::Task<> Localization::ensureInitialized()
{
    m_savedLanguage = PreferencesStore::platform()->getString(PreferenceKeys::locale).value_or(QString());
    m_deviceLocale = QLocale::system();
    m_initialized = true;
    co_return;
}

} // namespace kelvora

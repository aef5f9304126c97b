/*
 * Keeps the language screen's state: the offered locales, the language in effect and the one being
 * switched to. load runs on every changed-list signal from the service. It checks connectivity and
 * takes the full list when online or only cached ones offline, and a generation counter lets only
 * the latest load emit. select runs one switch at a time and ends with finished or failed, reading
 * the current language again either way.
 */
#include "features/settings/bloc/locale_cubit.h"

#include <QPointer>

#include "core/localization/localization_layer.h"
#include "core/localization/translations.h"
#include "core/network/network_info.h"
#include "core/platform/connectivity_source.h"
#include "core/utils/async.h"
#include "core/utils/error_utils.h"
#include "services/locale_service.h"

namespace kelvora {

namespace {
// A translation key passed to failed, not the message text.
const QString errorKey = QStringLiteral("features.settings.presentation.screens.locale.error");
} // namespace

LocaleCubit::LocaleCubit(std::shared_ptr<LocaleService> locales, std::shared_ptr<ConnectivitySource> connectivity,
                         QObject *parent)
    : Cubit<LocaleState>(LocaleState{{}, currentLanguage(), std::nullopt}, parent), m_service(std::move(locales)),
      m_connectivity(std::move(connectivity))
{
    // Every change signal starts a new load, so loads can overlap; the generation check in
    // loadLocales settles which one emits.
    connect(m_service.get(), &LocaleService::localesChanged, this, &LocaleCubit::load);
}

QString LocaleCubit::currentLanguage()
{
    // An active localization layer decides the language; without one, the translations singleton
    // does.
    if (const LocalizationLayer *layer = LocalizationLayer::current())
        return layer->language();
    return Translations::instance().languageCode();
}

void LocaleCubit::load()
{
    runDetached(loadLocales(this));
}

void LocaleCubit::refreshCurrent()
{
    // Only current changes; the locale list and any switch in progress are kept.
    LocaleState next = state();
    next.current = currentLanguage();
    safeEmit(std::move(next));
}

QCoro::Task<> LocaleCubit::loadLocales(QPointer<LocaleCubit> self)
{
    // The number is taken before the first await. A load started later raises it, which makes this
    // one stale.
    const int generation = ++self->m_loadGeneration;
    const std::shared_ptr<LocaleService> service = self->m_service;
    // The check is built from the shared connectivity source on each load.
    const bool online = co_await NetworkInfo(self->m_connectivity).checkConnection();
    if (!self)
        co_return;
    // Offline only languages whose tables are cached can be switched to.
    QList<LocaleInfo> locales;
    if (online)
        locales = service->locales();
    else
        locales = co_await service->cachedLocales();
    // A later load (the list changed meanwhile) wins.
    if (!self || generation != self->m_loadGeneration)
        co_return;
    LocaleState next = self->state();
    next.locales = std::move(locales);
    self->safeEmit(std::move(next));
}

void LocaleCubit::select(const QString &code)
{
    // A select made while a switch is running is dropped, not queued.
    if (state().switchingTo)
        return;
    if (code == currentLanguage()) {
        // Picking the language already in effect emits finished(false), with no switch and no
        // state change.
        emit finished(false);
        return;
    }
    LocaleState next = state();
    next.switchingTo = code;
    safeEmit(std::move(next));
    runDetached(switchTo(this, code));
}

QCoro::Task<> LocaleCubit::switchTo(QPointer<LocaleCubit> self, QString code)
{
    const std::shared_ptr<LocaleService> service = self->m_service;
    bool failed = false;
    co_await ErrorUtils::runWithErrorHandling(service->switchLanguage(code),
                                              [&failed](const CustomException &, const ApiError *) { failed = true; });
    if (!self)
        co_return;
    LocaleState next = self->state();
    next.switchingTo.reset();
    // The language is read again after the attempt, so after a failure current shows the language
    // still in effect.
    next.current = currentLanguage();
    self->safeEmit(std::move(next));
    if (failed)
        emit self->failed(errorKey);
    else
        emit self->finished(true);
}

} // namespace kelvora

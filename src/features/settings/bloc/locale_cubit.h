#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include "core/presentation/bloc/state_holder.h"
#include "models/locale/locale_info.h"

namespace kelvora {

class ConnectivitySource;
class LocaleService;

struct LocaleState {
    // The languages offered: offline only those whose tables are cached.
    QList<LocaleInfo> locales;
    // The language in force.
    QString current;
    // The language being switched to, while the switch runs.
    std::optional<QString> switchingTo;

    bool operator==(const LocaleState &) const = default;
};

// The language screen's state: the offered languages, the current one, and a
// switch that caches the chosen table first and then puts it in force. One
// switch at a time; choosing the current language only closes.
class LocaleCubit final : public Cubit<LocaleState> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocaleCubit)
public:
    // Without a connectivity source, the platform's.
    explicit LocaleCubit(std::shared_ptr<LocaleService> locales, std::shared_ptr<ConnectivitySource> connectivity = {},
                         QObject *parent = nullptr);

    // Loads the offered languages again (also on every change of the service's list).
    void load();
    void select(const QString &code);
    // The language in force changed elsewhere: the mark follows it.
    void refreshCurrent();

signals:
    // The chosen language is in force (switched, or it already was): the screen closes.
    void finished(bool switched);
    // The switch failed; the language in force stays.
    void failed(const QString &messageKey);

private:
    static QCoro::Task<> loadLocales(QPointer<LocaleCubit> self);
    static QCoro::Task<> switchTo(QPointer<LocaleCubit> self, QString code);
    static QString currentLanguage();

    std::shared_ptr<LocaleService> m_service;
    std::shared_ptr<ConnectivitySource> m_connectivity;
    int m_loadGeneration = 0;
};

} // namespace kelvora

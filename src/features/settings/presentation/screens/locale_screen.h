#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QPointer>

#include "core/presentation/base/base_secondary_screen.h"
#include "models/locale/locale_info.h"

class QLabel;
class QScrollArea;

namespace kelvora {

class ActionList;
class ConnectivitySource;

// The language screen: the offered languages (offline only those whose
// tables are cached), the current one marked; choosing one caches its table
// first, then switches the whole application to it.
class LocaleScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocaleScreen)
public:
    // Without a source, the platform's connectivity.
    explicit LocaleScreen(std::shared_ptr<ConnectivitySource> connectivity = {}, QWidget *parent = nullptr);

    // The flag of a language code as two regional-indicator symbols ("en" gives GB).
    static QString flagOf(const QString &code);

    const QList<LocaleInfo> &shownLocales() const { return m_locales; }
    const std::optional<QString> &switchingTo() const { return m_switchingTo; }
    ActionList *list() const { return m_list; }
    QLabel *emptyLabel() const { return m_empty; }
    // Gives the object name of a language's row.
    static QString tileName(const QString &code);

    void select(const QString &code);

protected:
    void changeEvent(QEvent *event) override;

private:
    static QCoro::Task<> loadLocales(QPointer<LocaleScreen> self);
    static QCoro::Task<> switchTo(QPointer<LocaleScreen> self, QString code);
    static QString currentLanguage();
    void render();
    void retranslate();
    void close();

    std::shared_ptr<ConnectivitySource> m_connectivity;
    QList<LocaleInfo> m_locales;
    std::optional<QString> m_switchingTo;
    int m_loadGeneration = 0;
    QScrollArea *m_scroll = nullptr;
    ActionList *m_list = nullptr;
    QLabel *m_empty = nullptr;
    QString m_focusAfterRender;
};

} // namespace kelvora

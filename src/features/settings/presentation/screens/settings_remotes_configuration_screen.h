#pragma once

#include <functional>

#include <QCoroTask>
#include <QMap>
#include <QPointer>

#include "core/presentation/base/base_secondary_screen.h"

class QLabel;
class QScrollArea;

namespace kelvora {

class RemoteButtonConfigurationCard;
class Spinner;

// The default receiver channel of each remote button, one card a button;
// a card opens the channel picker and the choice is stored at once.
class SettingsRemotesConfigurationScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsRemotesConfigurationScreen)
public:
    // Where the map of button to channel is kept.
    struct Store {
        std::function<QCoro::Task<QMap<int, int>>()> read;
        std::function<QCoro::Task<>(QMap<int, int> configuration)> write;
    };

    explicit SettingsRemotesConfigurationScreen(Store store, QWidget *parent = nullptr);

    QList<RemoteButtonConfigurationCard *> cards() const;
    QLabel *errorLabel() const { return m_error; }
    bool isReading() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    // Reads the stored map again and draws it.
    void reload();
    void showConfiguration(const QMap<int, int> &configuration);
    void showError(const QString &text);
    static QCoro::Task<> read(QPointer<SettingsRemotesConfigurationScreen> self, int generation);
    static QCoro::Task<> choose(QPointer<SettingsRemotesConfigurationScreen> self, int button, int channel);

    Store m_store;
    QMap<int, int> m_configuration;
    int m_generation = 0;
    Spinner *m_spinner;
    QLabel *m_error;
    QScrollArea *m_scroll;
    QWidget *m_cards;
};

} // namespace kelvora

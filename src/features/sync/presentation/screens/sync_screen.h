#pragma once

#include <functional>
#include <memory>

#include <QCoroTask>
#include <QPointer>

#include "core/presentation/base/base_screen.h"
#include "models/entities/sync_report.h"

class QLabel;
class QStackedLayout;

namespace kelvora {

class ConnectivitySource;
class RetryError;
class SyncAnimation;
class SyncBloc;
class SyncReportView;

// The first guarded screen: online it runs one full synchronisation and then
// replaces the whole stack with the home screen; offline it goes home at
// once. A failed run shows its error with a retry button; only a successful
// run leads on, at once when it has nothing to tell, else after its report. A
// screen opened above it meanwhile (a link) stays where it is, with home under it.
class SyncScreen final : public BaseScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncScreen)
public:
    // syncAll: the full synchronisation; connectivity null: the platform's.
    SyncScreen(std::function<QCoro::Task<SyncReport>()> syncAll, std::shared_ptr<ConnectivitySource> connectivity,
               QWidget *parent = nullptr);
    ~SyncScreen() override;

    SyncBloc *bloc() const { return m_bloc; }
    RetryError *retryError() const { return m_retry; }
    SyncAnimation *animation() const { return m_animation; }
    SyncReportView *reportView() const { return m_report; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static QCoro::Task<> start(QPointer<SyncScreen> self);
    void begin();
    // On the router's stack, also under a screen opened above it (on its own: shown).
    bool isStillShown() const;
    void render();
    void goHome();

    std::shared_ptr<ConnectivitySource> m_connectivity;
    SyncBloc *m_bloc;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_progress = nullptr;
    SyncAnimation *m_animation = nullptr;
    QLabel *m_title = nullptr;
    RetryError *m_retry = nullptr;
    SyncReportView *m_report = nullptr;
    bool m_started = false;
    bool m_wentHome = false;
};

} // namespace kelvora

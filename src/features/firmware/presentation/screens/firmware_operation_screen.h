#pragma once

#include <memory>
#include <optional>

#include "core/presentation/base/base_loading_screen.h"
#include "features/firmware/firmware_flow.h"

class QStackedLayout;

namespace kelvora {

class CustomCircularProgressIndicator;
class RetryError;

// A screen that runs one orchestrator operation (download, upload, start)
// while it shows its progress. Back is refused while the operation runs; the
// screen reacts only to the outcome of the run it asked for, never to one
// that an earlier screen left in the state.
class FirmwareOperationScreen : public BaseLoadingScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirmwareOperationScreen)
public:
    enum class Phase { initial, loading, success, failure };

    FirmwareOrchestratorBloc *orchestrator() const { return m_flow->orchestrator(); }
    CustomCircularProgressIndicator *indicator() const { return m_indicator; }
    RetryError *retryError() const { return m_retry; }
    bool isShowingFailure() const;

protected:
    // showsFailure: a failure takes the place of the progress, with a retry.
    FirmwareOperationScreen(std::shared_ptr<FirmwareFlow> flow, QString titleKey, QString subtitleKey, bool determinate,
                            bool showsFailure, QWidget *parent = nullptr);

    const FirmwareFlow &flow() const { return *m_flow; }

    // Starts this screen's run.
    void begin();
    // Adds the operation's event.
    virtual void request(FirmwareOrchestratorBloc &bloc) = 0;
    virtual Phase phaseOf(const FirmwareOrchestratorState &state) const = 0;
    virtual int progressOf(const FirmwareOrchestratorState &) const { return 0; }
    // The run this screen asked for has ended.
    virtual void finished(bool success) = 0;

    void changeEvent(QEvent *event) override;

private:
    void render();
    void retranslate();

    std::shared_ptr<FirmwareFlow> m_flow;
    QString m_titleKey;
    QString m_subtitleKey;
    bool m_determinate;
    bool m_showsFailure;
    BaseHeading *m_heading;
    QStackedLayout *m_pages;
    CustomCircularProgressIndicator *m_indicator;
    RetryError *m_retry = nullptr;
    // Asked for and not ended; seen loading since.
    bool m_awaiting = false;
    bool m_running = false;
    // How this screen's last run ended.
    std::optional<Phase> m_outcome;
};

} // namespace kelvora

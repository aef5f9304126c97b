#pragma once

#include <memory>

#include <QPointer>

#include "core/presentation/base/base_secondary_screen.h"
#include "core/presentation/bloc/state_holder.h"
#include "features/memory_configuration/bloc/memory_configuration_orchestrator_state.h"
#include "features/memory_configuration/memory_configuration_document.h"
#include "features/memory_configuration/presentation/unwritten_memory.h"

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace kelvora {

class CustomDropdownField;
class CustomElevatedButton;
class CustomTextField;
class FormState;
class MemoryConfigurationFlow;
class MemoryConfigurationOrchestratorBloc;
class RetryError;

// The last step of the memory flow: reads the attached memory's status,
// shows the memory in configuration, takes the lock choice and the new
// password, checks the size, asks for the memory's current password when it
// has one, and has the flow write and store the memory.
class MemoryConfigurationSummaryScreen final : public BaseSecondaryScreen, public UnwrittenMemory {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoryConfigurationSummaryScreen)
public:
    explicit MemoryConfigurationSummaryScreen(std::shared_ptr<MemoryConfigurationFlow> flow, QWidget *parent = nullptr);

    const std::shared_ptr<MemoryConfigurationFlow> &flow() const { return m_flow; }

    bool isConnected() const;
    bool isBusyNow() const;
    CustomElevatedButton *mainButton() const { return m_main; }
    CustomDropdownField *lockField() const { return m_lock; }
    CustomTextField *passwordField() const { return m_password; }
    bool passwordShown() const;
    QStackedWidget *pages() const { return m_pages; }
    RetryError *retry() const { return m_retry; }
    QLabel *relayNote() const { return m_relayNote; }
    // The value shown in the summary under a label key.
    QString summaryValue(const QString &labelKey) const;

    void chooseLock(MemoryConfigurationDocument::LockChoice choice);
    void press();

private:
    static QCoro::Task<> confirmAndWrite(QPointer<MemoryConfigurationSummaryScreen> self);
    void onBlocChanged(const StateHolder<MemoryConfigurationOrchestratorState>::Transition &change);
    void passwordStep();
    void runSave();
    void render();

    std::shared_ptr<MemoryConfigurationFlow> m_flow;
    MemoryConfigurationOrchestratorBloc *m_bloc;
    std::shared_ptr<MemoryConfigurationDocument> m_document;
    QStackedWidget *m_pages;
    QWidget *m_progress;
    RetryError *m_retry;
    QWidget *m_content;
    QVBoxLayout *m_summaryBox;
    QWidget *m_summary = nullptr;
    QLabel *m_relayNote;
    QWidget *m_lockBox;
    CustomDropdownField *m_lock;
    QWidget *m_passwordBox;
    CustomTextField *m_password;
    FormState *m_form;
    CustomElevatedButton *m_main;
};

} // namespace kelvora

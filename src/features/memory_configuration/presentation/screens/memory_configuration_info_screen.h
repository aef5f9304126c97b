/*
 * Declares the name-and-address screen. It keeps the shared flow and, taken from that flow at
 * construction, the orchestrator and document. It also holds pointers to the widgets its
 * constructor builds. The accessors expose the button, the fields and the submitting flag.
 * submit() is static and takes a QPointer, so the coroutine checks that the screen still exists
 * instead of relying on this.
 */
#pragma once

#include <memory>

#include <QCoroTask>
#include <QPointer>

#include "core/presentation/base/base_secondary_screen.h"

namespace kelvora {

class CustomActionButton;
class CustomTextField;
class FormState;
class MemoryConfigurationDocument;
class MemoryConfigurationFlow;
class MemoryConfigurationOrchestratorBloc;

// Name and address of a new memory. Next sets the flow's holder up with a
// new memory and opens remote learning.
class MemoryConfigurationInfoScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoryConfigurationInfoScreen)
public:
    explicit MemoryConfigurationInfoScreen(std::shared_ptr<MemoryConfigurationFlow> flow, QWidget *parent = nullptr);

    const std::shared_ptr<MemoryConfigurationFlow> &flow() const { return m_flow; }

    CustomActionButton *nextButton() const { return m_next; }
    CustomTextField *nameField() const { return m_name; }
    CustomTextField *addressField() const { return m_address; }
    bool isSubmitting() const { return m_submitting; }

    void next();

private:
    static QCoro::Task<> submit(QPointer<MemoryConfigurationInfoScreen> self, std::optional<QString> address,
                                QString name);
    void setSubmitting(bool submitting);

    std::shared_ptr<MemoryConfigurationFlow> m_flow;
    MemoryConfigurationOrchestratorBloc *m_bloc;
    std::shared_ptr<MemoryConfigurationDocument> m_document;
    CustomActionButton *m_next;
    CustomTextField *m_name;
    CustomTextField *m_address;
    FormState *m_form;
    // Set only through setSubmitting(); while it is true, next() returns at once.
    bool m_submitting = false;
};

} // namespace kelvora

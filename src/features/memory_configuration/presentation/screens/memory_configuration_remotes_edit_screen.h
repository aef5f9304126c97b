#pragma once

#include <memory>

#include <QCoroTask>
#include <QPointer>

#include "core/presentation/base/base_secondary_screen.h"
#include "features/memory_configuration/presentation/unwritten_memory.h"
#include "models/entities/remote.h"

class QVBoxLayout;

namespace kelvora {

class ActionList;
class CustomActionButton;
class CustomTextField;
class FormState;
class MemoryConfigurationDocument;
class MemoryConfigurationFlow;
class RemoteButtonConfigurationCard;

// Edits a remote of the memory in configuration: its name and the channel of
// its first button; its other buttons are shown as they are and kept. It
// works on its own copy; only Save puts it back into the held memory, and
// back discards it.
class MemoryConfigurationRemotesEditScreen final : public BaseSecondaryScreen, public UnwrittenMemory {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoryConfigurationRemotesEditScreen)
public:
    // position is the remote's in the held memory; a remote without buttons
    // shows the user's default channel.
    MemoryConfigurationRemotesEditScreen(std::shared_ptr<MemoryConfigurationFlow> flow, Remote remote, int position,
                                         QWidget *parent = nullptr);

    const std::shared_ptr<MemoryConfigurationFlow> &flow() const { return m_flow; }

    const Remote &remote() const { return m_remote; }
    CustomTextField *nameField() const { return m_name; }
    CustomTextField *codeField() const { return m_code; }
    RemoteButtonConfigurationCard *buttonCard() const { return m_card; }
    // The buttons after the first, read-only; none for a one-button remote.
    ActionList *otherButtons() const { return m_otherButtons; }
    CustomActionButton *saveButton() const { return m_save; }

    // The first button's order and channel; for a remote without buttons,
    // button 1 on the user's default channel.
    int buttonNumber() const;
    int channelNumber() const;

    // The first button goes to this channel; the others stay as they are.
    void setChannel(int channel);
    void save();

private:
    static QCoro::Task<> chooseChannel(QPointer<MemoryConfigurationRemotesEditScreen> self);
    static QCoro::Task<> loadDefaultChannel(QPointer<MemoryConfigurationRemotesEditScreen> self);
    void showCard();

    std::shared_ptr<MemoryConfigurationFlow> m_flow;
    std::shared_ptr<MemoryConfigurationDocument> m_document;
    Remote m_remote;
    int m_position;
    int m_defaultChannel = 1;
    FormState *m_form;
    CustomTextField *m_name;
    CustomTextField *m_code;
    QVBoxLayout *m_cardBox;
    RemoteButtonConfigurationCard *m_card = nullptr;
    ActionList *m_otherButtons = nullptr;
    CustomActionButton *m_save;
};

} // namespace kelvora

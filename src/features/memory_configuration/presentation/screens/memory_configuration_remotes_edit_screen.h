#pragma once

#include <memory>

#include <QCoroTask>
#include <QPointer>

#include "core/presentation/base/base_secondary_screen.h"
#include "features/memory_configuration/cubits/memory_configuration_cubits.h"
#include "models/entities/remote.h"

class QVBoxLayout;

namespace kelvora {

class CustomActionButton;
class CustomTextField;
class FormState;
class RemoteButtonConfigurationCard;
class SettingsService;

// Edits a remote of the memory in configuration: its name and the channel of
// its first button. It works on its own copy; only Save puts it back into
// the held memory, and back discards it.
class MemoryConfigurationRemotesEditScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoryConfigurationRemotesEditScreen)
public:
    // position is the remote's in the held memory; settings gives the default
    // channel shown for a remote without buttons.
    MemoryConfigurationRemotesEditScreen(Remote remote, int position, std::shared_ptr<SettingsService> settings,
                                         QWidget *parent = nullptr);

    const Remote &remote() const { return m_remote; }
    CustomTextField *nameField() const { return m_name; }
    CustomTextField *codeField() const { return m_code; }
    RemoteButtonConfigurationCard *buttonCard() const { return m_card; }
    CustomActionButton *saveButton() const { return m_save; }

    // The first button's order and channel; for a remote without buttons,
    // button 1 on the user's default channel.
    int buttonNumber() const;
    int channelNumber() const;

    // The remote keeps one button, the first, on this channel.
    void setChannel(int channel);
    void save();

private:
    static QCoro::Task<> chooseChannel(QPointer<MemoryConfigurationRemotesEditScreen> self);
    static QCoro::Task<> loadDefaultChannel(QPointer<MemoryConfigurationRemotesEditScreen> self);
    void showCard();

    Remote m_remote;
    int m_position;
    std::shared_ptr<SettingsService> m_settings;
    int m_defaultChannel = 1;
    RemotesEditCubit m_cubit;
    FormState *m_form;
    CustomTextField *m_name;
    CustomTextField *m_code;
    QVBoxLayout *m_cardBox;
    RemoteButtonConfigurationCard *m_card = nullptr;
    CustomActionButton *m_save;
};

} // namespace kelvora

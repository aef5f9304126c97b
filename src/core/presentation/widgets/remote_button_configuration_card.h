#pragma once

#include <functional>

#include <QWidget>

namespace kelvora {

class ActionList;

// One remote button and the receiver channel it drives, as a single-row
// action list; a tap calls `onTap`.
class RemoteButtonConfigurationCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RemoteButtonConfigurationCard)
public:
    RemoteButtonConfigurationCard(int buttonNumber, int channelNumber, std::function<void()> onTap,
                                  QWidget *parent = nullptr);

    int buttonNumber() const { return m_button; }
    int channelNumber() const { return m_channel; }
    ActionList *list() const { return m_list; }

private:
    int m_button;
    int m_channel;
    ActionList *m_list;
};

} // namespace kelvora

#pragma once

#include "core/presentation/base/base_secondary_screen.h"

class QAbstractButton;

namespace kelvora {

class ActionListTile;

// Picks the receiver channel (1 to 4) of one remote button. Choosing a
// channel closes the screen with it as the result; back gives none.
class RemoteButtonAssociationScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RemoteButtonAssociationScreen)
public:
    static constexpr int channelCount = 4;

    RemoteButtonAssociationScreen(int buttonNumber, int channelNumber, QWidget *parent = nullptr);

    int selectedChannel() const { return m_selected; }
    ActionListTile *row(int channel) const;
    QAbstractButton *radio(int channel) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();
    void choose(int channel);

    int m_button;
    int m_selected;
    QWidget *m_rows = nullptr;
};

} // namespace kelvora

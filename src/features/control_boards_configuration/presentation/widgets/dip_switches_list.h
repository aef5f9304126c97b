#pragma once

#include <QList>
#include <QWidget>

#include "models/entities/control_board_model_settings.h"

namespace kelvora {

class CustomSwitch;

// One card per visible bit of a DIP switch group, titled with the number
// printed on the board; `toggled` gives the bit's position in the group.
class DipSwitchesList final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DipSwitchesList)
public:
    DipSwitchesList(const ControlBoardDipSwitch &dipSwitch, const QList<int> &values, QWidget *parent = nullptr);

    // Null for a hidden bit.
    CustomSwitch *switchAt(int position) const { return m_switches.value(position); }
    // Sets the switches without telling `toggled`: the values come from the document, not the user.
    void setValues(const QList<int> &values);

signals:
    void toggled(int position, bool on);

private:
    QList<CustomSwitch *> m_switches;
};

} // namespace kelvora

/*
 * Builds an ActionList with one card for each visible bit of a DIP switch group. The list creates
 * each card's trailing switch itself, and the switch is stored in m_switches at the bit's
 * position. Toggles made by the user are passed on as toggled(position, on), while setValues
 * updates the switches without emitting anything.
 */
#include "features/control_boards_configuration/presentation/widgets/dip_switches_list.h"

#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/action_list.h"
#include "core/presentation/widgets/custom_switch.h"

namespace kelvora {

DipSwitchesList::DipSwitchesList(const ControlBoardDipSwitch &dipSwitch, const QList<int> &values, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dipSwitchesList"));
    // Sized to all bits, hidden ones included, so a position indexes m_switches directly and
    // hidden bits stay null.
    m_switches.resize(dipSwitch.bits.size(), nullptr);
    QList<ActionListItem> items;
    for (qsizetype i = 0; i < dipSwitch.bits.size(); ++i) {
        const ControlBoardDipSwitchBit &bit = dipSwitch.bits.at(i);
        if (!bit.visible)
            continue;
        const int position = static_cast<int>(i);
        ActionListItem item;
        item.title =
            QStringLiteral("[%1] ").arg(dipSwitch.mainDipSwitchNumber + position) + kelvora::tr(bit.text.short_);
        item.subtitle = kelvora::tr(bit.text.long_);
        item.objectName = QStringLiteral("dipSwitchCard%1").arg(position);
        // The initial state is taken now; a missing value reads as 0, so the switch starts off.
        item.trailing = [this, position, on = values.value(position) == 1](QWidget *tileParent) -> QWidget * {
            auto *toggle = new CustomSwitch(on, tileParent);
            toggle->setObjectName(QStringLiteral("dipSwitch%1").arg(position));
            m_switches[position] = toggle;
            connect(toggle, &QAbstractButton::toggled, this,
                    [this, position](bool checked) { emit toggled(position, checked); });
            return toggle;
        };
        item.onTap = [this, position] {
            // Tapping the card flips the switch, which then emits toggled as a direct tap would;
            // if the switch has not been built yet, nothing happens.
            if (CustomSwitch *toggle = m_switches.value(position))
                toggle->toggle();
        };
        item.choice = true;
        items.append(item);
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new ActionList(items));
}

void DipSwitchesList::setValues(const QList<int> &values)
{
    for (qsizetype i = 0; i < m_switches.size(); ++i) {
        if (CustomSwitch *toggle = m_switches.at(i)) {
            const QSignalBlocker quiet(toggle);
            // A value missing for this position turns the switch off.
            toggle->setChecked(values.value(i) == 1);
        }
    }
}

} // namespace kelvora

/*
 * Builds one memory row as an ActionList of a single item. The row has a bold title and, under it,
 * a chip row with the size and type chip and, when given, the address chip. At its end it shows a
 * spinner while loading; once loaded it carries the tap action instead. The constructor reads the
 * sole tile back out of the list and hands it to CardRowDelegate to elide the title.
 */
#include "features/memory_configuration/presentation/widgets/memory_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/presentation/widgets/action_list.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/spinner.h"
#include "core/theme/text_styles.h"
#include "features/memory_configuration/presentation/widgets/address_chip.h"
#include "features/memory_configuration/presentation/widgets/card_row_delegate.h"
#include "features/memory_configuration/presentation/widgets/memory_type_chip.h"

namespace kelvora {

MemoryCard::MemoryCard(const QString &title, const std::optional<QString> &address, const QString &size,
                       const QString &type, bool isLoading, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_loading(isLoading)
{
    setObjectName(QStringLiteral("memoryCard"));
    ActionListItem item;
    item.title = title;
    item.titleStyle = TextStyles::bodyHeavy.font();
    // Size, type and address are captured by value, so the factory never refers to the
    // constructor's arguments after it returns.
    item.bottom = [size, type, address](QWidget *parent) {
        auto *chips = new QWidget(parent);
        chips->setObjectName(QStringLiteral("memoryCardChips"));
        auto *row = new QHBoxLayout(chips);
        row->setContentsMargins(0, 8, 0, 0);
        row->setSpacing(8);
        row->addWidget(new MemoryTypeChip(size, type, chips), 0, Qt::AlignVCenter);
        // With an address, the address chip takes the stretch and sits left. Without one, a plain
        // stretch keeps the type chip at the start.
        if (address)
            row->addWidget(new AddressChip(*address, chips), 1, Qt::AlignVCenter | Qt::AlignLeft);
        else
            row->addStretch(1);
        return chips;
    };
    // A loading row gets the spinner and never receives onTap, so it cannot be tapped; the
    // callback is simply dropped.
    if (isLoading) {
        item.trailing = [](QWidget *parent) -> QWidget * {
            auto *spinner = new Spinner(20, 2, kit::argb(0xFFDD052B), parent);
            spinner->setObjectName(QStringLiteral("rowSpinner"));
            return spinner;
        };
    } else {
        item.onTap = std::move(onTap);
    }
    auto *list = new ActionList({item}, std::nullopt, false, this);
    // The list was given exactly one item, so its first tile is this card's row.
    m_tile = list->tiles().constFirst();
    CardRowDelegate::elideTitle(m_tile);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
}

} // namespace kelvora

/*
 * Builds one remote row as an ActionList of a single item: the given leading factory or a 24-pixel
 * remote picture, the bold title, the tap action, and a trailing element chosen by the flags. The
 * tile is read back from the list, and its title is elided through CardRowDelegate.
 */
#include "features/memory_configuration/presentation/widgets/remote_card.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/action_list.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/svg_picture.h"
#include "core/theme/text_styles.h"
#include "features/memory_configuration/presentation/widgets/card_row_delegate.h"

namespace kelvora {

RemoteCard::RemoteCard(const QString &title, std::function<void()> onTap, bool isVirtual, bool selectionMode,
                       WidgetFactory leading, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("remoteCard"));
    ActionListItem item;
    item.title = title;
    item.titleStyle = TextStyles::bodyHeavy.font();
    // An empty leading factory falls back to the remote picture; a set one is moved in as it is.
    item.leading = leading ? std::move(leading) : [](QWidget *parent) -> QWidget * {
        auto *picture = new SvgPicture(SvgPicture::assetResource(QStringLiteral("assets/icons/remote.svg")),
                                       QSize(24, 24), {}, parent);
        picture->setObjectName(QStringLiteral("remotePicture"));
        return picture;
    };
    // A virtual remote always gets the label, whatever onTap and selectionMode are. Otherwise, a
    // missing tap or selection mode sets an empty trailing factory. In every other case
    // ActionListItem's default trailing is left in place.
    if (isVirtual) {
        item.trailing = [](QWidget *parent) -> QWidget * {
            auto *label = new QLabel(
                kelvora::tr(QStringLiteral("features.memory_configuration.presentation.widgets.remote_card.text."
                                           "virtual_label")),
                parent);
            label->setObjectName(QStringLiteral("virtualLabel"));
            label->setFont(TextStyles::captionHeavy.font());
            label->setStyleSheet(QStringLiteral("QLabel { color: #1C6FB8; background: #E3F1FB; border-radius: 8px; "
                                                "padding: 2px 8px; }"));
            return label;
        };
    } else if (!onTap || selectionMode) {
        item.trailing = WidgetFactory();
    }
    // onTap is passed on in every case, including virtual rows and selection mode.
    item.onTap = std::move(onTap);
    auto *list = new ActionList({item}, std::nullopt, false, this);
    m_tile = list->tiles().constFirst();
    CardRowDelegate::elideTitle(m_tile);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
}

} // namespace kelvora

/*
 * Shows one level of the firmware tree in a vertical scroll area. It holds either a centred,
 * wrapped no-items label that takes the spare height, or one ActionList with an item per entry in
 * the given order, with a stretch below so that a short list sits at the top. Each row's tap calls
 * onPressed with that row's captured copy of its entry, and each row is named from the entry's
 * path.
 */
#include "features/firmware/presentation/widgets/file_system_list.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/action_list.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/theme/text_styles.h"
#include "features/firmware/presentation/widgets/file_system_entry_card.h"

namespace kelvora {

FileSystemList::FileSystemList(const QList<FileSystemEntry> &entries,
                               std::function<void(const FileSystemEntry &)> onPressed, QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("fileSystemList"));
    setFrameShape(QFrame::NoFrame);
    // Resizable so the content follows the viewport width; together with the horizontal bar turned
    // off, rows never scroll sideways.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    if (entries.isEmpty()) {
        auto *empty = new QLabel(kelvora::tr(QStringLiteral("miscellaneous.lists.no_items_found")), content);
        empty->setObjectName(QStringLiteral("fileSystemEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        empty->setFont(TextStyles::subheaderLight.font());
        kit::setTextColor(empty, kit::argb(0xFF91979D));
        column->addWidget(empty, 1);
    } else {
        QList<ActionListItem> items;
        for (const FileSystemEntry &entry : entries) {
            ActionListItem item = FileSystemEntryCard::item(
                entry.name(), entry.type, [onPressed, entry] { onPressed(entry); },
                entry.type == FileSystemEntryType::file && entry.id.has_value());
            item.objectName = tileName(entry);
            items.append(std::move(item));
        }
        // m_list is set only here, so list() returns nullptr for an empty level.
        m_list = new ActionList(items, std::nullopt, false, content);
        m_list->setObjectName(QStringLiteral("fileSystemEntries"));
        column->addWidget(m_list);
        column->addStretch();
    }
    setWidget(content);
}

QString FileSystemList::tileName(const FileSystemEntry &entry)
{
    return QStringLiteral("fileSystemEntry_") + entry.path;
}

} // namespace kelvora

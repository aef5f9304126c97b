/*
 * Builds the ActionListItem for one entry of the firmware tree. The item holds widget factories
 * rather than widgets. leading creates an EntryIcon, and bottom, set only for downloaded entries,
 * creates a DownloadedChip; each is created under the parent the list passes in. EntryIcon is a
 * fixed square that strokes a folder or page outline in the light theme's primary colour.
 */
#include "features/firmware/presentation/widgets/file_system_entry_card.h"

#include <QPainter>
#include <QPainterPath>

#include "core/presentation/widgets/kit_painting.h"
#include "core/theme/app_theme.h"
#include "features/firmware/presentation/widgets/downloaded_chip.h"

namespace kelvora {

namespace {

// The glyph coordinates in paintEvent are laid out inside this 24 by 24 box.
constexpr int iconSize = 24;

// The folder and file glyphs, drawn in the primary colour.
class EntryIcon final : public QWidget {
public:
    EntryIcon(FileSystemEntryType type, QWidget *parent) : QWidget(parent), m_type(type)
    {
        setObjectName(type == FileSystemEntryType::directory ? QStringLiteral("folderIcon")
                                                             : QStringLiteral("fileIcon"));
        setFixedSize(iconSize, iconSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Always the light theme's colour, with no lookup of any other theme.
        const QColor color = AppTheme::light().primary;
        painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        QPainterPath path;
        // The folder is a single closed outline: the body runs down to y 19 and across to x 21,
        // and the tab steps up from 8.5 to 5.5 between x 11.5 and 9.5.
        if (m_type == FileSystemEntryType::directory) {
            path.moveTo(3, 7);
            path.lineTo(3, 19);
            path.lineTo(21, 19);
            path.lineTo(21, 8.5);
            path.lineTo(11.5, 8.5);
            path.lineTo(9.5, 5.5);
            path.lineTo(3, 5.5);
            path.closeSubpath();
        } else {
            path.moveTo(6, 3);
            path.lineTo(14, 3);
            path.lineTo(19, 8);
            path.lineTo(19, 21);
            path.lineTo(6, 21);
            path.closeSubpath();
            // After the page outline closes, the folded corner and the two text lines each start a
            // new subpath with moveTo, so they are stroked without joining the outline.
            path.moveTo(14, 3);
            path.lineTo(14, 8);
            path.lineTo(19, 8);
            path.moveTo(9, 13);
            path.lineTo(16, 13);
            path.moveTo(9, 17);
            path.lineTo(16, 17);
        }
        painter.drawPath(path);
    }

private:
    FileSystemEntryType m_type;
};

} // namespace

ActionListItem FileSystemEntryCard::item(const QString &title, FileSystemEntryType type, std::function<void()> onTap,
                                         bool downloaded)
{
    ActionListItem item;
    item.leading = [type](QWidget *parent) { return new EntryIcon(type, parent); };
    item.title = title;
    // Without the downloaded flag, bottom stays unset and nothing is shown under the title.
    if (downloaded)
        item.bottom = [](QWidget *parent) { return new DownloadedChip(parent); };
    item.onTap = std::move(onTap);
    return item;
}

} // namespace kelvora

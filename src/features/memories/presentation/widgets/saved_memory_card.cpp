/*
 * Measures and paints saved-memory cards, and adapts them to a list view as a delegate. heightFor
 * and paint both lay out the text through layoutLines and textHeight, so the measured height and
 * the painted layout come from the same elision and line counts. The delegate gets each card's
 * content from its callback, using the row stored under PagedListModel::ItemRole. It sizes each
 * row as the card plus the spacing and paints the card inside the row's shadow margin.
 */
#include "features/memories/presentation/widgets/saved_memory_card.h"

#include <QAbstractItemView>
#include <QPainter>

#include "core/presentation/widgets/app_icon.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/paged_list_model.h"
#include "core/theme/shadows.h"
#include "core/theme/text_styles.h"

namespace kelvora {

namespace {

constexpr int padding = 16;
constexpr int badge = 40;
constexpr int gap = 16;
constexpr int chevron = 24;
constexpr int pin = 24;
constexpr int pinGap = 4;
constexpr int divider = 16;
const QColor red = kit::argb(0xFFDD052B);

int textWidth(int cardWidth)
{
    // The text column is the card less both paddings, the badge, a gap on each side of the text
    // and the chevron, that is cardWidth - 128; a 360-wide card leaves 232.
    return cardWidth - 2 * padding - badge - 2 * gap - chevron;
}

int lineCount(const QString &elided)
{
    // An empty string counts as no line; otherwise each line feed adds one, so a text with one
    // line feed counts as 2.
    return elided.isEmpty() ? 0 : int(elided.count(QLatin1Char('\n'))) + 1;
}

struct Lines {
    QString title;
    QString subtitle;
    QString address;
    bool hasAddress = false;
};

Lines layoutLines(const SavedMemoryCardContent &content, int cardWidth)
{
    const int width = textWidth(cardWidth);
    Lines lines;
    lines.title = kit::elideLines(content.title, TextStyles::subheaderHeavy.font(), width, 2);
    lines.subtitle = kit::elideLines(content.subtitle, TextStyles::bodyLight.font(), width, 1);
    lines.hasAddress = content.address.has_value();
    if (lines.hasAddress)
        lines.address = kit::elideLines(*content.address, TextStyles::bodyLight.font(), width - pin - pinGap, 2);
    return lines;
}

int textHeight(const Lines &lines)
{
    const int title = kit::lineHeight(TextStyles::subheaderHeavy.font());
    const int body = kit::lineHeight(TextStyles::bodyLight.font());
    // At least one title line is reserved even for an empty title, and the subtitle always takes
    // one body line. With title lines of 22 and body lines of 20, a two-line title plus a one-line
    // address gives 44 + 20 + 16 + max(24, 20) = 104.
    int height = qMax(1, lineCount(lines.title)) * title + body;
    if (lines.hasAddress)
        height += divider + qMax(pin, qMax(1, lineCount(lines.address)) * body);
    return height;
}

void drawText(QPainter &painter, const QRect &box, const QString &text, const QFont &font, const QColor &color)
{
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
}

} // namespace

int SavedMemoryCard::heightFor(const SavedMemoryCardContent &content, int width)
{
    // The badge sets the least content height, and padding is added above and below, so the 104 of
    // that example becomes 136.
    return qMax(badge, textHeight(layoutLines(content, width))) + 2 * padding;
}

void SavedMemoryCard::paint(QPainter &painter, const QRect &card, const SavedMemoryCardContent &content, bool pressed)
{
    // The saved state is restored at the end, so the pen, brush, font and hints set here do not
    // carry into the view's own painting.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    kit::paintBoxShadow(painter, QRectF(card), 16, Shadows::elevation1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pressed ? kit::argb(0xFFE0E4E8) : QColor(Qt::white));
    painter.drawRoundedRect(QRectF(card), 16, 16);

    const Lines lines = layoutLines(content, card.width());
    const int inner = card.height() - 2 * padding;
    const QRect badgeBox(card.left() + padding, card.top() + padding + (inner - badge) / 2, badge, badge);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kit::argb(0xFFF7C0CA));
    painter.drawEllipse(QRectF(badgeBox));
    paintIcon(painter, QRectF(badgeBox.adjusted(8, 8, -8, -8)), AppIcon::MemoryCard, red);

    const int left = badgeBox.right() + 1 + gap;
    const int width = textWidth(card.width());
    const int titleLine = kit::lineHeight(TextStyles::subheaderHeavy.font());
    const int bodyLine = kit::lineHeight(TextStyles::bodyLight.font());
    int top = card.top() + padding + (inner - textHeight(lines)) / 2;
    const int titleHeight = qMax(1, lineCount(lines.title)) * titleLine;
    drawText(painter, QRect(left, top, width, titleHeight), lines.title, TextStyles::subheaderHeavy.font(),
             kit::argb(0xFF111315));
    top += titleHeight;
    drawText(painter, QRect(left, top, width, bodyLine), lines.subtitle, TextStyles::bodyLight.font(),
             kit::argb(0xFF111315));
    top += bodyLine;
    if (lines.hasAddress) {
        // The one-pixel divider sits 7 pixels into the 16-pixel divider band.
        painter.fillRect(QRect(left, top + 7, width, 1), kit::argb(0xFFF0F2F3));
        top += divider;
        paintIcon(painter, QRectF(left, top, pin, pin), AppIcon::LocationPin, kit::argb(0xFF33B5E5));
        const int addressHeight = qMax(1, lineCount(lines.address)) * bodyLine;
        // The address starts beside the pin. It is shifted down by half the difference when a body
        // line is shorter than the pin, so its first line sits level with the pin; it is never
        // shifted up.
        drawText(painter,
                 QRect(left + pin + pinGap, top + qMax(0, (pin - bodyLine) / 2), width - pin - pinGap, addressHeight),
                 lines.address, TextStyles::bodyLight.font(), kit::argb(0xFF111315));
    }

    const QRect chevronBox(card.right() + 1 - padding - chevron, card.top() + (card.height() - chevron) / 2, chevron,
                           chevron);
    paintIcon(painter, QRectF(chevronBox), AppIcon::ChevronRight, red);
    painter.restore();
}

SavedMemoryCardDelegate::SavedMemoryCardDelegate(ContentAt contentAt, int spacing, QObject *parent)
    : QStyledItemDelegate(parent), m_contentAt(std::move(contentAt)), m_spacing(spacing)
{
}

QRect SavedMemoryCardDelegate::cardRect(const QRect &row) const
{
    constexpr int m = SavedMemoryCard::shadowMargin;
    // Insets the row by the shadow margin on three sides, while the bottom gives up the spacing
    // but takes back the margin, so the card is the row height less the spacing. With margin 4 and
    // spacing 12, a row 112 high gives a card starting 4 down and 100 high, the height sizeHint
    // measured.
    return row.adjusted(m, m, -m, -m_spacing + m);
}

void SavedMemoryCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const int row = index.data(PagedListModel::ItemRole).toInt();
    const bool pressed = option.state & QStyle::State_Sunken;
    // The view rings the current card.
    SavedMemoryCard::paint(*painter, cardRect(option.rect), m_contentAt(row), pressed);
}

QSize SavedMemoryCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // Measures against the viewport width when the option's widget is an item view, otherwise
    // against the option's rect; the card is that width less the shadow margin on both sides.
    const int width = view ? view->viewport()->width() : option.rect.width();
    const int cardWidth = width - 2 * SavedMemoryCard::shadowMargin;
    const int row = index.data(PagedListModel::ItemRole).toInt();
    return {width, SavedMemoryCard::heightFor(m_contentAt(row), cardWidth) + m_spacing};
}

} // namespace kelvora

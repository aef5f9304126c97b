/*
 * Builds a clickable card from a round badge, a column with an elided title, a subtitle, a divider
 * and an address beside a pin icon, and, at the right end, a chevron or a spinner chosen by the
 * loading flag. The card paints its own rounded background, which turns grey while pressed.
 * focusInEvent decides whether a focus ring is drawn, and paintEvent reads that choice. Enter or
 * Return clicks the card, and presses count only inside cardRect. minimumSizeHint asks
 * heightForWidth, so wrapped lines keep their height in a list.
 */
#include "core/presentation/widgets/control_board_card.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/presentation/widgets/elided_label.h"
#include "core/presentation/widgets/icon_view.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/spinner.h"
#include "core/presentation/widgets/svg_picture.h"
#include "core/theme/text_styles.h"

namespace kelvora {

namespace {

// The round pale-red badge with the board picture.
class BoardBadge final : public QWidget {
public:
    explicit BoardBadge(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(40, 40);
        // Presses on the badge fall through to the card, which keeps the whole card one tap area.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *layout = new QHBoxLayout(this);
        // 8 on each side of the fixed 40 leaves exactly the 24x24 the picture is given.
        layout->setContentsMargins(8, 8, 8, 8);
        auto *picture = new SvgPicture(SvgPicture::assetResource(QStringLiteral("assets/icons/board.svg")),
                                       QSize(24, 24), kit::argb(0xFFDD052B), this);
        picture->setObjectName(QStringLiteral("boardPicture"));
        layout->addWidget(picture);
    }

protected:
    // Fills the full 40x40 as a circle behind the picture, with no pen, so the edge is only the
    // fill.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kit::argb(0xFFF7C0CA));
        painter.drawEllipse(QRectF(rect()));
    }
};

// Every card line is built here, so each one ignores the mouse and clicks anywhere on the text
// reach the card.
ElidedLabel *cardText(const QString &text, int lines, const QFont &font, const QString &name, QWidget *parent)
{
    auto *label = new ElidedLabel(text, lines, parent);
    label->setObjectName(name);
    label->setFont(font);
    label->setFullText(text);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

ControlBoardCard::ControlBoardCard(const QString &title, const QString &subtitle, const QString &address,
                                   bool isLoading, QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("controlBoardCard"));
    // Tab and click both give focus, and the card needs focus before keyPressEvent can see Enter.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // As high as its lines: a scrolled list must not squeeze them together.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The shadow falls outside the card, as a box shadow does, so the card's
    // edges line up with the lists and buttons beside it.
    Shadows::elevation1.applyTo(this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    row->addWidget(new BoardBadge(this), 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(cardText(title, 2, TextStyles::subheaderHeavy.font(), QStringLiteral("cardTitle"), this));
    column->addWidget(cardText(subtitle, 1, TextStyles::bodyLight.font(), QStringLiteral("cardSubtitle"), this));
    // The toolkit's divider: 16 high with a 1 line in the middle.
    auto *divider = new QWidget(this);
    divider->setFixedHeight(16);
    auto *dividerLayout = new QVBoxLayout(divider);
    // 7 above the 1-high line plus 8 below adds up to the fixed 16.
    dividerLayout->setContentsMargins(0, 7, 0, 8);
    auto *line = new QWidget(divider);
    line->setFixedHeight(1);
    // A plain QWidget paints its style-sheet background only with this attribute, so without it
    // the line would be invisible.
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: #F0F2F3;"));
    dividerLayout->addWidget(line);
    divider->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(divider);
    auto *addressRow = new QHBoxLayout;
    addressRow->setSpacing(4);
    addressRow->addWidget(new IconView(AppIcon::LocationPin, 24, kit::argb(0xFF33B5E5), this), 0, Qt::AlignTop);
    // Stretch 1 gives the address all the width left after the 24 icon and the 4 spacing.
    addressRow->addWidget(cardText(address, 2, TextStyles::bodyLight.font(), QStringLiteral("cardAddress"), this), 1);
    column->addLayout(addressRow);
    row->addLayout(column, 1);

    m_chevron = new IconView(AppIcon::ChevronRight, 24, kit::argb(0xFFDD052B), this);
    m_chevron->setObjectName(QStringLiteral("cardChevron"));
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    m_spinner = new Spinner(16, 2, kit::argb(0xFFDD052B), this);
    m_spinner->setObjectName(QStringLiteral("cardSpinner"));
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    // The chevron and the spinner both sit in the row. Calling setLoading last picks the one that
    // shows first.
    setLoading(isLoading);
}

void ControlBoardCard::setLoading(bool loading)
{
    m_loading = loading;
    m_chevron->setVisible(!loading);
    m_spinner->setVisible(loading);
}

QSize ControlBoardCard::minimumSizeHint() const
{
    // Never shorter than its lines need, also in a scrolled list sized to its minimum.
    const int width = this->width() > 0 ? this->width() : sizeHint().width();
    // Width stays the base minimum. Height is the larger of the wrapped text's height at that
    // width and the layout's own minimum.
    return {QAbstractButton::minimumSizeHint().width(),
            qMax(heightForWidth(width), layout()->totalMinimumSize().height())};
}

// paintEvent and hitButton share this rect, so the painted shape and the clickable area are the
// same.
QRectF ControlBoardCard::cardRect() const
{
    return QRectF(rect());
}

void ControlBoardCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    painter.setPen(Qt::NoPen);
    // The grey fill shows only while the button is held down.
    painter.setBrush(isDown() ? kit::argb(0xFFE0E4E8) : QColor(Qt::white));
    painter.drawRoundedRect(card, 16, 16);
    // A focus gained in a way showsFocusRing rejected gives focus without a ring.
    if (hasFocus() && m_focusRing)
        kit::paintFocusRing(painter, card, 16);
}

void ControlBoardCard::keyPressEvent(QKeyEvent *event)
{
    // Only Return and Enter are taken here. Space and the other keys keep the base button's
    // handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

bool ControlBoardCard::hitButton(const QPoint &pos) const
{
    // The test is on the rectangle, so the corners outside the 16 rounding still count as hits.
    return cardRect().contains(pos);
}

void ControlBoardCard::focusInEvent(QFocusEvent *event)
{
    // This is set before the base handler runs, which schedules the repaint, so paintEvent sees
    // the new value.
    m_focusRing = kit::showsFocusRing(event->reason());
    QAbstractButton::focusInEvent(event);
}

} // namespace kelvora

#include "features/memory_configuration/presentation/widgets/card_row_delegate.h"

#include <memory>

#include <QAbstractItemView>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QTimer>

#include "core/presentation/widgets/action_list_tile.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/spinner.h"

namespace kelvora {

namespace {

// Cuts the label's full text to its width whenever it is resized.
class OneLineElider final : public QObject {
public:
    OneLineElider(QLabel *label, QString text) : QObject(label), m_label(label), m_text(std::move(text))
    {
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_label->setText(m_label->fontMetrics().elidedText(m_text, Qt::ElideRight, m_label->width()));
        return false;
    }

private:
    QLabel *m_label;
    QString m_text;
};

// Lays the card out at this size. It is shown, off screen, because a
// rendered widget draws only the children that are shown.
void prepare(QWidget *card, QSize size)
{
    card->setAttribute(Qt::WA_DontShowOnScreen);
    card->resize(size);
    card->show();
    if (QLayout *layout = card->layout())
        layout->activate();
}

} // namespace

CardRowDelegate::CardRowDelegate(CardFactory factory, int gap, QObject *parent)
    : QStyledItemDelegate(parent), m_factory(std::move(factory)), m_gap(gap), m_repaint(new QTimer(this))
{
    m_clock.start();
    m_repaint->setSingleShot(true);
    m_repaint->setInterval(30);
    connect(m_repaint, &QTimer::timeout, this, [this] {
        if (auto *view = qobject_cast<QAbstractItemView *>(this->parent()))
            view->viewport()->update();
    });
}

void CardRowDelegate::elideTitle(ActionListTile *tile)
{
    auto *title = tile->findChild<QLabel *>(QStringLiteral("tileTitle"));
    if (!title)
        return;
    title->setWordWrap(false);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->setMinimumWidth(0);
    new OneLineElider(title, title->text());
}

void CardRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const std::unique_ptr<QWidget> card(m_factory(index));
    if (!card)
        return;
    QRect box = option.rect.adjusted(0, 0, 0, -m_gap);
    // Rows keep the width they were laid out at; a scroll bar that came
    // later narrows the viewport under them.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        box.setWidth(qMin(box.width(), view->viewport()->width() - box.left()));
    // A spinner built for one paint would always show its first frame: keep
    // its place, draw it with the delegate's clock instead.
    QList<QWidget *> spinners;
    for (QWidget *place : card->findChildren<QWidget *>(QStringLiteral("rowSpinner"))) {
        if (place->isHidden())
            continue;
        QSizePolicy policy = place->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        place->setSizePolicy(policy);
        place->hide();
        spinners.append(place);
    }
    prepare(card.get(), box.size());
    // Drawn through a picture: a widget rendered straight into the view's
    // painter, in the middle of the view's own paint, draws nothing.
    painter->drawPixmap(box.topLeft(), card->grab());

    bool spinning = false;
    for (QWidget *place : spinners) {
        const QRect where(place->mapTo(card.get(), QPoint(0, 0)) + box.topLeft(), place->size());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const auto *spinner = qobject_cast<Spinner *>(place);
        Spinner::paint(*painter, QRectF(where), spinner ? spinner->strokeWidth() : 2.0,
                       spinner ? spinner->color() : kit::argb(0xFFDD052B), m_clock.elapsed());
        painter->restore();
        spinning = true;
    }
    if (spinning && !m_repaint->isActive())
        m_repaint->start();
}

QSize CardRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();
    const std::unique_ptr<QWidget> card(m_factory(index));
    if (!card)
        return {width, m_gap};
    return {width, card->sizeHint().height() + m_gap};
}

} // namespace kelvora

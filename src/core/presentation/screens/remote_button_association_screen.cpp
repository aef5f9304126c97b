/*
 * Shows one row per receiver channel, each a one-item ActionList ending in a painted radio, and
 * closes through the router with the chosen channel. render() rebuilds every row from m_selected.
 * It runs at construction and again on each language change, which translates the row titles
 * again. Rows and radios are named after their channel so row() and radio() can find them.
 */
#include "core/presentation/screens/remote_button_association_screen.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/action_list.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/routing/app_router.h"

namespace kelvora {

namespace {

const QString titleKey = QStringLiteral("core.presentation.screens.remote_button_association.title");
const QString subtitleKey = QStringLiteral("core.presentation.screens.remote_button_association.subtitle");

// A radio button: a ring, with a dot inside when selected; red when
// selected, the theme's on-surface-variant grey otherwise.
class ChannelRadio final : public QAbstractButton {
public:
    // The selected flag is fixed at construction and the button never toggles itself; a new
    // selection only shows after render() builds new radios.
    ChannelRadio(bool selected, QWidget *parent) : QAbstractButton(parent), m_selected(selected)
    {
        setFixedSize(40, 40);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

    bool isSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = kit::argb(m_selected ? 0xFFDD052B : 0xFF49454F);
        const QPointF centre = QRectF(rect()).center();
        painter.setPen(QPen(color, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, 9, 9);
        if (m_selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(centre, 5, 5);
        }
        // The ring shows only when focusInEvent found that focus arrived in a way
        // kit::showsFocusRing accepts.
        if (hasFocus() && m_focusRing)
            kit::paintFocusRing(painter, QRectF(rect()).adjusted(2, 2, -2, -2), 18);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        m_focusRing = kit::showsFocusRing(event->reason());
        QAbstractButton::focusInEvent(event);
    }

private:
    bool m_selected;
    bool m_focusRing = false;
};

// Channel 3 gives channelRadio_3 and channelRow_3, the names that radio() and row() look up.
QString radioName(int channel)
{
    return QStringLiteral("channelRadio_%1").arg(channel);
}

QString rowName(int channel)
{
    return QStringLiteral("channelRow_%1").arg(channel);
}

} // namespace

RemoteButtonAssociationScreen::RemoteButtonAssociationScreen(int buttonNumber, int channelNumber, QWidget *parent)
    : BaseSecondaryScreen(
          new BaseSecondaryAppBar(true),
          new BaseHeading(kelvora::tr(titleKey, {{QStringLiteral("number"), QString::number(buttonNumber)}}),
                          kelvora::tr(subtitleKey)),
          new QWidget, nullptr, true, parent),
      m_button(buttonNumber), m_selected(channelNumber)
{
    setObjectName(QStringLiteral("remoteButtonAssociationScreen"));
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    // The rows get their own container, so render() can clear its direct children without touching
    // the stretch below.
    m_rows = new QWidget(body());
    auto *rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    column->addWidget(m_rows);
    column->addStretch(1);
    render();
}

// findChild searches recursively, so the tile inside each channel's list is found; a channel with
// no row, such as 5, gives null.
ActionListTile *RemoteButtonAssociationScreen::row(int channel) const
{
    return m_rows->findChild<ActionListTile *>(rowName(channel));
}

QAbstractButton *RemoteButtonAssociationScreen::radio(int channel) const
{
    return m_rows->findChild<QAbstractButton *>(radioName(channel));
}

void RemoteButtonAssociationScreen::render()
{
    // Old lists are hidden at once, so they do not show beside the new rows, and are deleted on a
    // later event-loop turn.
    for (QWidget *old : m_rows->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    for (int channel = 1; channel <= channelCount; ++channel) {
        ActionListItem item;
        item.objectName = rowName(channel);
        item.title = kelvora::tr(QStringLiteral("models.remote.channel"),
                                 {{QStringLiteral("number"), QString::number(channel)}});
        // Setting trailing replaces the tile's default chevron; the tile calls this factory with
        // itself as the parent.
        item.trailing = [this, channel](QWidget *parent) -> QWidget * {
            auto *radio = new ChannelRadio(channel == m_selected, parent);
            radio->setObjectName(radioName(channel));
            // The row is the channel's one Tab stop.
            radio->setFocusPolicy(Qt::NoFocus);
            connect(radio, &QAbstractButton::clicked, this, [this, radio, channel] {
                // Tapping the selected radio would only clear it: the choice stays.
                if (!radio->isSelected())
                    choose(channel);
            });
            return radio;
        };
        // A tap anywhere on the row chooses, even on the selected channel, which then closes the
        // screen with that same channel.
        item.onTap = [this, channel] { choose(channel); };
        // Each channel gets its own one-item list, so each row has its own border with all four
        // corners rounded.
        auto *list = new ActionList({item}, std::nullopt, false, m_rows);
        m_rows->layout()->addWidget(list);
        // A widget added to an already shown parent stays hidden until shown, which matters when
        // render() runs again.
        list->show();
    }
}

void RemoteButtonAssociationScreen::choose(int channel)
{
    // Pops only when a router is found and this screen is its current one; otherwise the choice is
    // dropped.
    AppRouter *router = AppRouter::of(this);
    if (router && router->currentScreen() == this)
        router->pop(channel);
}

void RemoteButtonAssociationScreen::changeEvent(QEvent *event)
{
    BaseSecondaryScreen::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        heading()->setTitle(kelvora::tr(titleKey, {{QStringLiteral("number"), QString::number(m_button)}}));
        heading()->setSubtitle(kelvora::tr(subtitleKey));
        render();
    }
}

} // namespace kelvora

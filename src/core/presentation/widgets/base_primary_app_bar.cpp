/*
 * Builds the top bar as a row: a hidden leading slot holding a back button, a title of at most two
 * lines, and a menu button, all on a red shape whose lower right corner is rounded. The menu
 * button opens the custom menu without waiting for it, and the back button pops the router found
 * for the bar. Visibility of the back slot is decided in refresh, on each show and on each stack
 * change of the router found at first show. The slot therefore appears only when asked for and
 * when there is a screen below.
 */
#include "core/presentation/widgets/base_primary_app_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "core/presentation/widgets/custom_menu.h"
#include "core/presentation/widgets/elided_label.h"
#include "core/presentation/widgets/icon_view.h"
#include "core/presentation/widgets/kit_button.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/routing/app_router.h"
#include "core/theme/text_styles.h"
#include "core/utils/async.h"

namespace kelvora {

namespace {

// A white icon in a round 48 tap area.
class BarIconButton final : public KitButton {
public:
    BarIconButton(AppIcon icon, const QString &name, QWidget *parent) : KitButton(parent)
    {
        setObjectName(name);
        setSurface(QColor(), 24);
        setOverlayColor(Qt::white);
        setFixedSize(48, 48);
        auto *layout = new QHBoxLayout(this);
        // Margins of 12 inside the 48 square centre the 24 icon.
        layout->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(new IconView(icon, 24, Qt::white, this));
    }
};

} // namespace

BasePrimaryAppBar::BasePrimaryAppBar(const QString &title, bool showBack, QWidget *parent)
    : QWidget(parent), m_showBack(showBack)
{
    setObjectName(QStringLiteral("primaryAppBar"));
    setFixedHeight(preferredHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The toolkit's leading slot: 56 wide, the title 16 after it (or 16 from the edge).
    m_leading = new QWidget(this);
    m_leading->setFixedWidth(56);
    auto *leading = new QHBoxLayout(m_leading);
    leading->setContentsMargins(4, 0, 4, 0);
    m_back = new BarIconButton(AppIcon::ArrowBack, QStringLiteral("appBarBack"), m_leading);
    leading->addWidget(m_back);
    // Starts hidden; refresh shows it only once a router with an entry below this bar is known.
    m_leading->hide();
    row->addWidget(m_leading);
    row->addSpacing(16);
    m_title = new ElidedLabel(title, 2, this);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    m_title->setFont(TextStyles::headlineHeavy.font());
    // Two lines must leave the 76 high bar some room above and below.
    m_title->setLineHeight(1.2);
    kit::setTextColor(m_title, Qt::white);
    m_title->setFullText(title);
    row->addWidget(m_title, 1);
    m_menu = new BarIconButton(AppIcon::Menu, QStringLiteral("menuButton"), this);
    row->addWidget(m_menu);
    row->addSpacing(16);

    // runDetached lets the menu's task run without the click handler waiting on it.
    connect(m_menu, &QAbstractButton::clicked, this, [this] { runDetached(CustomMenu::show(this)); });
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        // The router is looked up at click time; with no router the click does nothing.
        if (AppRouter *router = AppRouter::of(this))
            router->pop();
    });
}

QAbstractButton *BasePrimaryAppBar::menuButton() const
{
    return m_menu;
}

QAbstractButton *BasePrimaryAppBar::backButton() const
{
    return m_back;
}

void BasePrimaryAppBar::setTitle(const QString &title)
{
    m_title->setFullText(title);
}

void BasePrimaryAppBar::paintEvent(QPaintEvent *)
{
    // The path runs along the top, down the right side to 32 above the bottom, through a quarter
    // arc of radius 32 to the bottom edge, and back along the bottom to the left. Only the lower
    // right corner is rounded, and fillPath draws no outline.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    const qreal radius = 32;
    QPainterPath shape;
    shape.moveTo(r.topLeft());
    shape.lineTo(r.topRight());
    shape.lineTo(r.right(), r.bottom() - radius);
    shape.arcTo(QRectF(r.right() - 2 * radius, r.bottom() - 2 * radius, 2 * radius, 2 * radius), 0, -90);
    shape.lineTo(r.bottomLeft());
    shape.closeSubpath();
    painter.fillPath(shape, kit::argb(0xFFDD052B));
}

void BasePrimaryAppBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Looked up on show, since the bar need not be inside a router when constructed. QPointer
    // clears the pointer if the router goes away, so a later show looks again.
    if (!m_router) {
        m_router = AppRouter::of(this);
        if (m_router)
            connect(m_router, &AppRouter::stackChanged, this, &BasePrimaryAppBar::refresh);
    }
    refresh();
}

void BasePrimaryAppBar::refresh()
{
    // For example, with showBack true but no router found, the slot stays hidden.
    m_leading->setVisible(m_showBack && m_router && m_router->hasEntryBelow(this));
}

} // namespace kelvora

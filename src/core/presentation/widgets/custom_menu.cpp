/*
 * Builds the main menu sheet: four action list entries, each tapping through navigateTo, inside a
 * secondary screen with a heading, over a solid fill. show opens a fresh menu as a full-height
 * modal on the router that holds a widget, and a language-change hook retranslates the heading and
 * each entry title by finding the tiles by object name.
 */
#include "core/presentation/widgets/custom_menu.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/base/base_secondary_screen.h"
#include "core/presentation/base/locale.h"
#include "core/presentation/widgets/action_list.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/svg_picture.h"
#include "core/routing/app_router.h"

namespace kelvora {

namespace {

// Makes a list entry with its object name and its title translated now; callers add the icon or
// picture and the tap action.
ActionListItem entry(const QString &name, const QString &titleKey)
{
    ActionListItem item;
    item.objectName = name;
    item.title = kelvora::tr(titleKey);
    return item;
}

} // namespace

CustomMenu::CustomMenu(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("customMenu"));

    ActionListItem home =
        entry(QStringLiteral("menuHomePage"), QStringLiteral("core.presentation.widgets.custom_menu.text.home_page"));
    home.icon = AppIcon::Link;
    home.onTap = [this] { navigateTo(HomeRoute()); };
    ActionListItem boards = entry(QStringLiteral("menuControlBoards"),
                                  QStringLiteral("core.presentation.widgets.custom_menu.text.control_boards"));
    // The boards entry draws a 24 by 24 SVG asset instead of an app icon; the factory receives the
    // parent to build it under.
    boards.picture = [](QWidget *p) {
        return new SvgPicture(SvgPicture::assetResource(QStringLiteral("assets/icons/board.svg")), QSize(24, 24), {},
                              p);
    };
    boards.onTap = [this] { navigateTo(ControlBoardsEntriesListRoute()); };
    ActionListItem memories =
        entry(QStringLiteral("menuMemories"), QStringLiteral("core.presentation.widgets.custom_menu.text.memories"));
    memories.icon = AppIcon::MemoryCard;
    memories.onTap = [this] { navigateTo(MemoriesListRoute()); };
    ActionListItem settings =
        entry(QStringLiteral("menuSettings"), QStringLiteral("core.presentation.widgets.custom_menu.text.settings"));
    settings.icon = AppIcon::Settings;
    // Settings passes false, so the menu stays underneath and going back from settings returns to
    // it.
    settings.onTap = [this] { navigateTo(SettingsRoute(), false); };

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    m_list = new ActionList({home, boards, memories, settings}, std::nullopt, false, body);
    column->addWidget(m_list);
    column->addStretch();

    const QString titleKey = QStringLiteral("core.presentation.widgets.custom_menu.title");
    const QString subtitleKey = QStringLiteral("core.presentation.widgets.custom_menu.subtitle");
    auto *heading = new BaseHeading(kelvora::tr(titleKey), kelvora::tr(subtitleKey));
    auto *screen = new BaseSecondaryScreen(new BaseSecondaryAppBar(true), heading, body, nullptr, true, this);
    // Open over any screen, the menu follows a language change as they do.
    const QHash<QString, QString> entryKeys{
        {home.objectName, QStringLiteral("core.presentation.widgets.custom_menu.text.home_page")},
        {boards.objectName, QStringLiteral("core.presentation.widgets.custom_menu.text.control_boards")},
        {memories.objectName, QStringLiteral("core.presentation.widgets.custom_menu.text.memories")},
        {settings.objectName, QStringLiteral("core.presentation.widgets.custom_menu.text.settings")}};
    // These keys must stay equal to the ones given to entry above, or a title after a language
    // change would differ from the one shown at start. A tile not found by its object name is
    // skipped.
    onLanguageChange(this, [this, heading, titleKey, subtitleKey, entryKeys] {
        heading->setTitle(kelvora::tr(titleKey));
        heading->setSubtitle(kelvora::tr(subtitleKey));
        for (auto it = entryKeys.cbegin(); it != entryKeys.cend(); ++it) {
            if (auto *tile = m_list->findChild<QWidget *>(it.key()))
                tile->findChild<QLabel *>(QStringLiteral("tileTitle"))->setText(kelvora::tr(it.value()));
        }
    });
    screen->setObjectName(QStringLiteral("customMenuScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
}

QCoro::Task<> CustomMenu::show(QWidget *context)
{
    QPointer<AppRouter> router = AppRouter::of(context);
    // Without a router there is nowhere to show the menu, and the task completes at once.
    if (!router)
        co_return;
    auto *menu = new CustomMenu;
    co_await router->showModal(menu, ModalStyle::fullHeightSheet);
}

void CustomMenu::navigateTo(const PageRouteInfo &route, bool replace)
{
    AppRouter *router = AppRouter::of(this);
    // Tapping the entry for the page already shown does nothing, so a route is not pushed on top
    // of itself.
    if (!router || router->currentRouteName() == route.routeName())
        return;
    // Going back one entry closes the menu; otherwise the screen opens above
    // it and going back from that screen shows the menu again.
    if (replace)
        router->pop();
    router->push(route);
}

void CustomMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Fills the whole widget with one opaque colour behind the screen.
    painter.fillRect(rect(), kit::argb(0xFFDD052B));
}

} // namespace kelvora

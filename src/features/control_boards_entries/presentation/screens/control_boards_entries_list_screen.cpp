/*
 * Shows the signed-in user's saved entries through an entry list fed by
 * ControlBoardEntryPages::load, with no board filter. Tapping an entry opens its detail route.
 * When that route closes, the list refreshes, so a rename or delete shows. The title is translated
 * again on each language change.
 */
#include "features/control_boards_entries/presentation/screens/control_boards_entries_list_screen.h"

#include <QEvent>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_primary_app_bar.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"
#include "features/control_boards_entries/presentation/widgets/control_board_entry_list.h"

namespace kelvora {

namespace {
const QString kTitle = QStringLiteral("features.control_boards_entries.presentation.screens.list.title");
} // namespace

ControlBoardsEntriesListScreen::ControlBoardsEntriesListScreen(ControlBoardEntryPages pages, QWidget *parent)
    : BasePrimaryScreen(new BasePrimaryAppBar(kelvora::tr(kTitle), true),
                        new ControlBoardEntryList([pages](int pageKey, QString search) {
                            // The lambda holds a copy of pages. Copies share the cached user id,
                            // so the user is looked up once for all pages.
                            return ControlBoardEntryPages::load(pages, pageKey, std::move(search));
                        }),
                        QMargins(0, 16, 0, 0), parent),
      m_list(static_cast<ControlBoardEntryList *>(body()))
{
    setObjectName(QStringLiteral("controlBoardsEntriesListScreen"));
    connect(m_list, &ControlBoardEntryList::entryTapped, this,
            [this](const ControlBoardEntrySimple &entry) { runDetached(openDetail(this, entry.id)); });
}

QCoro::Task<> ControlBoardsEntriesListScreen::openDetail(QPointer<ControlBoardsEntriesListScreen> self, qint64 id)
{
    QPointer<AppRouter> router = AppRouter::of(self);
    if (!router)
        co_return;
    // The detail route's result is ignored: the list refreshes whenever the route closes, edited
    // or not.
    co_await router->pushForResult(ControlBoardsEntriesDetailRoute(int(id)));
    // The screen may have been destroyed while the detail route was open.
    if (self)
        self->m_list->refresh();
}

void ControlBoardsEntriesListScreen::changeEvent(QEvent *event)
{
    BasePrimaryScreen::changeEvent(event);
    // The app bar was given translated text once at construction, so a language change has to set
    // the title again.
    if (event->type() == QEvent::LanguageChange)
        appBar()->setTitle(kelvora::tr(kTitle));
}

} // namespace kelvora

#include "features/control_boards_entries/presentation/screens/control_boards_entries_list_screen.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_primary_app_bar.h"
#include "core/presentation/widgets/search_field.h"
#include "core/presentation/widgets/text_controller.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"
#include "features/control_boards_entries/presentation/widgets/control_board_entry_list.h"

namespace kelvora {

namespace {
const QString kTitle = QStringLiteral("features.control_boards_entries.presentation.screens.list.title");
const QString kSearch = QStringLiteral("miscellaneous.texts.search");
} // namespace

ControlBoardsEntriesListScreen::ControlBoardsEntriesListScreen(ControlBoardEntryPages pages, QWidget *parent)
    : BasePrimaryScreen(new BasePrimaryAppBar(kelvora::tr(kTitle)), new QWidget, QMargins(0, 16, 0, 0), parent),
      m_text(new TextController({}, this)), m_debounce(new QTimer(this))
{
    setObjectName(QStringLiteral("controlBoardsEntriesListScreen"));
    m_search = new SearchField(m_text, kelvora::tr(kSearch));
    m_search->setObjectName(QStringLiteral("entriesSearch"));
    m_list = new ControlBoardEntryList(
        [this, pages](int pageKey) { return ControlBoardEntryPages::load(pages, pageKey, m_text->text()); });

    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *searchRow = new QVBoxLayout;
    searchRow->setContentsMargins(16, 0, 16, 0);
    searchRow->addWidget(m_search);
    column->addLayout(searchRow);
    column->addWidget(m_list, 1);

    m_debounce->setSingleShot(true);
    m_debounce->setInterval(searchDebounceMs);
    connect(m_debounce, &QTimer::timeout, m_list, &ControlBoardEntryList::refresh);
    connect(m_search, &SearchField::changed, m_debounce, qOverload<>(&QTimer::start));
    connect(m_search, &SearchField::editingComplete, this, [this] {
        m_debounce->stop();
        m_list->refresh();
    });
    connect(m_list, &ControlBoardEntryList::entryTapped, this,
            [this](const ControlBoardEntrySimple &entry) { runDetached(openDetail(this, entry.id)); });
}

QCoro::Task<> ControlBoardsEntriesListScreen::openDetail(QPointer<ControlBoardsEntriesListScreen> self, qint64 id)
{
    QPointer<AppRouter> router = AppRouter::of(self);
    if (!router)
        co_return;
    co_await router->pushForResult(ControlBoardsEntriesDetailRoute(int(id)));
    if (self)
        self->m_list->refresh();
}

void ControlBoardsEntriesListScreen::changeEvent(QEvent *event)
{
    BasePrimaryScreen::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        appBar()->setTitle(kelvora::tr(kTitle));
}

} // namespace kelvora

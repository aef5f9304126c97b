/*
 * A searchable paged list of saved-entry cards. A PagingController starting at page key 1 emits
 * page requests. Each request runs the loader with the page key and the current search text, and
 * answerPage passes the result back to the controller. A delegate paints each row by building an
 * off-screen ControlBoardCard, used both to measure and to render the row. A status widget chosen
 * from the paging status replaces the view while the first page loads, fails or comes back empty.
 * For a later page loading or failing, the status widget sits under the view instead.
 */
#include "features/control_boards_entries/presentation/widgets/control_board_entry_list.h"

#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/base/locale.h"
#include "core/presentation/widgets/control_board_card.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/page_answer.h"
#include "core/presentation/widgets/paged_list_model.h"
#include "core/presentation/widgets/search_field.h"
#include "core/presentation/widgets/standard_paged_child_builder_delegate.h"
#include "core/presentation/widgets/text_controller.h"
#include "core/utils/async.h"

namespace kelvora {

namespace {

// Draws each row as the kit's board card. The card is laid out for the row
// and rendered, so list and card never differ; only visible rows are drawn.
class ControlBoardCardDelegate final : public QStyledItemDelegate {
public:
    // Room around each card: its shadow, and 16 between two cards.
    ControlBoardCardDelegate(const PagingController<ControlBoardEntrySimple> *controller,
                             const std::optional<qint64> *loadingId, const QMargins *rowMargins)
        : m_controller(controller), m_loadingId(loadingId), m_rowMargins(rowMargins)
    {
    }

    // The entry comes from the row's item role. The shadow is painted inside the margin-inset box,
    // and then a fresh card is rendered at the box's top-left corner, mapped through the painter's
    // device transform.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ControlBoardEntrySimple &entry = m_controller->item(index.data(PagedListModel::ItemRole).toInt());
        const QRect box = option.rect.marginsRemoved((*m_rowMargins));
        // save and restore keep the antialiasing and shadow painter state from leaking into the
        // card render.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        kit::paintBoxShadow(*painter, QRectF(box), 16, Shadows::elevation1);
        painter->restore();
        // A new card is built for every paint of every visible row, including the repaints the 40
        // ms spinner timer triggers.
        std::unique_ptr<ControlBoardCard> card = cardFor(entry, box.width());
        card->render(painter, painter->deviceTransform().map(box.topLeft()), QRegion(), QWidget::DrawChildren);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ControlBoardEntrySimple &entry = m_controller->item(index.data(PagedListModel::ItemRole).toInt());
        // The width is floored at 200 before the margins are taken off, so a view not yet laid out
        // still measures a real card. For example, a width of 0 with side margins of 16 measures
        // the card at 168.
        const int width = qMax(option.rect.width(), 200) - (*m_rowMargins).left() - (*m_rowMargins).right();
        return {option.rect.width(),
                cardFor(entry, width)->height() + (*m_rowMargins).top() + (*m_rowMargins).bottom()};
    }

private:
    std::unique_ptr<ControlBoardCard> cardFor(const ControlBoardEntrySimple &entry, int width) const
    {
        // The card shows its loading look only when the list's loading id equals this entry's id.
        auto card = std::make_unique<ControlBoardCard>(entry.name, entry.controlBoardModel.name, entry.address,
                                                       *m_loadingId == entry.id);
        // The shadow is painted by the row; an effect would not render.
        card->setGraphicsEffect(nullptr);
        card->setAttribute(Qt::WA_DontShowOnScreen);
        card->ensurePolished();
        // The height starts at heightForWidth and is then raised to the minimum size hint if that
        // is taller. For example, 80 against a minimum hint of 96 gives 96.
        card->resize(width, card->heightForWidth(width));
        card->resize(width, qMax(card->height(), card->minimumSizeHint().height()));
        // Activating the layout places the card's children before render() or height() are used.
        card->layout()->activate();
        return card;
    }

    // These point at the list's own members, so a change to the controller, the loading id or the
    // margins shows on the next paint or size query.
    const PagingController<ControlBoardEntrySimple> *m_controller;
    const std::optional<qint64> *m_loadingId;
    const QMargins *m_rowMargins;
};

// firstProgress, firstError and empty take the view's place; nextProgress and nextError stand
// under it; none shows no status widget.
enum StatusKind { none, firstProgress, firstError, empty, nextProgress, nextError };

StatusKind statusKindOf(const PagingControllerBase &controller)
{
    switch (controller.status()) {
    case PagingStatus::loadingFirstPage:
        return firstProgress;
    case PagingStatus::firstPageError:
        return firstError;
    case PagingStatus::noItemsFound:
        return empty;
    case PagingStatus::subsequentPageError:
        return nextError;
    case PagingStatus::ongoing:
        // An ongoing list shows the next-page spinner only while a request is pending. Between
        // requests no status is shown.
        return controller.isRequestPending() ? nextProgress : none;
    case PagingStatus::completed:
        return none;
    }
    // Reached only for a status value outside the cases above.
    return none;
}

} // namespace

ControlBoardEntryList::ControlBoardEntryList(PageLoader loader, QWidget *parent)
    : QWidget(parent), m_loader(std::move(loader)), m_text(new TextController({}, this)), m_debounce(new QTimer(this)),
      m_controller(new PagingController<ControlBoardEntrySimple>(1, this))
{
    setObjectName(QStringLiteral("controlBoardEntryList"));
    // The error widgets' retry action asks the controller to repeat its last failed request.
    m_builders = std::make_unique<PagedChildBuilderDelegate>(
        nullptr, kelvora::tr(QStringLiteral("miscellaneous.lists.no_items_found")),
        [this] { m_controller->retryLastFailedRequest(); });
    m_view = new PagedItemView(new PagedListModel(m_controller),
                               new ControlBoardCardDelegate(m_controller, &m_loadingId, &m_rowMargins), this);
    m_view->setObjectName(QStringLiteral("controlBoardEntryView"));
    // Rows differ in height: a long name or address takes two lines.
    m_view->setUniformRowHeights(false);
    m_view->viewport()->setCursor(Qt::PointingHandCursor);
    m_view->setAutoFillBackground(false);
    m_view->viewport()->setAutoFillBackground(false);
    m_search = new SearchField(m_text, kelvora::tr(QStringLiteral("miscellaneous.texts.search")));
    m_search->setObjectName(QStringLiteral("entriesSearch"));
    // A "no items found" label already on screen is updated in place. The builders give later
    // status widgets the new text.
    onLanguageChange(this, [this] {
        m_search->setLabel(kelvora::tr(QStringLiteral("miscellaneous.texts.search")));
        const QString noItems = kelvora::tr(QStringLiteral("miscellaneous.lists.no_items_found"));
        m_builders->setNoItemsFoundText(noItems);
        if (auto *shown = qobject_cast<QLabel *>(m_status); shown && m_statusKind == empty)
            shown->setText(noItems);
    });
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_searchRow = new QVBoxLayout;
    // The search row takes the same side margins as the cards, so the field lines up with them.
    m_searchRow->setContentsMargins(m_rowMargins.left(), 0, m_rowMargins.right(), 8);
    m_searchRow->addWidget(m_search);
    m_column->addLayout(m_searchRow);
    m_column->addWidget(m_view, 1);

    m_debounce->setSingleShot(true);
    m_debounce->setInterval(searchDebounceMs);
    connect(m_debounce, &QTimer::timeout, this, &ControlBoardEntryList::refresh);
    // Each change restarts the single-shot timer, so the refresh runs searchDebounceMs after the
    // last edit.
    connect(m_search, &SearchField::changed, m_debounce, qOverload<>(&QTimer::start));
    // Finishing an edit stops any pending timeout, so that edit causes one refresh, not two.
    connect(m_search, &SearchField::editingComplete, this, [this] {
        m_debounce->stop();
        refresh();
    });

    m_view->setRingMargins(m_rowMargins, 16);
    connect(m_view, &RecordListView::rowActivated, this, [this](const QModelIndex &index) {
        const int row = index.data(PagedListModel::ItemRole).toInt();
        // The item role gives the controller row. Invalid indexes and rows past the loaded item
        // count emit nothing.
        if (index.isValid() && row < m_controller->itemCount())
            emit entryTapped(m_controller->item(row));
    });
    connect(m_controller, &PagingControllerBase::pageRequested, this, [this](const PageRequest &request) {
        // Each request reads the search text at the moment it fires, not the text of the last
        // refresh.
        runDetached(
            answerPage<ControlBoardEntrySimple>(m_controller, request, m_loader(request.pageKey, m_text->text())));
    });
    connect(m_controller, &PagingControllerBase::changed, this, &ControlBoardEntryList::onChanged);

    // The spinner of the row being loaded turns while it shows.
    auto *spin = new QTimer(this);
    // 40 ms means about 25 viewport repaints per second while a row is loading.
    spin->setInterval(40);
    connect(spin, &QTimer::timeout, this, [this] { m_view->viewport()->update(); });
    m_spinTimer = spin;
    // Picks the first status widget before any page has been requested.
    onChanged();
}

ControlBoardEntryList::~ControlBoardEntryList() = default;

void ControlBoardEntryList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The view is hidden while the first page loads, so the list starts it.
    m_controller->start();
}

void ControlBoardEntryList::setHorizontalPadding(int padding)
{
    m_rowMargins.setLeft(padding);
    m_rowMargins.setRight(padding);
    m_searchRow->setContentsMargins(padding, 0, padding, 8);
    m_view->setRingMargins(m_rowMargins, 16);
    // Lays the rows out again, because sizeHint depends on the margins.
    m_view->doItemsLayout();
}

void ControlBoardEntryList::refresh()
{
    m_controller->refresh();
}

void ControlBoardEntryList::setLoadingEntry(std::optional<qint64> id)
{
    // Setting the same id again neither restarts the timer nor repaints.
    if (m_loadingId == id)
        return;
    m_loadingId = id;
    // The spinner timer runs only while an entry is marked as loading.
    if (id)
        m_spinTimer->start();
    else
        m_spinTimer->stop();
    m_view->viewport()->update();
}

QRect ControlBoardEntryList::rowRect(int index) const
{
    // The card's box for a row, as paint() draws it, in this widget's coordinates rather than the
    // viewport's.
    const QRect rect = m_view->visualRect(m_view->model()->index(index, 0)).marginsRemoved(m_rowMargins);
    return QRect(m_view->viewport()->mapTo(this, rect.topLeft()), rect.size());
}

void ControlBoardEntryList::onChanged()
{
    const StatusKind kind = statusKindOf(*m_controller);
    // An unchanged kind keeps the current status widget, so repeated controller changes do not
    // rebuild it.
    if (kind == m_statusKind)
        return;
    m_statusKind = kind;
    // The old status widget is deleted before a new one is built. On the first call it is still
    // null.
    delete m_status;
    m_status = nullptr;
    switch (kind) {
    case firstProgress:
        m_status = m_builders->firstPageProgress(this);
        break;
    case firstError:
        m_status = m_builders->firstPageError(this);
        break;
    case empty:
        m_status = m_builders->noItemsFound(this);
        break;
    case nextProgress:
        m_status = m_builders->newPageProgress(this);
        break;
    case nextError:
        m_status = m_builders->newPageError(this);
        break;
    case none:
        break;
    }
    // A first page's state takes the list's place; a later page's stands under it.
    const bool first = kind == firstProgress || kind == firstError || kind == empty;
    m_view->setVisible(!first);
    if (m_status) {
        // A first-page status fills the column with stretch 1 and is centred. A later-page status
        // gets no stretch and sits under the view.
        m_column->addWidget(m_status, first ? 1 : 0, first ? Qt::AlignCenter : Qt::Alignment());
        m_status->show();
    }
}

} // namespace kelvora

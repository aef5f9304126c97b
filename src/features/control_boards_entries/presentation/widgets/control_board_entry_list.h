#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include "core/presentation/widgets/paging_controller.h"
#include "models/entities/control_board_entry_simple.h"

class QTimer;
class QVBoxLayout;

namespace kelvora {

class PagedChildBuilderDelegate;
class PagedItemView;
class SearchField;
class TextController;

// The saved board entries as a paged list of board cards under a search
// field: a list model drawn by a delegate, with the standard progress, error
// and empty states. Pages come from the loader the screen gives (keys from 1,
// with the search text); an empty page ends the list. A change of the search
// text reloads once typing pauses for searchDebounceMs, Enter at once.
class ControlBoardEntryList final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlBoardEntryList)
public:
    using PageLoader = std::function<QCoro::Task<QList<ControlBoardEntrySimple>>(int pageKey, QString search)>;

    explicit ControlBoardEntryList(PageLoader loader, QWidget *parent = nullptr);
    ~ControlBoardEntryList() override;

    SearchField *searchField() const { return m_search; }
    // Room left and right of the search field and the cards (16 unless set):
    // at least the cards' shadows'.
    void setHorizontalPadding(int padding);
    // Forgets the rows and loads again from the first page.
    void refresh();
    // The row of this entry shows a spinner (none: no row does).
    void setLoadingEntry(std::optional<qint64> id);
    std::optional<qint64> loadingEntry() const { return m_loadingId; }

    const PagingController<ControlBoardEntrySimple> &controller() const { return *m_controller; }
    PagedItemView *view() const { return m_view; }
    QWidget *statusWidget() const { return m_status; }
    static constexpr int searchDebounceMs = 500;

    // Where the row of the entry at `index` is, in this widget's coordinates.
    QRect rowRect(int index) const;

signals:
    void entryTapped(const kelvora::ControlBoardEntrySimple &entry);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void onChanged();

    PageLoader m_loader;
    TextController *m_text;
    QTimer *m_debounce;
    PagingController<ControlBoardEntrySimple> *m_controller;
    std::unique_ptr<PagedChildBuilderDelegate> m_builders;
    SearchField *m_search;
    PagedItemView *m_view;
    QVBoxLayout *m_column;
    QVBoxLayout *m_searchRow;
    QWidget *m_status = nullptr;
    int m_statusKind = -1;
    std::optional<qint64> m_loadingId;
    QMargins m_rowMargins{16, 4, 16, 12};
    QTimer *m_spinTimer;
};

} // namespace kelvora

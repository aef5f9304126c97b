#pragma once

#include <functional>

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include "core/presentation/widgets/paging_controller.h"
#include "models/entities/memory_simple.h"

class QStyledItemDelegate;
class QTimer;
class QVBoxLayout;

namespace kelvora {

class PagedItemList;
class PagedItemView;
class SearchField;
class TextController;

// The saved memories as a paged list under a search field, for both memory
// lists: the rows are a list model drawn by the screen's delegate, with the
// standard progress, error and empty states. Pages come from the loader the
// screen gives (keys from 1, with the search text); a change of the search
// text reloads once typing pauses for debounceMs, Enter at once.
class MemoryList final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoryList)
public:
    using PageLoader = std::function<QCoro::Task<QList<MemorySimple>>(int pageKey, QString search)>;
    // Draws the rows of the controller's items; the view takes it over.
    using RowDelegate = std::function<QStyledItemDelegate *(const PagingController<MemorySimple> *)>;

    static constexpr int debounceMs = 500;

    // A page shorter than lastPageBelow ends the list; 0: only an empty page does.
    MemoryList(PageLoader loader, const RowDelegate &rows, QString searchLabel, int lastPageBelow = 0,
               QWidget *parent = nullptr);

    SearchField *searchField() const { return m_search; }
    TextController *searchText() const { return m_text; }
    PagingController<MemorySimple> *controller() const { return m_controller; }
    PagedItemList *items() const { return m_items; }
    PagedItemView *view() const { return m_view; }
    // Space between the search field and the rows.
    void setSpacing(int spacing);
    // Forgets the rows and loads again from the first page.
    void refresh();

signals:
    void memoryTapped(const kelvora::MemorySimple &memory);

private:
    PageLoader m_loader;
    int m_lastPageBelow;
    TextController *m_text;
    QTimer *m_debounce;
    PagingController<MemorySimple> *m_controller;
    SearchField *m_search;
    PagedItemView *m_view;
    PagedItemList *m_items;
    QVBoxLayout *m_column;
};

} // namespace kelvora

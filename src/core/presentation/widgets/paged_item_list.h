#pragma once

#include <memory>

#include <QMargins>
#include <QPointer>
#include <QWidget>

class QScrollBar;

namespace kelvora {

class PagedChildBuilderDelegate;
class PagedItemView;
class PagedRowsArea;
class PagingControllerBase;

// The kit's paged list: the rows of a paging controller together with the
// states of the list: progress while the first page loads, the no-items text,
// a retry for a failed first page in place of the rows, and progress or a
// retry under the rows for a later page. The states come from the list's
// standard builders. The rows are either a paged list model's view, drawn by
// its delegate (the long lists), or a widget for each item from the builders'
// item builder (a short list of cards that act on their own).
class PagedItemList final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PagedItemList)
public:
    PagedItemList(PagedItemView *view, std::shared_ptr<PagedChildBuilderDelegate> states, QWidget *parent = nullptr);
    // A widget for each item: the next page is asked for when prefetchItems or
    // fewer loaded items remain below the visible part.
    PagedItemList(PagingControllerBase *controller, std::shared_ptr<PagedChildBuilderDelegate> builders,
                  QWidget *parent = nullptr);
    ~PagedItemList() override;

    static constexpr int prefetchItems = 3;

    // Null for a list of item widgets.
    PagedItemView *view() const { return m_view; }
    // What stands in place of or under the rows now (may be null).
    QWidget *statusWidget() const { return m_status; }
    // The scrolled part: its scroll bar, what shows of it, and (for item
    // widgets) the widget that holds the rows.
    QScrollBar *verticalScrollBar() const;
    QWidget *viewport() const;
    QWidget *content() const;

    // For a list of item widgets: the widgets of the loaded items, in order;
    // the space between two; the space around them inside the scrolled part
    // (room for the cards' shadows, or the screen's insets edge to edge).
    QList<QWidget *> itemWidgets() const;
    void setSpacing(int spacing);
    void setPadding(QMargins padding);

protected:
    // The rows are hidden while the first page loads: the list starts it.
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();
    void fillViewport();

    PagedItemView *m_view = nullptr;
    PagedRowsArea *m_rows = nullptr;
    std::shared_ptr<PagedChildBuilderDelegate> m_states;
    QPointer<PagingControllerBase> m_controller;
    QWidget *m_status = nullptr;
    int m_statusKind = -1;
};

} // namespace kelvora

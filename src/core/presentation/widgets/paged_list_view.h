#pragma once

#include <memory>

#include <QMargins>
#include <QPointer>
#include <QScrollArea>

class QScrollBar;

namespace kelvora {

class PagedChildBuilderDelegate;
class PagingControllerBase;

// A scrolling list that loads its items page by page from its controller:
// the next page is asked for when three or fewer loaded items remain below
// the visible part.
class PagedListView final : public QScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PagedListView)
public:
    PagedListView(PagingControllerBase *controller, std::shared_ptr<PagedChildBuilderDelegate> delegate,
                  QWidget *parent = nullptr);
    ~PagedListView() override;

    // Space between two items.
    void setSpacing(int spacing);
    // Space around the items inside the scrolled area: room for the cards'
    // shadows, and the screen's insets for a list that runs edge to edge.
    void setPadding(QMargins padding);
    // The widgets of the loaded items, in order.
    QList<QWidget *> itemWidgets() const;
    // What stands after the items, or in place of the list (may be null).
    QWidget *statusWidget() const { return m_status; }

    static constexpr int prefetchItems = 3;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();
    void checkNearEnd();
    void scheduleCheck();

    QPointer<PagingControllerBase> m_controller;
    std::shared_ptr<PagedChildBuilderDelegate> m_delegate;
    void placeScrollBar();
    // The items as high as they need for the view's width: the scroll area's
    // own resizing squeezes rows of wrapped text added while it shows.
    void fitContent();

    QWidget *m_content;
    // Drawn over the items' right padding rather than beside the viewport,
    // so the items keep their width and their shadows when the list scrolls.
    QScrollBar *m_scrollBar;
    QList<QWidget *> m_items;
    QWidget *m_status = nullptr;
    int m_statusKind = -1;
    quint64 m_generation = 0;
    bool m_checkScheduled = false;
};

} // namespace kelvora

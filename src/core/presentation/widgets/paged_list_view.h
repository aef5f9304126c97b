#pragma once

#include <memory>

#include <QPointer>
#include <QScrollArea>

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
    // The widgets of the loaded items, in order.
    QList<QWidget *> itemWidgets() const;
    // What stands after the items, or in place of the list (may be null).
    QWidget *statusWidget() const { return m_status; }

    static constexpr int prefetchItems = 3;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void sync();
    void checkNearEnd();
    void scheduleCheck();

    QPointer<PagingControllerBase> m_controller;
    std::shared_ptr<PagedChildBuilderDelegate> m_delegate;
    QWidget *m_content;
    QList<QWidget *> m_items;
    QWidget *m_status = nullptr;
    int m_statusKind = -1;
    quint64 m_generation = 0;
    bool m_checkScheduled = false;
};

} // namespace kelvora

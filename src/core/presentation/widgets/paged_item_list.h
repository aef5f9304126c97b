#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

namespace kelvora {

class PagedChildBuilderDelegate;
class PagedItemView;
class PagingControllerBase;

// A paged list model's view together with the states of its list: progress
// while the first page loads, the no-items text, a retry for a failed first
// page in place of the rows, and progress or a retry under the rows for a
// later page. The states come from the list's standard builders.
class PagedItemList final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PagedItemList)
public:
    PagedItemList(PagedItemView *view, std::shared_ptr<PagedChildBuilderDelegate> states, QWidget *parent = nullptr);

    PagedItemView *view() const { return m_view; }
    // What stands in place of or under the rows now (may be null).
    QWidget *statusWidget() const { return m_status; }

protected:
    // The rows are hidden while the first page loads: the list starts it.
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();
    void fillViewport();

    PagedItemView *m_view;
    std::shared_ptr<PagedChildBuilderDelegate> m_states;
    QPointer<PagingControllerBase> m_controller;
    QWidget *m_status = nullptr;
    int m_statusKind = -1;
};

} // namespace kelvora

#pragma once

#include <any>

#include <QAbstractListModel>
#include <QPointer>
#include <QStyledItemDelegate>

#include "core/presentation/widgets/paging_controller.h"
#include "core/presentation/widgets/record_list_view.h"

namespace kelvora {

// The rows of a paging controller as a list model, for the long lists
// (memories, remotes, board entries): a view draws only the visible rows
// through its delegate, and scrolling to the end asks for the next page.
// Short menus keep the action list.
class PagedListModel final : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PagedListModel)
public:
    // ItemRole gives the row's index into the controller: the delegate reads
    // the typed item there (PagingController<T>::item).
    enum Role { ItemRole = Qt::UserRole + 1 };

    explicit PagedListModel(PagingControllerBase *controller, QObject *parent = nullptr);

    PagingControllerBase *controller() const { return m_controller; }
    const std::any &itemAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    void sync();

    QPointer<PagingControllerBase> m_controller;
    int m_rows = 0;
    quint64 m_generation = 0;
    bool m_syncing = false;
    bool m_changedWhileSyncing = false;
};

// A list view for a paged model: rows scroll by pixel, have no frame and
// take the delegate's height; the first page is asked for when it first shows.
class PagedItemView final : public RecordListView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PagedItemView)
public:
    // Takes the model and the delegate over.
    PagedItemView(PagedListModel *model, QStyledItemDelegate *delegate, QWidget *parent = nullptr);

    PagedListModel *pagedModel() const { return m_model; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    PagedListModel *m_model;
};

} // namespace kelvora

#pragma once

#include <functional>

#include <QAbstractListModel>

#include "core/presentation/widgets/record_list_view.h"

#include "models/entities/remote.h"

namespace kelvora {

// Remotes as rows of a list model, in the order given.
class RemoteListModel final : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RemoteListModel)
public:
    explicit RemoteListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    void setRemotes(QList<Remote> remotes);
    const QList<Remote> &remotes() const { return m_remotes; }
    const Remote &remoteAt(int row) const { return m_remotes.at(row); }
    // Tells the view that every row draws anew (a selection changed).
    void refreshAll();

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_remotes.size(); }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<Remote> m_remotes;
};

// A list of remote rows drawn by cards: scrolling on its own, or as high as
// its rows inside a screen's scroll view.
class RemoteListView final : public RecordListView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RemoteListView)
public:
    using CardBuilder = std::function<QWidget *(const Remote &remote)>;

    RemoteListView(CardBuilder card, int gap, QWidget *parent = nullptr);

    RemoteListModel *remoteModel() const { return m_model; }
    void setRemotes(QList<Remote> remotes);
    void setFitToContents(bool fit);
    // Where a row is drawn, for the keyboard-free tests and the pointer.
    QRect rowRect(int row) const { return visualRect(m_model->index(row)); }

signals:
    void remoteClicked(const kelvora::Remote &remote, int row);

private:
    void fit();

    RemoteListModel *m_model;
    bool m_fit = false;
};

} // namespace kelvora

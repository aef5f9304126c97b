/*
 * Shows remotes in a RecordListView backed by RemoteListModel. CardRowDelegate draws each row with
 * a widget that the caller's CardBuilder makes for that row's remote. setRemotes swaps the model's
 * rows only when they differ, and every reset re-fits the height when fit-to-contents is on. A row
 * activation becomes remoteClicked, carrying the remote and its row.
 */
#include "features/memory_configuration/presentation/widgets/remote_list_view.h"

#include <QTimer>

#include "features/memory_configuration/presentation/widgets/card_row_delegate.h"

namespace kelvora {

namespace {

bool sameRows(const QList<Remote> &a, const QList<Remote> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Rows match only when, position by position, they are equal by operator== and also share
        // name, type and id. A rename therefore still forces a reset, even if operator== alone
        // would pass it.
        if (!(a[i] == b[i]) || a[i].name != b[i].name || a[i].type != b[i].type || a[i].id != b[i].id)
            return false;
    }
    return true;
}

} // namespace

void RemoteListModel::setRemotes(QList<Remote> remotes)
{
    // An unchanged list skips the reset, and with it the fit that runs on modelReset.
    if (sameRows(m_remotes, remotes))
        return;
    beginResetModel();
    m_remotes = std::move(remotes);
    endResetModel();
}

void RemoteListModel::refreshAll()
{
    // An empty model emits nothing, since index(0) through index(-1) would not be a valid range.
    if (!m_remotes.isEmpty())
        emit dataChanged(index(0), index(m_remotes.size() - 1));
}

QVariant RemoteListModel::data(const QModelIndex &index, int role) const
{
    // Only the display role answers, with the remote's name. Other roles and out-of-range rows
    // give an empty QVariant.
    if (!index.isValid() || index.row() >= m_remotes.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_remotes.at(index.row()).name;
    return {};
}

RemoteListView::RemoteListView(CardBuilder card, int gap, QWidget *parent)
    : RecordListView(parent), m_model(new RemoteListModel(this))
{
    setObjectName(QStringLiteral("remoteListView"));
    setModel(m_model);
    auto *delegate = new CardRowDelegate(
        [this, card = std::move(card)](const QModelIndex &index) -> QWidget * {
            // This guard keeps the builder from reading past the model's end; an invalid row gets
            // no widget.
            if (!index.isValid() || index.row() >= m_model->rowCount())
                return nullptr;
            return card(m_model->remoteAt(index.row()));
        },
        gap, this);
    setItemDelegate(delegate);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRingMargins(QMargins(0, 0, 0, gap), 16);
    // Rows that open or tick are made so by their list.
    setRowsActive(false);
    setUniformRowHeights(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QAbstractItemView { background: transparent; }"));
    connect(this, &RecordListView::rowActivated, this, [this](const QModelIndex &index) {
        if (index.isValid() && index.row() < m_model->rowCount())
            emit remoteClicked(m_model->remoteAt(index.row()), index.row());
    });
    // fit runs after each reset. When setRemotes skips the reset, the height stays as it was.
    connect(m_model, &QAbstractItemModel::modelReset, this, &RemoteListView::fit);
}

void RemoteListView::setRemotes(QList<Remote> remotes)
{
    m_model->setRemotes(std::move(remotes));
}

void RemoteListView::setFitToContents(bool fit)
{
    m_fit = fit;
    setVerticalScrollBarPolicy(fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, fit ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    this->fit();
}

void RemoteListView::fit()
{
    if (!m_fit)
        return;
    const int rows = m_model->rowCount();
    // The height is the row count times the first row's hint, which relies on the uniform row
    // heights set above. For example, 3 rows of 60 give 180, and no rows give 0.
    setFixedHeight(rows == 0 ? 0 : rows * sizeHintForRow(0));
}

} // namespace kelvora

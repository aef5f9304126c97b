#pragma once

#include <QAbstractItemView>
#include <QList>

namespace kelvora {

// A column of rows as high as the delegate says, each measured once: a row is
// measured again only when its data, the rows' width or the delegate changes.
// A page added at the end costs its own rows, whatever the list holds above
// it (a list view measures every row again on each insertion).
class RowListView : public QAbstractItemView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RowListView)
public:
    explicit RowListView(QWidget *parent = nullptr);

    // Every row as high as the first: one row is measured, however many come.
    void setUniformRowHeights(bool uniform);

    void setModel(QAbstractItemModel *model) override;
    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    int sizeHintForRow(int row) const override;
    void doItemsLayout() override;
    void reset() override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;

private:
    int rowCount() const;
    // Measures rows first to last (and any not measured yet) and places
    // every row from first on; the others keep their heights.
    void measure(int first, int last);
    void relayout(int first, int last);
    // The row at a height in the column, or -1 past its ends.
    int rowAt(int y) const;
    int contentHeight() const { return m_tops.isEmpty() ? 0 : m_tops.last(); }

    QList<int> m_heights;
    // Row i spans [m_tops[i], m_tops[i + 1]).
    QList<int> m_tops{0};
    int m_measuredWidth = -1;
    bool m_uniform = false;
};

} // namespace kelvora

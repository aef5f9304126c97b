#pragma once

#include <QMargins>
#include <QPointer>

#include "core/presentation/widgets/row_list_view.h"

namespace kelvora {

// A list of records (boards, configurations, memories, remotes) that the
// keyboard uses as the pointer does: Tab reaches it, the arrows move a ring
// around the current row, Enter opens it, and Space ticks it while the list
// is in a selection mode. A click and those keys all come out as rowActivated.
class RecordListView : public RowListView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordListView)
public:
    explicit RecordListView(QWidget *parent = nullptr);

    // The role by which a model names a row's record, so that the list finds
    // it again after a reload; without it the row's place is kept.
    static constexpr int RecordKeyRole = Qt::UserRole + 100;

    // Where the ring goes inside a row: the card, without the gaps and
    // shadows around it.
    void setRingMargins(QMargins margins, int radius);
    // A list whose rows do nothing is no Tab stop.
    void setRowsActive(bool active);
    bool rowsActive() const { return m_active; }
    // Space ticks the current row (a selection mode); otherwise it does nothing.
    void setSpaceActivates(bool on) { m_spaceActivates = on; }
    // The ring shows, as for every control, only while the keyboard leads.
    bool showsRing() const;
    QRect ringRect(const QModelIndex &index) const;

signals:
    void rowActivated(const QModelIndex &index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;

public:
    void reset() override;
    // Hidden while it reloads, the list keeps the keyboard in its place
    // rather than let it go on to the next control, and takes it back when
    // it shows again.
    void setVisible(bool visible) override;

private:
    void restoreCurrent();
    void bringIntoView(const QModelIndex &index);

    QMargins m_ringMargins;
    int m_ringRadius = 16;
    bool m_active = true;
    bool m_spaceActivates = false;
    bool m_ring = false;
    int m_lastRow = 0;
    QVariant m_lastKey;
    // Holds the keyboard while the list is hidden.
    QPointer<QWidget> m_keeper;
};

} // namespace kelvora

#pragma once

#include <functional>

#include <QElapsedTimer>
#include <QStyledItemDelegate>

class QTimer;

namespace kelvora {

class ActionListTile;

// Draws every row of a long list with a card widget built for that row and
// thrown away after painting, so a list of thousands keeps one view and one
// model. Rows share one height (the first card's), plus the gap under them.
// A child named "rowSpinner" is drawn as a running spinner; the view (the
// delegate's parent) is repainted while one shows.
class CardRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardRowDelegate)
public:
    using CardFactory = std::function<QWidget *(const QModelIndex &index)>;

    CardRowDelegate(CardFactory factory, int gap, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Keeps a tile's title on one line, cut with an ellipsis, so every row is
    // as high as the first.
    static void elideTitle(ActionListTile *tile);

private:
    CardFactory m_factory;
    int m_gap;
    QElapsedTimer m_clock;
    QTimer *m_repaint;
};

} // namespace kelvora

#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStyledItemDelegate>

class QPainter;

namespace kelvora {

// What one card of the saved memories shows.
struct SavedMemoryCardContent {
    QString title;
    QString subtitle;
    std::optional<QString> address;
};

// The card of a saved memory, painted: a round badge with the memory-card
// icon, the title (two lines at most), the subtitle (one line) and, when the
// memory has an address, a divider and the address under a location pin; a
// chevron closes the row. Painted rather than built from widgets, so that a
// long list draws only the rows it shows.
class SavedMemoryCard final {
public:
    // Room around the card for its shadow.
    static constexpr int shadowMargin = 4;

    // The height of the card alone, for the width it is given.
    static int heightFor(const SavedMemoryCardContent &content, int width);
    static void paint(QPainter &painter, const QRect &card, const SavedMemoryCardContent &content, bool pressed);
};

// Draws the rows of a paged list of saved memories as cards, `spacing` apart.
class SavedMemoryCardDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SavedMemoryCardDelegate)
public:
    using ContentAt = std::function<SavedMemoryCardContent(int row)>;

    SavedMemoryCardDelegate(ContentAt contentAt, int spacing, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The card's place inside a row.
    QRect cardRect(const QRect &row) const;

private:
    ContentAt m_contentAt;
    int m_spacing;
};

} // namespace kelvora

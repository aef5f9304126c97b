#pragma once

#include <QScrollArea>

namespace kelvora {

// A path of parts, outermost first, separated by chevrons; it scrolls
// sideways and shows its end once it is first shown.
class Breadcrumb final : public QScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Breadcrumb)
public:
    explicit Breadcrumb(const QStringList &items, QWidget *parent = nullptr);

    QStringList items() const { return m_items; }
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QStringList m_items;
    bool m_jumped = false;
};

} // namespace kelvora

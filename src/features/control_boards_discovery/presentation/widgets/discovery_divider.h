#pragma once

#include <QWidget>

namespace kelvora {

// A thin grey rule between the titles and the list of a discovery screen.
class DiscoveryDivider final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiscoveryDivider)
public:
    explicit DiscoveryDivider(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {100, 1}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kelvora

#pragma once

#include <QLabel>

namespace kelvora {

// A short centred line above a list of a discovery screen.
class DiscoveryCaption final : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiscoveryCaption)
public:
    explicit DiscoveryCaption(const QString &text, QWidget *parent = nullptr);
};

} // namespace kelvora

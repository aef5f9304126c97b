#pragma once

#include <QWidget>

class QLabel;

namespace kelvora {

class BaseHeading;

// The centred title and grey subtitle of a discovery screen.
class DiscoveryTitles final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiscoveryTitles)
public:
    DiscoveryTitles(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    void setTexts(const QString &title, const QString &subtitle);
    QLabel *titleLabel() const;
    QLabel *subtitleLabel() const;

private:
    BaseHeading *m_heading;
};

} // namespace kelvora

#pragma once

#include <optional>

#include <QWidget>

class QLabel;

namespace kelvora {

class Breadcrumb;

// The heading of a screen: title, optional grey subtitle, optional breadcrumb, 8 apart.
class BaseHeading final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BaseHeading)
public:
    BaseHeading(const QString &title, std::optional<QString> subtitle = std::nullopt, Breadcrumb *breadcrumb = nullptr,
                Qt::Alignment textAlign = Qt::AlignLeft, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }

private:
    QLabel *m_title;
    QLabel *m_subtitle = nullptr;
};

} // namespace kelvora

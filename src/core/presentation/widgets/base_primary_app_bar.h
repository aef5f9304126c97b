#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace kelvora {

class AppRouter;
class ElidedLabel;

// The red bar of the top-level screens, 76 high with its lower right corner
// rounded: optional back arrow, title (two lines at most) and the menu button.
class BasePrimaryAppBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BasePrimaryAppBar)
public:
    explicit BasePrimaryAppBar(const QString &title, bool showBack = false, QWidget *parent = nullptr);

    QAbstractButton *menuButton() const;
    QAbstractButton *backButton() const;
    void setTitle(const QString &title);
    QSize sizeHint() const override { return {390, preferredHeight}; }

    static constexpr int preferredHeight = 76;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    bool m_showBack;
    QWidget *m_leading;
    QAbstractButton *m_back;
    QAbstractButton *m_menu;
    ElidedLabel *m_title;
    QPointer<AppRouter> m_router;
};

} // namespace kelvora

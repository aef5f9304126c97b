#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QWidget>

namespace kelvora {

class AppRouter;
class CustomBackButton;

// The bar of the inner screens, 56 high: the back button (only when asked for
// and the router can go back) and the trailing element, spread to both ends.
class BaseSecondaryAppBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BaseSecondaryAppBar)
public:
    explicit BaseSecondaryAppBar(bool showBack = true, QWidget *trailing = nullptr, std::function<void()> onBack = {},
                                 std::optional<QString> backLabel = std::nullopt, QWidget *parent = nullptr);

    CustomBackButton *backButton() const { return m_back; }
    QWidget *trailing() const { return m_trailing; }
    // Runs the back action: the given one, else one entry back in the router.
    void goBack();
    // Whether the back button shows now.
    bool isBackShown() const;
    // A screen hides the button while it must not be left.
    void setShowBack(bool showBack);
    QSize sizeHint() const override { return {390, preferredHeight}; }

    static constexpr int preferredHeight = 56;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    bool canGoBack() const;

    bool m_showBack;
    std::function<void()> m_onBack;
    CustomBackButton *m_back;
    QWidget *m_trailing;
    QPointer<AppRouter> m_router;
};

} // namespace kelvora

#pragma once

#include <QWidget>

class QLabel;

namespace kelvora {

class CustomPrimaryButton;

// A pale red box with a red border around an irreversible action: warning
// icon and title, an explanation, the action's button and a note under it.
class DangerZone final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DangerZone)
public:
    explicit DangerZone(QWidget *parent = nullptr);

    void setTexts(const QString &title, const QString &subtitle, const QString &button, const QString &helper);
    CustomPrimaryButton *button() const { return m_button; }
    QLabel *titleLabel() const { return m_title; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_subtitle;
    CustomPrimaryButton *m_button;
    QLabel *m_helper;
};

} // namespace kelvora

#pragma once

#include <functional>

#include <QWidget>

class QLabel;

namespace kelvora {

class CustomPrimaryButton;

// Takes the place of a screen's content when loading it failed: the message
// (translated by the caller) above a retry button.
class RetryError final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RetryError)
public:
    RetryError(const QString &message, std::function<void()> onRetry, QWidget *parent = nullptr);

    void setMessage(const QString &message);
    QString message() const;
    CustomPrimaryButton *retryButton() const { return m_button; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QLabel *m_message;
    CustomPrimaryButton *m_button;
};

} // namespace kelvora

#pragma once

#include "core/presentation/base/base_secondary_screen.h"

class QLabel;

namespace kelvora {

// Asks the user to look at the mailbox after a request that sends an e-mail.
// The subtitle comes translated from the screen that opens it.
class EmailSentScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmailSentScreen)
public:
    explicit EmailSentScreen(QString subtitle, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_subtitle;
};

} // namespace kelvora

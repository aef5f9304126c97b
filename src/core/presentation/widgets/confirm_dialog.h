#pragma once

#include <optional>

#include <QCoroTask>
#include <QHash>
#include <QWidget>

class QLabel;

namespace kelvora {

class CustomActionButton;

// Asks before a step that changes or loses data: title, message, and the
// cancel and confirm buttons. It is given translation keys and translates them.
class ConfirmDialog final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConfirmDialog)
public:
    ConfirmDialog(const QString &title, const QString &content, const std::optional<QString> &confirmText = {},
                  const std::optional<QString> &cancelText = {}, bool hideCancelButton = false,
                  QWidget *parent = nullptr);

    // Opens the dialog above every screen of the router that holds `context`;
    // true for confirm, false for cancel, nothing when dismissed otherwise.
    // The content's named arguments fill its placeholders.
    static QCoro::Task<std::optional<bool>> show(QWidget *context, QString title, QString content,
                                                 std::optional<QString> confirmText = std::nullopt,
                                                 std::optional<QString> cancelText = std::nullopt,
                                                 bool hideCancelButton = false,
                                                 QHash<QString, QString> contentArgs = {});
    // As show, for a dialog the caller made and may close itself while it is
    // open (AppRouter::closeModal).
    static QCoro::Task<std::optional<bool>> open(QWidget *context, ConfirmDialog *dialog);
    // The one question before a form that edits stored data drops a change:
    // true when the user leaves it.
    static QCoro::Task<bool> askToDropChanges(QWidget *context);
    using QWidget::show;

    CustomActionButton *confirmButton() const { return m_confirm; }
    CustomActionButton *cancelButton() const { return m_cancel; }
    void setContentArgs(QHash<QString, QString> args);

signals:
    // True for the confirm button, false for the cancel button.
    void answered(bool confirmed);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QString m_titleKey;
    QString m_contentKey;
    QString m_confirmKey;
    QString m_cancelKey;
    QHash<QString, QString> m_contentArgs;
    QLabel *m_title;
    QLabel *m_content;
    CustomActionButton *m_confirm;
    CustomActionButton *m_cancel = nullptr;
};

} // namespace kelvora

#pragma once

#include <optional>

#include <QCoroTask>
#include <QWidget>

namespace kelvora {

class CustomActionButton;
class CustomTextField;
class FormState;

// Asks how many virtual remotes to add, from 1 to the free places; opens with
// the most already filled in.
class AddVirtualRemotesDialog final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddVirtualRemotesDialog)
public:
    explicit AddVirtualRemotesDialog(int maximum, QWidget *parent = nullptr);

    // The chosen count, or none when cancelled or dismissed.
    static QCoro::Task<std::optional<int>> show(QWidget *context, int maximum);
    using QWidget::show;

    CustomTextField *countField() const { return m_count; }
    CustomActionButton *insertButton() const { return m_insert; }
    CustomActionButton *cancelButton() const { return m_cancel; }
    // The whole number to close with, when the entry is valid and whole.
    std::optional<int> accepted();

signals:
    void answered(std::optional<int> count);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CustomTextField *m_count;
    FormState *m_form;
    CustomActionButton *m_insert;
    CustomActionButton *m_cancel;
};

} // namespace kelvora

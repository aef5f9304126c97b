#pragma once

#include <QAbstractButton>

#include "core/presentation/widgets/form_field.h"

class QLabel;

namespace kelvora {

// The painted box of a check-box: red and ticked when on. Space ticks it;
// Enter is the form's.
class CheckBoxView final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckBoxView)
public:
    explicit CheckBoxView(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_focusRing = false;
};

// A form check-box with its text beside it and the error under it.
class CustomCheckboxField final : public FormField {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomCheckboxField)
public:
    CustomCheckboxField(const QString &name, const QString &title, bool initialValue = false,
                        QWidget *parent = nullptr);

    bool isChecked() const;
    CheckBoxView *box() const { return m_box; }
    QVariant value() const override;
    void setValue(const QVariant &value) override;

signals:
    void changed(bool checked);

protected:
    void showError(const std::optional<QString> &error) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    CheckBoxView *m_box;
    QLabel *m_error;
};

} // namespace kelvora

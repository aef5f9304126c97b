#pragma once

#include "core/presentation/widgets/form_field.h"

class QComboBox;
class QLabel;

namespace kelvora {

class FieldFrame;

// A form drop-down in the outlined field look; its value is the chosen
// entry's value (an invalid value for an entry without one).
class CustomDropdownField final : public FormField {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomDropdownField)
public:
    struct Item {
        QVariant value;
        QString text;
    };

    CustomDropdownField(const QString &name, const QList<Item> &items, const QVariant &initialValue = {},
                        QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QComboBox *comboBox() const { return m_combo; }
    QVariant value() const override;
    void setValue(const QVariant &value) override;

signals:
    // A choice of the user.
    void changed(const QVariant &value);

protected:
    void showError(const std::optional<QString> &error) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FieldFrame *m_frame;
    QComboBox *m_combo;
    QLabel *m_error;
};

} // namespace kelvora

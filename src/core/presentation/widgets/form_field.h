#pragma once

#include <optional>

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "core/presentation/widgets/validators.h"

class QLabel;

namespace kelvora {

// A field of a form: a name under which the form keys its value, a value, an
// optional check and the error it shows.
class FormField : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormField)
public:
    FormField(const QString &name, QWidget *parent);

    QString name() const { return m_name; }
    virtual QVariant value() const = 0;
    virtual void setValue(const QVariant &value) = 0;

    void setValidator(FieldValidator validator) { m_validator = std::move(validator); }
    // Runs the check and shows its error (or clears it).
    bool validate();
    // Runs the check without showing anything.
    bool isValid() const;
    std::optional<QString> errorText() const { return m_error; }
    // Back to the starting value, without an error.
    void reset();

signals:
    void valueChanged(const QVariant &value);
    void errorChanged();

protected:
    void setInitialValue(const QVariant &value) { m_initial = value; }
    virtual void showError(const std::optional<QString> &error) = 0;
    // The red caption under an input, hidden until there is an error.
    QLabel *makeErrorLabel(int indent);

private:
    QString m_name;
    FieldValidator m_validator;
    std::optional<QString> m_error;
    QVariant m_initial;
};

// The form around a group of fields: finds every named field below its root
// widget, validates them together and gives their values by name.
class FormState final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormState)
public:
    explicit FormState(QWidget *root);

    QList<FormField *> fields() const;
    FormField *field(const QString &name) const;
    // Validates every field, showing each one's error; true when all pass.
    bool validate();
    bool isValid() const;
    QVariantMap values() const;
    void reset();

private:
    QPointer<QWidget> m_root;
};

} // namespace kelvora

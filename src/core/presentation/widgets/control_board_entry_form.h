#pragma once

#include <QScrollArea>

namespace kelvora {

class CustomTextField;
class FormState;

// The name and the address of a board entry, both required, each under its
// caption and checked when it loses the focus; scrolls on a low window.
class ControlBoardEntryForm final : public QScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlBoardEntryForm)
public:
    explicit ControlBoardEntryForm(QWidget *parent = nullptr);

    CustomTextField *nameField() const { return m_name; }
    CustomTextField *addressField() const { return m_address; }
    FormState &form() const { return *m_form; }

private:
    CustomTextField *m_name;
    CustomTextField *m_address;
    FormState *m_form;
};

} // namespace kelvora

#pragma once

#include "core/presentation/widgets/kit_button.h"

class QLabel;

namespace kelvora {

// A link in running text: red, bold, no surface of its own.
class AuthLinkButton final : public KitButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthLinkButton)
public:
    explicit AuthLinkButton(const QString &text, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;

private:
    QLabel *m_label;
};

} // namespace kelvora

#pragma once

#include "core/presentation/widgets/kit_button.h"

namespace kelvora {

class IconView;

// The eye at the end of a password field: an open eye while the text is
// hidden, a crossed-out one while it shows. Pressing it asks to flip.
class PasswordEyeButton final : public KitButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PasswordEyeButton)
public:
    explicit PasswordEyeButton(QWidget *parent = nullptr);

    void setTextHidden(bool hidden);
    bool showsOpenEye() const;
    QSize sizeHint() const override { return {32, 32}; }

private:
    IconView *m_icon;
};

} // namespace kelvora

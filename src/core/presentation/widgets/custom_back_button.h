#pragma once

#include <functional>
#include <optional>

#include "core/presentation/widgets/kit_button.h"

class QLabel;

namespace kelvora {

// A left arrow and a label ("miscellaneous.buttons.back" unless given), one tap area.
class CustomBackButton final : public KitButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomBackButton)
public:
    explicit CustomBackButton(std::optional<QString> label = std::nullopt, QWidget *parent = nullptr);

    QString labelText() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    std::optional<QString> m_label;
    QLabel *m_text;
};

} // namespace kelvora

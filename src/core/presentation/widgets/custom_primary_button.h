#pragma once

#include "core/presentation/widgets/kit_button.h"

class QLabel;

namespace kelvora {

class Spinner;

// The main call to action: fills its row, red with a white label or a white
// spinner; grey while disabled, unless it is loading. It does not disable
// itself while loading: the screen does.
class CustomPrimaryButton final : public KitButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomPrimaryButton)
public:
    explicit CustomPrimaryButton(const QString &label, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const;
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshLook();

    QLabel *m_label;
    Spinner *m_spinner;
    bool m_loading = false;
};

} // namespace kelvora

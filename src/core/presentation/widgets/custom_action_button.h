#pragma once

#include <optional>

#include "core/presentation/widgets/kit_button.h"

class QLabel;

namespace kelvora {

class Spinner;

// The text action at the end of an inner screen's bar (save, next...).
class CustomActionButton final : public KitButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomActionButton)
public:
    explicit CustomActionButton(const QString &label, const QColor &color = QColor::fromRgba(0xFFDD052B),
                                QWidget *parent = nullptr);

    // A style of the caller's own replaces font and colour entirely.
    void setStyle(const QFont &font, const QColor &color);
    void setTextAlign(Qt::Alignment alignment);
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    QString label() const;
    void setLabel(const QString &label);
    QColor textColor() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QColor m_color;
    std::optional<std::pair<QFont, QColor>> m_style;
    QLabel *m_label;
    QWidget *m_spinnerBox;
    bool m_loading = false;
};

} // namespace kelvora

#pragma once

#include <optional>

#include <QWidget>

#include "core/presentation/widgets/app_icon.h"

namespace kelvora {

// The outlined, white-filled box of every input: outline #FFE0E4E8 (focused
// #FFDD052B, error #FFF03738), corners 16, and a label that floats onto the
// outline while the input has focus or content.
class FieldFrame final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FieldFrame)
public:
    explicit FieldFrame(QWidget *parent = nullptr);

    // The editor sits between the optional leading icon and the trailing element.
    void setEditor(QWidget *editor);
    void setLeadingIcon(std::optional<AppIcon> icon);
    void setTrailing(QWidget *trailing);
    void setLabel(const QString &label);
    QString label() const { return m_label; }
    void setHasContent(bool hasContent);
    void setError(bool error);
    bool isFloating() const;
    QColor outlineColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *m_editor = nullptr;
    QWidget *m_trailing = nullptr;
    std::optional<AppIcon> m_leading;
    QString m_label;
    bool m_hasContent = false;
    bool m_error = false;
};

} // namespace kelvora

#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include "core/presentation/widgets/app_icon.h"

class QTimer;

namespace kelvora {

enum class ToastType { error, success, info, warning };

// One toast card. It closes itself after three seconds, or after the time it
// takes to read a longer text; an upward swipe closes it at once.
class CustomToast final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomToast)
public:
    CustomToast(ToastType type, const QString &title, const QString &message, QWidget *parent = nullptr);

    // Shows a toast above every screen of the active window; returns at once.
    // Title and message are shown as given (callers translate them).
    static void show(ToastType type, const QString &title, const QString &message);
    using QWidget::show;

    static QColor color(ToastType type);
    static AppIcon icon(ToastType type);

    ToastType type() const { return m_type; }
    QString title() const { return m_title; }
    QString message() const { return m_message; }

    // The usual time, the shortest.
    static constexpr int lifetimeMs = 3000;
    static int lifetimeFor(const QString &title, const QString &message);

signals:
    void dismissed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void dismiss();

    ToastType m_type;
    QString m_title;
    QString m_message;
    QPoint m_pressPos;
    bool m_pressed = false;
    int m_dragOffset = 0;
};

// The layer of toasts over one window: stacks them from the top centre and
// keeps them there when the window changes size.
class ToastLayer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToastLayer)
public:
    // The layer of `window`, made on first use.
    static ToastLayer *of(QWidget *window);
    // The window toasts go to: the active window, else the first visible one.
    static QWidget *defaultWindow();

    CustomToast *add(ToastType type, const QString &title, const QString &message);
    QList<CustomToast *> toasts() const;

    static constexpr int maxWidth = 600;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ToastLayer(QWidget *window);
    void relayout();

    QPointer<QWidget> m_window;
    QList<QPointer<CustomToast>> m_toasts;
};

} // namespace kelvora

#include "core/presentation/widgets/kit_painting.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <QWidget>

namespace kelvora::kit {

QString css(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

void setTextColor(QWidget *widget, const QColor &color)
{
    widget->setStyleSheet(QStringLiteral("color: %1;").arg(css(color)));
    // Kept in step for code that reads the colour back.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, color);
    widget->setPalette(palette);
}

void paintBoxShadow(QPainter &painter, const QRectF &box, qreal radius, const QColor &color, QPointF offset, qreal blur)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    const int steps = qMax(1, qRound(blur));
    const QRectF base = box.translated(offset);
    for (int i = steps; i >= 1; --i) {
        // Each layer adds a little opacity; together they fade out over `blur`.
        const qreal spread = blur * i / steps / 2.0;
        QColor layer = color;
        layer.setAlphaF(color.alphaF() * 0.9 / steps);
        painter.setBrush(layer);
        painter.drawRoundedRect(base.adjusted(-spread, -spread, spread, spread), radius + spread, radius + spread);
    }
    painter.restore();
}

namespace {

// What the user last used, a key or a press: focus that moves on its own (a
// screen shown again gives back the focus it had; a disabled button hands it
// to the next one) shows the ring only to a keyboard user.
enum class LastInput { none, keyboard, pointer };

class InputWatch final : public QObject {
public:
    using QObject::QObject;

    LastInput last = LastInput::none;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            last = LastInput::keyboard;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
            last = LastInput::pointer;
            break;
        default:
            break;
        }
        return false;
    }
};

LastInput lastInput()
{
    static QPointer<InputWatch> watch;
    if (!watch && QCoreApplication::instance()) {
        watch = new InputWatch(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(watch);
    }
    return watch ? watch->last : LastInput::none;
}

} // namespace

bool showsFocusRing(Qt::FocusReason reason)
{
    // Asked at every focus change, so the watch is in place before the user's first key.
    const LastInput last = lastInput();
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        return last != LastInput::pointer;
    case Qt::MouseFocusReason:
        return false;
    default:
        return last == LastInput::keyboard;
    }
}

void paintFocusRing(QPainter &painter, const QRectF &box, qreal radius)
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(argb(0xFF1E1D1C), 2));
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

int lineHeight(const QFont &font)
{
    return QFontMetrics(font).height();
}

QString elideLines(const QString &text, const QFont &font, int width, int maxLines)
{
    if (width <= 0 || maxLines <= 0)
        return {};
    QTextLayout layout(text, font);
    // A word longer than the width breaks at the edge rather than running past it.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            // The last allowed line takes the rest of the text, cut with an ellipsis.
            const QString rest = text.mid(line.textStart()).simplified();
            lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines.join(QLatin1Char('\n'));
}

} // namespace kelvora::kit

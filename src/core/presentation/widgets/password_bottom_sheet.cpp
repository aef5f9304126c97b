/*
 * Asks for a six-character PIN in a modal sheet and reports whether it matches. `PinField` draws
 * the cells and takes typed or pasted characters that `PinText::canBeTyped` accepts. It shows the
 * newest one with a short pop-in and emits `completed` at six characters and `submitted` on Enter.
 * `PasswordBottomSheet` checks the entry on either signal; a match emits `matched` and closes the
 * modal with true. The `present` coroutine turns that result into `onSuccess`, or else `onPop`.
 */
#include "core/presentation/widgets/password_bottom_sheet.h"

#include <QApplication>
#include <QClipboard>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/routing/app_router.h"
#include "core/theme/text_styles.h"
#include "core/utils/async.h"
#include "core/utils/pin_text.h"

namespace kelvora {

namespace {

constexpr int cellWidth = 54;
constexpr int cellHeight = 56;
constexpr int focusedHeight = 60;
constexpr int cellGap = 6;
constexpr int popInMs = 180;

// Only `check` closes the modal with true. Any other way of closing gives a result whose `toBool`
// is false, so `onPop` runs.
QCoro::Task<> present(QPointer<AppRouter> router, QPointer<PasswordBottomSheet> sheet, std::function<void()> onSuccess,
                      std::function<void()> onPop)
{
    const QVariant result = co_await router->showModal(sheet, ModalStyle::sheet);
    if (result.toBool()) {
        if (onSuccess)
            onSuccess();
    } else if (onPop) {
        onPop();
    }
}

} // namespace

PinField::PinField(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pinField"));
    setFocusPolicy(Qt::StrongFocus);
    // Input methods are enabled so an on-screen keyboard can type, with hints against prediction
    // and capitals.
    setAttribute(Qt::WA_InputMethodEnabled);
    setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Always as high as the focused cell, so the cell that grows never changes the layout.
    setFixedHeight(focusedHeight);
}

QSize PinField::sizeHint() const
{
    // Six cells and five gaps: 6 × 54 + 5 × 6 = 354 pixels wide.
    return {length * cellWidth + (length - 1) * cellGap, focusedHeight};
}

void PinField::setText(const QString &text)
{
    // Longer text is cut to six characters: "1234567" becomes "123456". This emits `textChanged`
    // but not `completed`.
    m_text = text.left(length);
    update();
    emit textChanged(m_text);
}

void PinField::setError(bool error)
{
    m_error = error;
    update();
}

void PinField::insert(const QString &characters)
{
    bool added = false;
    // Stops at the first character `canBeTyped` rejects or when the field is full, so a paste is
    // taken only up to that point.
    for (QChar c : characters) {
        // A space is a character like any other: the expected PIN comes from the board or the
        // cloud as it is.
        if (m_text.size() >= length || !PinText::canBeTyped(c))
            break;
        m_text.append(c);
        added = true;
    }
    // Nothing taken means no animation and no signal.
    if (!added)
        return;
    // Restarts the pop-in for the newest character. A single 16 ms timer drives the repaints until
    // `popInMs` has passed.
    m_sinceInput.restart();
    if (!m_animationTimer)
        m_animationTimer = startTimer(16);
    update();
    emit textChanged(m_text);
    // Fires each time the sixth character lands, and `check` runs at once.
    if (m_text.size() == length)
        emit completed(m_text);
}

void PinField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Sent whatever the length, so `check` can report a short or empty entry.
        emit submitted(m_text);
        return;
    }
    if (event->key() == Qt::Key_Backspace) {
        if (!m_text.isEmpty()) {
            // Removes the last character; the red outline stays until the next `check`.
            m_text.chop(1);
            update();
            emit textChanged(m_text);
        }
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        // A paste goes through the same filter and limit as typing.
        insert(QApplication::clipboard()->text());
        return;
    }
    // Escape and other keys whose text nobody can type go on to the sheet.
    if (!event->text().isEmpty() && PinText::canBeTyped(event->text()) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        insert(event->text());
        return;
    }
    // Unhandled keys go to the base class, which passes them on to the parent.
    QWidget::keyPressEvent(event);
}

void PinField::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Repaints because a cell grows only while the field has focus.
    update();
}

void PinField::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void PinField::mousePressEvent(QMouseEvent *event)
{
    // Taken here: passed on, the press would reach the sheet and the layer under it, where a
    // tap outside a field takes its focus away. Typing goes on at the first empty cell.
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void PinField::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_animationTimer) {
        QWidget::timerEvent(event);
        return;
    }
    // The timer stops after `popInMs`. This last update draws the dot unscaled, since
    // `m_animationTimer` is now zero.
    if (m_sinceInput.elapsed() > popInMs) {
        killTimer(m_animationTimer);
        m_animationTimer = 0;
    }
    update();
}

void PinField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Narrower cells only when the window is narrower than six full ones.
    const int cell = qMin(cellWidth, (width() - (length - 1) * cellGap) / length);
    const int total = length * cell + (length - 1) * cellGap;
    const int left = (width() - total) / 2;
    // The first empty cell grows, or the last one once the field is full; with no focus, none
    // does.
    const int focusedIndex = hasFocus() ? qMin(int(m_text.size()), length - 1) : -1;
    QFont font = TextStyles::titleHeavy.font();
    font.setPixelSize(20);
    painter.setFont(font);
    for (int i = 0; i < length; ++i) {
        const bool focused = i == focusedIndex;
        const int h = focused ? focusedHeight : cellHeight;
        // The half-pixel offset and the one pixel less in size keep the 1-pixel outline sharp.
        const QRectF box(left + i * (cell + cellGap) + 0.5, (height() - h) / 2.0 + 0.5, cell - 1, h - 1);
        QColor border = kit::argb(0xFFE0E4E8);
        // An error outline takes precedence over the focus outline.
        if (m_error)
            border = kit::argb(0xFFF79B9B);
        else if (focused)
            border = kit::argb(0xFF91979D);
        painter.setPen(QPen(border, 1));
        painter.setBrush(kit::argb(0xFFFCFCFD));
        painter.drawRoundedRect(box, 16, 16);
        if (i < m_text.size()) {
            painter.save();
            // The newest character pops in.
            if (i == m_text.size() - 1 && m_animationTimer) {
                // The scale runs as t²: halfway through, at 90 ms, the dot is drawn at 0.25 of its
                // size, about the cell's centre.
                const qreal t = qMin(1.0, m_sinceInput.elapsed() / qreal(popInMs));
                const qreal scale = QEasingCurve(QEasingCurve::InQuad).valueForProgress(t);
                painter.translate(box.center());
                painter.scale(scale, scale);
                painter.translate(-box.center());
            }
            painter.setPen(Qt::black);
            painter.drawText(box, Qt::AlignCenter, QStringLiteral("•"));
            painter.restore();
        } else {
            // An empty cell shows a short bar, 22 pixels wide and 14 pixels above its bottom.
            painter.fillRect(QRectF(box.center().x() - 11, box.bottom() - 14, 22, 2), kit::argb(0xFF91979D));
        }
    }
}

PasswordBottomSheet::PasswordBottomSheet(const QString &errorText, const QString &expectedPin, const QString &subtitle,
                                         const QString &title, QWidget *parent)
    : QWidget(parent), m_expected(expectedPin), m_errorText(errorText)
{
    setObjectName(QStringLiteral("passwordBottomSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 32, 16, 16);
    column->setSpacing(0);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("pinTitle"));
    titleLabel->setFont(TextStyles::headlineHeavy.font());
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    auto *subtitleLabel = new QLabel(subtitle, this);
    subtitleLabel->setObjectName(QStringLiteral("pinSubtitle"));
    subtitleLabel->setFont(TextStyles::subheaderLight.font());
    kit::setTextColor(subtitleLabel, kit::argb(0xFF91979D));
    subtitleLabel->setWordWrap(true);
    column->addWidget(subtitleLabel);
    column->addSpacing(16);
    m_pin = new PinField(this);
    column->addWidget(m_pin);
    m_error = new QLabel(errorText, this);
    m_error->setObjectName(QStringLiteral("pinError"));
    m_error->setFont(TextStyles::subheaderLight.font());
    kit::setTextColor(m_error, kit::argb(0xFFF03738));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setContentsMargins(0, 16, 0, 0);
    m_error->hide();
    column->addWidget(m_error);
    setFocusProxy(m_pin);
    // The whole expected PIN is tested. If it can't be typed, the field is disabled and hidden,
    // and the error label shows the cannot-type message for good.
    if (!PinText::canBeTyped(m_expected)) {
        // Nobody can type what it expects: say so rather than ask in vain;
        // only closing the sheet is left.
        m_pin->setEnabled(false);
        m_pin->hide();
        subtitleLabel->hide();
        m_error->setText(kelvora::tr(QStringLiteral("core.presentation.widgets.password_bottom_sheet.cannot_type")));
        m_error->setObjectName(QStringLiteral("pinCannotType"));
        m_error->show();
    }

    // Both a sixth character and Enter lead to the same comparison.
    connect(m_pin, &PinField::completed, this, &PasswordBottomSheet::check);
    connect(m_pin, &PinField::submitted, this, &PasswordBottomSheet::check);
}

void PasswordBottomSheet::show(QWidget *context, const QString &errorText, std::function<void()> onSuccess,
                               const QString &expectedPin, const QString &subtitle, const QString &title,
                               std::function<void()> onPop)
{
    QPointer<AppRouter> router = AppRouter::of(context);
    // Without a router nothing is shown, and neither callback ever runs.
    if (!router)
        return;
    // Made without a parent; the router shows it through `showModal`.
    QPointer<PasswordBottomSheet> sheet = new PasswordBottomSheet(errorText, expectedPin, subtitle, title);
    runDetached(present(router, sheet, std::move(onSuccess), std::move(onPop)));
    sheet->m_pin->setFocus(Qt::OtherFocusReason);
}

bool PasswordBottomSheet::check()
{
    // A PIN nobody can type: the sheet keeps saying so.
    if (!m_pin->isEnabled())
        return false;
    // Nothing typed is no wrong PIN: the sheet asks for it, as a required field does.
    const bool empty = m_pin->text().isEmpty() && !m_expected.isEmpty();
    // Exact, case-sensitive comparison.
    const bool match = !empty && m_pin->text() == m_expected;
    // An empty entry gets the required message; a wrong one gets the caller's error text.
    m_error->setText(empty ? kelvora::tr(QStringLiteral("core.presentation.widgets.password_bottom_sheet.required"))
                           : m_errorText);
    m_pin->setError(!match);
    m_error->setVisible(!match);
    if (!match)
        return false;
    // `matched` is emitted before the modal closes.
    emit matched();
    if (AppRouter *router = AppRouter::of(this))
        router->closeModal(this, true);
    return true;
}

void PasswordBottomSheet::mousePressEvent(QMouseEvent *event)
{
    // The PIN is the sheet's only input: a tap anywhere on the sheet keeps typing there.
    m_pin->setFocus(Qt::MouseFocusReason);
    // Accepted, so the press doesn't reach the layer under the sheet.
    event->accept();
}

void PasswordBottomSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // Rounded top corners; the square bottom runs past the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 28), 28, 28);
    // The bar-style handle.
    painter.setBrush(kit::argb(0xFFC2C9D1));
    // A 32 × 4 bar, centred and 12 pixels from the top.
    painter.drawRoundedRect(QRectF(width() / 2.0 - 16, 12, 32, 4), 2, 2);
}

} // namespace kelvora

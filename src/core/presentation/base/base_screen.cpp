/*
 * Gives every screen its shared behaviour: a white page, a bar-and-column frame whose column a
 * ColumnKeeper recentres on resize, back from keys and the mouse, Enter on a default button, and a
 * busy mode. setBusy records the focused field and the actions it disabled, and restores both when
 * busy ends. The focus helpers walk the focus chain so fields come in Tab order, and they never
 * take the keyboard from another screen or layer.
 */
#include "core/presentation/base/base_screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QVBoxLayout>

#include "core/presentation/base/readable_column.h"
#include "core/presentation/base/unsaved_work.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/presentation/widgets/custom_primary_button.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/retry_error.h"
#include "core/presentation/widgets/search_field.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"

namespace kelvora {

namespace {

// The controls that act or edit; lists and scroll areas stay usable.
bool isAction(const QWidget *widget)
{
    // Checks by type only, so every subclass, such as each kind of button, counts as an action.
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QLineEdit *>(widget) ||
           qobject_cast<const QComboBox *>(widget) || qobject_cast<const QSlider *>(widget);
}

// The text of a form's field or of a search, not the editor inside another control.
bool isKitField(const QWidget *edit)
{
    // Climbs from the editor's parent and stops at the first BaseScreen, so a kit field outside
    // the nearest screen does not claim the editor.
    for (const QWidget *up = edit->parentWidget(); up; up = up->parentWidget()) {
        if (qobject_cast<const CustomTextField *>(up) || qobject_cast<const SearchField *>(up))
            return true;
        if (qobject_cast<const BaseScreen *>(up))
            return false;
    }
    return false;
}

// Keeps the column under the bar to the readable width, centred, as the screen resizes.
class ColumnKeeper final : public QObject {
public:
    // Owned by the screen; place() runs once here so the margins are right before any resize
    // arrives.
    ColumnKeeper(QWidget *screen, QVBoxLayout *column, QMargins insets)
        : QObject(screen), m_screen(screen), m_column(column), m_insets(insets)
    {
        screen->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_screen && event->type() == QEvent::Resize)
            place();
        return QObject::eventFilter(watched, event);
    }

private:
    void place()
    {
        // With insets of 16 on a 1000-wide screen, side is (1000 - 720) / 2 = 140 and each side
        // margin is 156; at 720 wide or less only the insets remain.
        const int side = readableColumnSide(m_screen->width());
        const QMargins margins = m_insets + QMargins(side, 0, side, 0);
        if (m_column->contentsMargins() != margins)
            m_column->setContentsMargins(margins);
    }

    QWidget *m_screen;
    QVBoxLayout *m_column;
    QMargins m_insets;
};

} // namespace

BaseScreen::BaseScreen(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    QPalette page = palette();
    page.setColor(QPalette::Window, Qt::white);
    setPalette(page);
}

void BaseScreen::setBusy(bool busy, const QList<QWidget *> &keepEnabled)
{
    // Repeating the current state does nothing, so m_disabled is never filled twice.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy) {
        m_fieldBeforeBusy = nullptr;
        for (CustomTextField *field : textFields()) {
            if (field->lineEdit() == QApplication::focusWidget())
                m_fieldBeforeBusy = field;
        }
        for (QWidget *widget : findChildren<QWidget *>()) {
            // Widgets disabled already are skipped and stay disabled when busy ends, since only
            // those in m_disabled are re-enabled.
            if (!widget->isEnabled() || !isAction(widget))
                continue;
            const bool kept = std::any_of(keepEnabled.begin(), keepEnabled.end(), [widget](QWidget *keep) {
                // Kept if it is a kept widget, lies inside one, or contains one, so a kept
                // control's parent stays enabled too.
                return keep == widget || keep->isAncestorOf(widget) || widget->isAncestorOf(keep);
            });
            if (kept)
                continue;
            widget->setEnabled(false);
            m_disabled.append(widget);
        }
    } else {
        for (const QPointer<QWidget> &widget : std::as_const(m_disabled)) {
            if (widget)
                widget->setEnabled(true);
        }
        m_disabled.clear();
        focusFieldAfterBusy();
    }
    emit busyChanged(busy);
}

QList<CustomTextField *> BaseScreen::textFields() const
{
    // In the order Tab visits them, which is the order they are shown in.
    const QList<CustomTextField *> all = findChildren<CustomTextField *>();
    QList<CustomTextField *> fields;
    // Stops back at the screen or once all fields are found; matching each editor against the
    // fields keeps only kit fields, in chain order.
    for (QWidget *widget = nextInFocusChain(); widget && widget != this && fields.size() < all.size();
         widget = widget->nextInFocusChain()) {
        for (CustomTextField *field : all) {
            if (field->lineEdit() == widget)
                fields.append(field);
        }
    }
    return fields;
}

void BaseScreen::focusFieldAfterBusy()
{
    // Only while this screen shows and the keyboard is not in another one.
    QWidget *focus = QApplication::focusWidget();
    // Hidden screens do nothing; no focus, or focus on the screen itself, counts as free.
    if (!isVisible() || (focus && focus != this && !isAncestorOf(focus)))
        return;
    const QList<CustomTextField *> fields = textFields();
    const auto usable = [](const CustomTextField *field) {
        return field && field->lineEdit()->isVisible() && field->lineEdit()->isEnabled();
    };
    CustomTextField *target = nullptr;
    for (CustomTextField *field : fields) {
        if (field->lineEdit() == focus)
            return;
        // First choice, in Tab order: the first usable field with error text.
        if (!target && usable(field) && field->errorText())
            target = field;
    }
    // Then the field left when busy began; its guarded pointer is null if the field was deleted,
    // which usable rejects.
    if (!target && usable(m_fieldBeforeBusy))
        target = m_fieldBeforeBusy;
    for (CustomTextField *field : fields) {
        if (!target && usable(field))
            target = field;
    }
    if (target)
        target->lineEdit()->setFocus(Qt::OtherFocusReason);
}

void BaseScreen::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The router gives a screen that shows the focus: typing goes to its first field.
    if (m_busy || (event->reason() != Qt::OtherFocusReason && event->reason() != Qt::ActiveWindowFocusReason))
        return;
    // Reached only for programmatic or window-activation focus; Tab or mouse focus onto the screen
    // leaves the keyboard where the user put it.
    takeStartingFocus();
}

void BaseScreen::takeStartingFocus()
{
    // Not over a control the user is on, nor from another screen, layer or window;
    // the screen itself or a page it hid or a plain box shows no focus.
    const QWidget *focus = QApplication::focusWidget();
    // A shown focused widget that takes Tab focus is a control the user is on.
    const bool onControl = focus && focus != this && focus->isVisible() && (focus->focusPolicy() & Qt::TabFocus);
    if (m_busy || !isVisible() || onControl || (focus && focus != this && !isAncestorOf(focus)))
        return;
    // A remembered e-mail leaves the keyboard for the password.
    focusFirstField(true);
    // A changed focus widget means a field took the keyboard.
    if (QApplication::focusWidget() != focus)
        return;
    // Without a field, Enter answers at once: a retry that took the place of
    // the content, else the default button.
    QList<QWidget *> starts;
    // Retry buttons come before the default button; each needs to be shown and enabled, and a null
    // one is skipped.
    for (RetryError *retry : findChildren<RetryError *>())
        starts.append(retry->retryButton());
    starts.append(m_defaultButton);
    for (QWidget *start : starts) {
        if (start && start->isVisible() && start->isEnabled()) {
            start->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void BaseScreen::focusFirstField(bool preferEmpty)
{
    QWidget *focus = QApplication::focusWidget();
    if (m_busy || !isVisible() || (focus && focus != this && !isAncestorOf(focus)))
        return;
    QList<QLineEdit *> inputs;
    for (QWidget *widget = nextInFocusChain(); widget && widget != this; widget = widget->nextInFocusChain()) {
        auto *edit = qobject_cast<QLineEdit *>(widget);
        if (!edit || !isAncestorOf(edit))
            continue;
        if (edit == focus)
            return;
        if (isKitField(edit) && edit->isVisible() && edit->isEnabled() && !edit->isReadOnly())
            inputs.append(edit);
    }
    if (inputs.isEmpty())
        return;
    const auto empty =
        std::find_if(inputs.cbegin(), inputs.cend(), [](const QLineEdit *e) { return e->text().isEmpty(); });
    // With preferEmpty, a filled e-mail field and an empty password field give the password;
    // otherwise, or with none empty, the first field is chosen.
    QLineEdit *target = preferEmpty && empty != inputs.cend() ? *empty : inputs.constFirst();
    target->setFocus(Qt::OtherFocusReason);
    // Typing replaces a value that is there already.
    target->selectAll();
}

QVBoxLayout *BaseScreen::frame(QWidget *appBar, QMargins insets, int spacing)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    appBar->setParent(this);
    outer->addWidget(appBar);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(insets);
    column->setSpacing(spacing);
    // A body that cannot grow stays under the bar instead of the spare
    // height being spread around the bar and the body.
    column->setAlignment(Qt::AlignTop);
    outer->addLayout(column, 1);
    // The keeper adds the readable-column sides to these insets.
    new ColumnKeeper(this, column, insets);
    return column;
}

bool BaseScreen::requestBack()
{
    if (m_busy)
        return false;
    if (m_onBack) {
        m_onBack();
        return true;
    }
    // Without a custom handler, back pops the router; no router or a refused pop gives false.
    AppRouter *router = AppRouter::of(this);
    return router && router->pop();
}

void BaseScreen::setDefaultButton(QAbstractButton *button)
{
    m_defaultButton = button;
}

QAbstractButton *BaseScreen::defaultButton() const
{
    // Only setDefaultButton writes this pointer, and only with a button, so the cast holds; it is
    // null once the button is gone.
    return static_cast<QAbstractButton *>(m_defaultButton.data());
}

void BaseScreen::leaveAskingAboutChanges()
{
    // Ignored while busy or while a confirmation is open, so dialogs do not stack.
    if (m_busy || m_askingToLeave)
        return;
    const auto *work = dynamic_cast<const UnsavedWork *>(this);
    if (work && work->hasUnsavedWork()) {
        runDetached(askToLeave(this));
        return;
    }
    if (AppRouter *router = AppRouter::of(this))
        router->pop();
}

QCoro::Task<> BaseScreen::askToLeave(QPointer<BaseScreen> self)
{
    self->m_askingToLeave = true;
    const bool leave = co_await ConfirmDialog::askToDropChanges(self);
    // The screen may be destroyed while the dialog is open; then nothing more is touched.
    if (!self)
        co_return;
    self->m_askingToLeave = false;
    AppRouter *router = AppRouter::of(self);
    // Pops only if the user chose to leave, the screen did not turn busy meanwhile, and it is
    // still current, so another screen is not popped.
    if (leave && !self->m_busy && router && router->currentScreen() == self.data())
        router->pop();
}

void BaseScreen::keyPressEvent(QKeyEvent *event)
{
    const bool back = event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back ||
                      (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier);
    if (back) {
        requestBack();
        event->accept();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QAbstractButton *button = defaultButton();
    // Enter falls through to QWidget when the default button is missing, hidden or disabled, or
    // the screen is busy.
    if (enter && button && !m_busy && button->isVisible() && button->isEnabled()) {
        button->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BaseScreen::mouseReleaseEvent(QMouseEvent *event)
{
    // Only the back button is handled here; other buttons reach QWidget.
    if (event->button() == Qt::BackButton) {
        requestBack();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace kelvora

/*
 * Puts a frameless QLineEdit into a FieldFrame with a search icon and a floating label. The edit
 * is kept in step with an optional TextController both ways. User edits are pushed to the
 * controller and emitted as changed, while controller changes set the edit's text only when it
 * differs. The frame's content flag follows the text, and Return emits editingComplete.
 */
#include "core/presentation/widgets/search_field.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "core/presentation/widgets/field_frame.h"
#include "core/presentation/widgets/text_controller.h"
#include "core/theme/text_styles.h"

namespace kelvora {

SearchField::SearchField(TextController *controller, const QString &label, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *frame = new FieldFrame(this);
    m_frame = frame;
    frame->setObjectName(QStringLiteral("frame"));
    // The field starts from the controller's text, or empty without one.
    m_edit = new QLineEdit(controller ? controller->text() : QString(), frame);
    m_edit->setObjectName(QStringLiteral("input"));
    m_edit->setFrame(false);
    m_edit->setFont(TextStyles::subheaderLight.font());
    m_edit->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; color: #000000; }"));
    frame->setEditor(m_edit);
    frame->setLeadingIcon(AppIcon::Search);
    frame->setLabel(label);
    frame->setHasContent(!m_edit->text().isEmpty());
    layout->addWidget(frame);
    // Focusing the field focuses the edit.
    setFocusProxy(m_edit);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // textChanged fires for set text too, so the label floats whatever set it.
    connect(m_edit, &QLineEdit::textChanged, frame,
            [frame](const QString &text) { frame->setHasContent(!text.isEmpty()); });
    // textEdited fires only for the user's edits, so text from the controller does not come back
    // as changed.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        // The QPointer reads null once the controller is gone, and edits then only emit.
        if (m_controller)
            m_controller->setText(text);
        emit changed(text);
    });
    connect(m_edit, &QLineEdit::returnPressed, this, &SearchField::editingComplete);
    if (controller) {
        connect(controller, &TextController::textChanged, m_edit, [this](const QString &text) {
            // Setting equal text is skipped, so the cursor is not moved by an echo of the user's
            // own edit.
            if (m_edit->text() != text)
                m_edit->setText(text);
        });
    }
}

void SearchField::setLabel(const QString &label)
{
    m_frame->setLabel(label);
}

} // namespace kelvora

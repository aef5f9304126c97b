/*
 * Puts two required text fields, name and address, each inside a captioned LabeledField, into a
 * column that the scroll area resizes to its own width. addField gives each field a required
 * validator whose message names that field's translated caption. The FormState is built last, on
 * the widget that holds both fields.
 */
#include "core/presentation/widgets/control_board_entry_form.h"

#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/labeled_text_field.h"

namespace kelvora {

namespace {
// The label key is translated twice: once for the caption and once as the "field" value inside the
// required message.
CustomTextField *addField(QVBoxLayout *column, const QString &name, const QString &labelKey)
{
    auto *field = new CustomTextField(name);
    field->setObjectName(name);
    field->setValidator(Validators::required(kelvora::tr(QStringLiteral("miscellaneous.validations.required"),
                                                         {{QStringLiteral("field"), kelvora::tr(labelKey)}})));
    column->addWidget(new LabeledField(kelvora::tr(labelKey), field));
    return field;
}
} // namespace

ControlBoardEntryForm::ControlBoardEntryForm(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("entryForm"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto *fields = new QWidget;
    auto *column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_name = addField(column, QStringLiteral("name"), QStringLiteral("models.control_board_entry.name"));
    m_address = addField(column, QStringLiteral("address"), QStringLiteral("models.control_board_entry.address"));
    // The stretch keeps both fields at the top when the area is taller than they need.
    column->addStretch(1);
    setWidget(fields);
    // Created only after both fields sit under fields, the widget it is given.
    m_form = new FormState(fields);
}

} // namespace kelvora

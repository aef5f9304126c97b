/*
 * Writes one raw value of the configuration block by index. The user picks byte or word, which
 * enables the index and value fields with that type's ranges. Typing an index fills the value
 * field with what the cubit reads at that index for the chosen type. Writing validates the form,
 * puts the value into the cubit's document through tryCodec, and after a confirmed save resets
 * both fields.
 */
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_advanced_mode_screen.h"

#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/custom_dropdown_field.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/form_field.h"
#include "core/presentation/widgets/labeled_text_field.h"
#include "core/presentation/widgets/validators.h"
#include "features/control_boards_configuration/bloc/advanced_mode_cubit.h"
#include "features/control_boards_configuration/presentation/codec_access.h"
#include "features/control_boards_configuration/presentation/widgets/scroll_column.h"
#include "features/control_boards_configuration/utils/board_configuration_document.h"

namespace kelvora {

namespace {
// Prefix of this screen's translation keys; text() appends the rest, so text("title") looks up the
// prefix followed by title.
const QString kScreen = QStringLiteral("features.control_boards_configuration.presentation.screens.advanced_mode.");

QString text(const QString &key)
{
    return kelvora::tr(kScreen + key);
}

struct Limits {
    int maxIndex;
    int maxValue;
};

Limits limitsOf(DataType type)
{
    // Byte allows index 0 to 127 and value 0 to 255; word allows index 0 to 63 and value 0 to
    // 65535. Any type other than byte gets the word limits.
    return type == DataType::byte ? Limits{127, 255} : Limits{63, 65535};
}

FieldValidator requiredAndInRange(const QString &label, int max)
{
    // The field must be filled and lie between 0 and max; the messages name the field and, for the
    // range, both bounds.
    return Validators::compose({Validators::required(kelvora::tr(QStringLiteral("miscellaneous.validations.required"),
                                                                 {{QStringLiteral("field"), label}})),
                                Validators::range(0, max,
                                                  kelvora::tr(QStringLiteral("miscellaneous.validations.invalid_range"),
                                                              {{QStringLiteral("field"), label},
                                                               {QStringLiteral("min"), QStringLiteral("0")},
                                                               {QStringLiteral("max"), QString::number(max)}}))});
}
} // namespace

ControlBoardsConfigurationAdvancedModeScreen::ControlBoardsConfigurationAdvancedModeScreen(
    std::shared_ptr<BoardConfigurationFlow> flow, AdvancedModeCubit *cubit, QWidget *parent)
    : BoardEditorScreen(std::move(flow),
                        new BaseHeading(text(QStringLiteral("title")), text(QStringLiteral("subtitle"))),
                        new ScrollColumn, parent),
      m_cubit(cubit)
{
    setObjectName(QStringLiteral("advancedModeScreen"));
    // Reparented to the screen, so Qt deletes the cubit together with it.
    m_cubit->setParent(this);
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    const QString typeLabel = text(QStringLiteral("form.data_type"));
    const QString dropdown = QStringLiteral("dropdown.data_type.");
    // The first entry has a null value, so choosing it leaves no type selected.
    m_dataType = new CustomDropdownField(QStringLiteral("data_type"),
                                         {{QVariant(), text(dropdown + QStringLiteral("select"))},
                                          {QStringLiteral("byte"), text(dropdown + QStringLiteral("byte"))},
                                          {QStringLiteral("word"), text(dropdown + QStringLiteral("word"))}});
    m_dataType->setObjectName(QStringLiteral("data_type"));
    m_dataType->setValidator(Validators::required(
        kelvora::tr(QStringLiteral("miscellaneous.validations.required"), {{QStringLiteral("field"), typeLabel}})));
    column->addWidget(new LabeledField(typeLabel, m_dataType));

    m_index = new CustomTextField(QStringLiteral("index"));
    m_index->setObjectName(QStringLiteral("index"));
    m_value = new CustomTextField(QStringLiteral("value"));
    m_value->setObjectName(QStringLiteral("value"));
    for (CustomTextField *field : {m_index, m_value}) {
        field->setKeyboardType(KeyboardType::number);
        // Disabled until a type is chosen, because the limits depend on the type.
        field->setEnabled(false);
        connect(field, &CustomTextField::changed, this, [this] { refreshWriteButton(); });
    }
    column->addWidget(new LabeledField(text(QStringLiteral("form.index")), m_index));
    column->addWidget(new LabeledField(text(QStringLiteral("form.value")), m_value));
    static_cast<ScrollColumn *>(content())->addContent(form);
    // Wraps the form widget once both fields are in it; canWrite and writeToCodec check validity
    // through it.
    m_form = new FormState(form);

    connect(m_dataType, &CustomDropdownField::changed, this, &ControlBoardsConfigurationAdvancedModeScreen::chooseType);
    connect(m_index, &CustomTextField::changed, this, &ControlBoardsConfigurationAdvancedModeScreen::indexEdited);
    refreshWriteButton();
}

void ControlBoardsConfigurationAdvancedModeScreen::chooseType(const QVariant &value)
{
    const QString chosen = value.toString();
    // Maps the dropdown value to a type; the null first entry gives an empty string and so no
    // type.
    m_type = chosen == QLatin1String("byte")   ? std::optional(DataType::byte)
             : chosen == QLatin1String("word") ? std::optional(DataType::word)
                                               : std::nullopt;
    // Both fields are reset on each choice, so an index typed under one type is not kept under the
    // other type's limits.
    m_index->reset();
    m_value->reset();
    m_index->setEnabled(m_type.has_value());
    m_value->setEnabled(m_type.has_value());
    if (m_type) {
        const Limits limits = limitsOf(*m_type);
        // Filters keep typing to digits within the type's bounds, and validators report an empty
        // or out-of-range field; for example, word allows an index up to 63.
        m_index->setInputFilters({InputFilters::digitsOnly(), InputFilters::numberInRange(0, limits.maxIndex)});
        m_value->setInputFilters({InputFilters::digitsOnly(), InputFilters::numberInRange(0, limits.maxValue)});
        m_index->setValidator(requiredAndInRange(text(QStringLiteral("form.index")), limits.maxIndex));
        m_value->setValidator(requiredAndInRange(text(QStringLiteral("form.value")), limits.maxValue));
    }
    refreshWriteButton();
}

void ControlBoardsConfigurationAdvancedModeScreen::indexEdited(const QString &typed)
{
    // An empty index or no chosen type reads nothing and leaves the value field as it is.
    if (typed.isEmpty() || !m_type)
        return;
    bool isNumber = false;
    const int index = typed.toInt(&isNumber);
    // Shows the value currently held at the typed index; for example, index 5 as byte shows that
    // byte. Text that does not parse reads index 0.
    m_value->setValue(QString::number(m_cubit->getParamValue(isNumber ? index : 0, *m_type)));
    refreshWriteButton();
}

bool ControlBoardsConfigurationAdvancedModeScreen::canWrite() const
{
    // Unlike the default, writing does not wait for a change: a chosen type and a valid form are
    // enough.
    return m_type.has_value() && m_form->isValid();
}

bool ControlBoardsConfigurationAdvancedModeScreen::writeToCodec()
{
    // A failed validation sends nothing.
    if (!m_form->validate())
        return false;
    // Validation has passed, so both fields hold digits within the type's range.
    const int index = m_index->text().toInt();
    const int value = m_value->text().toInt();
    // When the block refuses the index or value, tryCodec announces it and returns false, so no
    // save is requested.
    return tryCodec([&] { m_cubit->document().writeParameter(index, *m_type, value); });
}

void ControlBoardsConfigurationAdvancedModeScreen::acceptWritten()
{
    // After a confirmed save both fields are reset, while the chosen type stays for the next
    // value.
    m_index->reset();
    m_value->reset();
}

} // namespace kelvora

/*
 * Edits one numeric parameter of the configuration document through a text field and a slider kept
 * in step. The constructor reads the value once, announcing a failure, and uses it to seed both
 * the baseline m_initial and the edit m_current. typed and slid each update m_current and mirror
 * it into the other control. render rereads the document silently, but only while no edit is
 * pending. hasChanges and canWrite compare m_current with the baseline, writeToCodec writes
 * m_current, and acceptWritten moves the baseline to the written value.
 */
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_params_edit_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/custom_slider.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/form_field.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/validators.h"
#include "core/theme/text_styles.h"
#include "features/control_boards_configuration/presentation/codec_access.h"
#include "features/control_boards_configuration/presentation/widgets/scroll_column.h"
#include "features/control_boards_configuration/utils/board_configuration_document.h"

namespace kelvora {

namespace {
// Looks up a validation text under "miscellaneous.validations." with placeholder values;
// message("min", {{"value", "3"}}) translates "miscellaneous.validations.min" with value 3.
QString message(const char *key, const QHash<QString, QString> &args = {})
{
    return kelvora::tr(QStringLiteral("miscellaneous.validations.") + QLatin1String(key), args);
}
} // namespace

ControlBoardsConfigurationParamsEditScreen::ControlBoardsConfigurationParamsEditScreen(
    std::shared_ptr<BoardConfigurationFlow> flow, ControlBoardParameter param, QWidget *parent)
    : BoardEditorScreen(std::move(flow), new BaseHeading(kelvora::tr(param.text.short_), kelvora::tr(param.text.long_)),
                        new ScrollColumn, parent),
      m_param(std::move(param))
{
    setObjectName(QStringLiteral("paramsEditScreen"));
    // Only this first read announces a failure. An empty result leaves m_current empty and both
    // controls disabled below.
    m_initial = read(true);
    m_current = m_initial ? QString::number(*m_initial) : QString();

    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    // The field starts on m_current, so at first its text equals the read value and hasChanges is
    // false.
    m_field = new CustomTextField(QStringLiteral("param"), m_current);
    m_field->setObjectName(QStringLiteral("param"));
    m_field->setKeyboardType(KeyboardType::number);
    auto *unit = new QLabel(m_param.data.unit);
    unit->setObjectName(QStringLiteral("unit"));
    unit->setFont(TextStyles::bodyLight.font());
    kit::setTextColor(unit, kit::argb(0xFF91979D));
    m_field->setSuffix(unit);
    const QString name = kelvora::tr(m_param.text.short_);
    // The checks run in this order: empty text, then anything but an optional minus and digits
    // ("1.5" and "+3" fail), then the bounds. With min 0 and max 100, "-5" passes the pattern and
    // fails min.
    m_field->setValidator(Validators::compose({
        Validators::required(message("required", {{QStringLiteral("field"), name}})),
        Validators::match(QStringLiteral("^-?[0-9]+$"), message("numeric")),
        Validators::min(m_param.data.min,
                        message("min", {{QStringLiteral("value"), QString::number(m_param.data.min)}})),
        Validators::max(m_param.data.max,
                        message("max", {{QStringLiteral("value"), QString::number(m_param.data.max)}})),
    }));
    column->addWidget(m_field);
    // A value read outside the bounds puts the slider at the nearer end.
    m_slider = new CustomSlider(m_param.data.min, m_param.data.max, m_initial.value_or(m_param.data.min));
    m_slider->setObjectName(QStringLiteral("paramSlider"));
    column->addWidget(m_slider);
    // The base was given a ScrollColumn as content, which is why this cast holds.
    static_cast<ScrollColumn *>(content())->addContent(form);
    // FormState wraps the whole form; typed, slid and writeToCodec validate through it.
    m_form = new FormState(form);

    // An unreadable value leaves nothing to edit: the toast said why.
    m_field->setEnabled(m_initial.has_value());
    m_slider->setEnabled(m_initial.has_value());
    connect(m_field, &CustomTextField::changed, this, &ControlBoardsConfigurationParamsEditScreen::typed);
    connect(m_slider, &CustomSlider::changed, this, &ControlBoardsConfigurationParamsEditScreen::slid);
    // Called last so the button follows canWrite once every member exists.
    refreshWriteButton();
}

// tryCodec runs the document read; announce chooses whether a failure is reported. The constructor
// reads with announce true, render with false.
std::optional<int> ControlBoardsConfigurationParamsEditScreen::read(bool announce) const
{
    return tryCodec([this] { return document().readParameter(m_param.accessIndex, m_param.data.type); }, announce);
}

void ControlBoardsConfigurationParamsEditScreen::render()
{
    // The field may hold a text that is no value yet: that is an edit too.
    if (hasChanges() || m_field->text() != m_current)
        return;
    // Silent, since render can run many times for one unreadable value.
    m_initial = read(false);
    m_current = m_initial ? QString::number(*m_initial) : QString();
    m_field->setValue(m_current);
    // As in the constructor, an unreadable value puts the slider at the lower bound.
    m_slider->setValue(m_initial.value_or(m_param.data.min));
    m_field->setEnabled(m_initial.has_value());
    m_slider->setEnabled(m_initial.has_value());
    refreshWriteButton();
}

// On invalid text, m_current keeps the last valid value and the slider stays put. After "12" then
// "12a", m_current is still "12", and canWrite is false because the field is invalid.
void ControlBoardsConfigurationParamsEditScreen::typed(const QString &text)
{
    if (!m_form->validate()) {
        refreshWriteButton();
        return;
    }
    m_current = text;
    // The text has passed the pattern and bounds, so toInt gives the same number the field shows.
    m_slider->setValue(text.toInt());
    refreshWriteButton();
}

void ControlBoardsConfigurationParamsEditScreen::slid(int value)
{
    // Slider values lie within the bounds, so the value is taken without a check.
    m_current = QString::number(value);
    m_field->setValue(m_current);
    // Re-runs the checks on the text the slider just set, so the field's validity matches it.
    m_form->validate();
    refreshWriteButton();
}

bool ControlBoardsConfigurationParamsEditScreen::hasChanges() const
{
    // With no readable baseline there is never a change, so m_current.toInt() on an empty string
    // is never compared.
    return m_initial && m_current.toInt() != *m_initial;
}

bool ControlBoardsConfigurationParamsEditScreen::canWrite() const
{
    // The field shows what would be written: nothing while it holds no valid value.
    return hasChanges() && m_field->isValid();
}

bool ControlBoardsConfigurationParamsEditScreen::writeToCodec()
{
    // Writes nothing unless the form passes; m_current then holds the last valid value.
    if (!m_form->validate())
        return false;
    // The result of tryCodec is returned as the result of the write.
    return tryCodec([this] { document().writeParameter(m_param.accessIndex, m_param.data.type, m_current.toInt()); });
}

void ControlBoardsConfigurationParamsEditScreen::acceptWritten()
{
    // The written value becomes the baseline, so hasChanges turns false and render follows the
    // document again. Without a baseline nothing moves.
    if (m_initial)
        m_initial = m_current.toInt();
}

} // namespace kelvora

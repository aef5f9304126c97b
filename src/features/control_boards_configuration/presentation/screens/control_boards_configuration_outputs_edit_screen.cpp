/*
 * Edits one function's value inside an output word of the configuration document. The output's
 * nibbles are read at construction; m_initial and m_current take this function's nibble, and each
 * radio reflects m_current. choose changes only m_current, showChoice syncs the radios, and
 * writeToCodec writes the last read nibbles with this function's slot replaced. render rereads the
 * word: the other nibbles always follow the document, while this function's value follows it only
 * until the user changes it.
 */
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_outputs_edit_screen.h"

#include <QRadioButton>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/action_list.h"
#include "core/presentation/widgets/base_heading.h"
#include "features/control_boards_configuration/presentation/codec_access.h"
#include "features/control_boards_configuration/presentation/widgets/outputs_list.h"
#include "features/control_boards_configuration/presentation/widgets/scroll_column.h"
#include "features/control_boards_configuration/utils/board_configuration_document.h"

namespace kelvora {

namespace {
// QList::value returns a default-constructed function for an index out of range, so a bad index
// gives empty texts and no values instead of an out-of-range access.
ControlBoardOutputFunction functionOf(const ControlBoardOutput &output, int index)
{
    return output.functions.value(index);
}
} // namespace

ControlBoardsConfigurationOutputsEditScreen::ControlBoardsConfigurationOutputsEditScreen(
    std::shared_ptr<BoardConfigurationFlow> flow, ControlBoardOutput output, int outputFunctionIndex, QWidget *parent)
    : BoardEditorScreen(std::move(flow),
                        new BaseHeading(kelvora::tr(functionOf(output, outputFunctionIndex).text.short_),
                                        kelvora::tr(functionOf(output, outputFunctionIndex).text.long_)),
                        new ScrollColumn, parent),
      m_output(std::move(output)), m_function(outputFunctionIndex)
{
    setObjectName(QStringLiteral("outputsEditScreen"));
    // The true announces a failed read; later rereads in render stay quiet.
    m_nibbles = read(true);
    if (m_nibbles) {
        m_initial = m_nibbles->at(m_function);
        m_current = m_initial;
    }

    QList<ActionListItem> items;
    const ControlBoardOutputFunction function = functionOf(m_output, m_function);
    // When the nibble read matches none of the named values, a disabled row showing the raw value
    // goes first, above the named ones.
    if (m_nibbles && !OutputsList::namesValue(function, m_initial)) {
        ActionListItem unknown;
        unknown.title = OutputsList::valueText(function, m_initial);
        unknown.objectName = QStringLiteral("outputFunctionCardUnknown");
        unknown.enabled = false;
        // The list creates the radio when it builds the tile, so m_unknown stays null until then;
        // showChoice checks for that.
        unknown.trailing = [this](QWidget *tileParent) -> QWidget * {
            m_unknown = new QRadioButton(tileParent);
            m_unknown->setAutoExclusive(false);
            m_unknown->setEnabled(false);
            m_unknown->setChecked(!OutputsList::namesValue(functionOf(m_output, m_function), m_current));
            return m_unknown;
        };
        items.append(unknown);
    }
    for (const ControlBoardOutputFunctionValue &value : function.values) {
        ActionListItem item;
        item.title = kelvora::tr(value.text.short_);
        item.subtitle = kelvora::tr(value.text.long_);
        item.objectName = QStringLiteral("outputFunctionCard%1").arg(value.value);
        // Without a word read every named value still shows, but disabled.
        item.enabled = m_nibbles.has_value();
        // showChoice pairs m_radios with function.values by index, so each radio is appended as
        // its tile is built, in the values' order.
        item.trailing = [this, v = value.value](QWidget *tileParent) -> QWidget * {
            auto *radio = new QRadioButton(tileParent);
            // Auto-exclusion is off; showChoice checks and unchecks every radio itself.
            radio->setAutoExclusive(false);
            radio->setChecked(v == m_current);
            radio->setEnabled(m_nibbles.has_value());
            connect(radio, &QAbstractButton::clicked, this, [this, v] { choose(v); });
            m_radios.append(radio);
            return radio;
        };
        // Tapping the tile and clicking its radio both go to choose.
        item.onTap = [this, v = value.value] { choose(v); };
        item.choice = true;
        items.append(item);
    }
    auto *list = new ActionList(items);
    list->setObjectName(QStringLiteral("outputFunctionCards"));
    static_cast<ScrollColumn *>(content())->addContent(list);
    refreshWriteButton();
}

std::optional<QList<int>> ControlBoardsConfigurationOutputsEditScreen::read(bool announce) const
{
    std::optional<QList<int>> nibbles =
        tryCodec([this] { return document().readOutput(m_output.accessIndex); }, announce);
    // A function index outside the nibbles read also counts as no word, which keeps the at() and
    // subscript calls elsewhere in range.
    if (nibbles && (m_function < 0 || m_function >= nibbles->size()))
        nibbles.reset();
    return nibbles;
}

void ControlBoardsConfigurationOutputsEditScreen::render()
{
    // Opened on a word it could not read, the editor has nothing to show.
    if (!m_nibbles)
        return;
    const std::optional<QList<int>> nibbles = read(false);
    if (!nibbles)
        return;
    // hasChanges is taken before m_nibbles is replaced, comparing the choice with the old
    // baseline.
    const bool edited = hasChanges();
    // The other functions are written back as the document holds them now.
    m_nibbles = nibbles;
    if (!edited) {
        // Nothing edited: the baseline and the choice both take the document's new value.
        m_initial = nibbles->at(m_function);
        m_current = m_initial;
        showChoice();
    }
    refreshWriteButton();
}

void ControlBoardsConfigurationOutputsEditScreen::choose(int value)
{
    // Ignored when nothing was read or while the screen is busy.
    if (!m_nibbles || isBusy())
        return;
    m_current = value;
    m_lastChosen = value;
    showChoice();
    refreshWriteButton();
}

void ControlBoardsConfigurationOutputsEditScreen::showChoice()
{
    const QList<ControlBoardOutputFunctionValue> values = functionOf(m_output, m_function).values;
    // Bounded by both lists, since fewer radios than values may have been built.
    for (qsizetype i = 0; i < m_radios.size() && i < values.size(); ++i)
        m_radios.at(i)->setChecked(values.at(i).value == m_current);
    if (m_unknown)
        m_unknown->setChecked(!OutputsList::namesValue(functionOf(m_output, m_function), m_current));
}

bool ControlBoardsConfigurationOutputsEditScreen::writeToCodec()
{
    // Only this function's slot changes: nibbles [1, 0, 2, 3] with function 2 set to 5 write [1,
    // 0, 5, 3].
    QList<int> nibbles = *m_nibbles;
    nibbles[m_function] = m_current;
    return tryCodec([&] { document().writeOutput(m_output.accessIndex, nibbles); });
}

QWidget *ControlBoardsConfigurationOutputsEditScreen::lastChangedRow() const
{
    // No card before the first choice.
    if (!m_lastChosen)
        return nullptr;
    return findChild<QWidget *>(QStringLiteral("outputFunctionCard%1").arg(*m_lastChosen));
}

} // namespace kelvora

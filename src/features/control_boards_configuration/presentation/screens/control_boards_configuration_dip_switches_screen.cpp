/*
 * Edits the bits of one DIP switch group read from the configuration document at the group's
 * access index. The constructor reads the word once, and builds the list only if that read
 * succeeds; each toggle updates m_values and the write button. render, called by the base editor,
 * rereads the word without a toast and replaces both values and baseline only while nothing is
 * unsaved. writeToCodec sends the whole value list back to the same index.
 */
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_dip_switches_screen.h"

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_heading.h"
#include "features/control_boards_configuration/presentation/codec_access.h"
#include "features/control_boards_configuration/presentation/widgets/dip_switches_list.h"
#include "features/control_boards_configuration/presentation/widgets/scroll_column.h"
#include "features/control_boards_configuration/utils/board_configuration_document.h"

namespace kelvora {

ControlBoardsConfigurationDipSwitchesScreen::ControlBoardsConfigurationDipSwitchesScreen(
    ControlBoardDipSwitch dipSwitch, std::shared_ptr<BoardConfigurationFlow> flow, QWidget *parent)
    : BoardEditorScreen(std::move(flow),
                        new BaseHeading(kelvora::tr(QStringLiteral(
                            "features.control_boards_configuration.presentation.screens.dip_switches.title"))),
                        new ScrollColumn, parent),
      m_dipSwitch(std::move(dipSwitch))
{
    setObjectName(QStringLiteral("dipSwitchesScreen"));
    // tryCodec gives nothing when the document cannot supply the word, announcing the failure by
    // default.
    const std::optional<QList<int>> read =
        tryCodec([this] { return document().readDipSwitches(m_dipSwitch.accessIndex); });
    auto *scroll = static_cast<ScrollColumn *>(content());
    if (read) {
        m_values = *read;
        // m_initial is the baseline that hasChanges compares m_values against; equal lists mean
        // nothing to write.
        m_initial = *read;
        m_list = new DipSwitchesList(m_dipSwitch, m_values);
        connect(m_list, &DipSwitchesList::toggled, this, [this](int position, bool on) {
            // The position from the list indexes m_values directly; on stores 1 and off stores 0.
            m_values[position] = on ? 1 : 0;
            m_lastChanged = position;
            refreshWriteButton();
        });
        scroll->addContent(m_list);
    }
    // An unreadable word leaves nothing to edit: the toast said why.
    refreshWriteButton();
}

void ControlBoardsConfigurationDipSwitchesScreen::render()
{
    // Switches changed and not written stay as the user set them.
    if (!m_list || hasChanges())
        return;
    // The false keeps rereads quiet, so a missing word does not toast on every render.
    const std::optional<QList<int>> read =
        tryCodec([this] { return document().readDipSwitches(m_dipSwitch.accessIndex); }, false);
    if (!read)
        return;
    m_values = *read;
    m_initial = *read;
    m_list->setValues(m_values);
    refreshWriteButton();
}

// Finds the card by the name the list gives it, the position appended: toggling position 3 last
// gives "dipSwitchCard3". Before any toggle, or without a list, there is none.
QWidget *ControlBoardsConfigurationDipSwitchesScreen::lastChangedRow() const
{
    if (!m_list || m_lastChanged < 0)
        return nullptr;
    return m_list->findChild<QWidget *>(QStringLiteral("dipSwitchCard%1").arg(m_lastChanged));
}

bool ControlBoardsConfigurationDipSwitchesScreen::writeToCodec()
{
    // The full list goes back, including positions the user never touched.
    return tryCodec([this] { document().writeDipSwitches(m_dipSwitch.accessIndex, m_values); });
}

} // namespace kelvora

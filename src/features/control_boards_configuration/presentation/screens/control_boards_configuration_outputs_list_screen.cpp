/*
 * Lists the functions of one output as cards built from its word in the configuration document,
 * each card opening the editor for that function. items rereads the word without a toast every
 * time it runs and hands the nibbles, or none, to OutputsList::cards along with the tap handler.
 */
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_outputs_list_screen.h"

#include "core/extensions/string_extensions.h"
#include "core/routing/app_router.h"
#include "features/control_boards_configuration/presentation/codec_access.h"
#include "features/control_boards_configuration/presentation/control_boards_configuration_routes.h"
#include "features/control_boards_configuration/presentation/widgets/outputs_list.h"
#include "features/control_boards_configuration/utils/board_configuration_document.h"

namespace kelvora {

ControlBoardsConfigurationOutputsListScreen::ControlBoardsConfigurationOutputsListScreen(
    ControlBoardOutput output, std::shared_ptr<BoardConfigurationFlow> flow, QWidget *parent)
    : BoardCardListScreen(
          kelvora::tr(QStringLiteral("features.control_boards_configuration.presentation.screens.outputs.list.title")),
          std::move(flow), parent),
      m_output(std::move(output))
{
    setObjectName(QStringLiteral("outputsListScreen"));
}

QList<ActionListItem> ControlBoardsConfigurationOutputsListScreen::items() const
{
    // The cards say "N/A" for a word the block lacks: no toast on every return.
    const auto nibbles = tryCodec([this] { return document().readOutput(m_output.accessIndex); }, false);
    // The tap handler holds a QPointer, so a tap after the screen is destroyed pushes nothing;
    // without a router it pushes nothing either.
    const QPointer<const ControlBoardsConfigurationOutputsListScreen> self(this);
    return OutputsList::cards(m_output, nibbles, [self](int function) {
        AppRouter *router = self ? AppRouter::of(self) : nullptr;
        if (router)
            router->push(ControlBoardsConfigurationOutputsEditRoute(self->flow()->visit(), self->m_output, function));
    });
}

} // namespace kelvora

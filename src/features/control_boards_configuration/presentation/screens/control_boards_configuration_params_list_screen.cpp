/*
 * Lists the parameters of one group as cards, each with the value the configuration document holds
 * now, and opens the edit screen for a tapped card. items reads each value silently, so rebuilding
 * the list raises no toasts.
 */
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_params_list_screen.h"

#include "core/extensions/string_extensions.h"
#include "core/routing/app_router.h"
#include "features/control_boards_configuration/presentation/codec_access.h"
#include "features/control_boards_configuration/presentation/control_boards_configuration_routes.h"
#include "features/control_boards_configuration/utils/board_configuration_document.h"

namespace kelvora {

ControlBoardsConfigurationParamsListScreen::ControlBoardsConfigurationParamsListScreen(
    QList<ControlBoardParameter> params, std::shared_ptr<BoardConfigurationFlow> flow, QWidget *parent)
    : BoardCardListScreen(
          kelvora::tr(QStringLiteral("features.control_boards_configuration.presentation.screens.params.list.title")),
          std::move(flow), parent),
      m_params(std::move(params))
{
    setObjectName(QStringLiteral("paramsListScreen"));
}

QList<ActionListItem> ControlBoardsConfigurationParamsListScreen::items() const
{
    // The tap handler can outlive the screen; the QPointer turns null then and the tap does
    // nothing.
    const QPointer<const ControlBoardsConfigurationParamsListScreen> self(this);
    QList<ActionListItem> items;
    for (qsizetype i = 0; i < m_params.size(); ++i) {
        const ControlBoardParameter &param = m_params.at(i);
        // The card says "N/A" for a value the block lacks: no toast on every return.
        const std::optional<int> value =
            tryCodec([&] { return document().readParameter(param.accessIndex, param.data.type); }, false);
        ActionListItem item;
        item.title = kelvora::tr(param.text.short_);
        // A value of 25 with unit "s" reads "25 s".
        item.subtitle = value ? QString::number(*value) + u' ' + param.data.unit : QStringLiteral("N/A");
        // Cards are named by position: paramCard0, paramCard1 and so on.
        item.objectName = QStringLiteral("paramCard%1").arg(i);
        item.onTap = [self, param] {
            AppRouter *router = self ? AppRouter::of(self) : nullptr;
            if (router)
                router->push(ControlBoardsConfigurationParamsEditRoute(self->flow()->visit(), param));
        };
        items.append(item);
    }
    return items;
}

} // namespace kelvora

#include "features/memory_configuration/presentation/screens/memory_configuration_operation_choice_screen.h"

#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/routing/app_router.h"
#include "features/memory_configuration/memory_configuration_flow.h"
#include "features/memory_configuration/presentation/memory_configuration_routes.h"
#include "features/memory_configuration/presentation/widgets/operation_choice_card.h"

namespace kelvora {

namespace {
QString text(const char *key)
{
    return kelvora::tr(QStringLiteral("features.memory_configuration.presentation.screens.operation_choice.") +
                       QLatin1String(key));
}
} // namespace

MemoryConfigurationOperationChoiceScreen::MemoryConfigurationOperationChoiceScreen(
    std::shared_ptr<MemoryConfigurationFlow> flow, QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(true), new BaseHeading(text("title"), text("subtitle")), new QWidget,
                          nullptr, true, parent),
      m_flow(std::move(flow))
{
    setObjectName(QStringLiteral("memoryConfigurationOperationChoiceScreen"));
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    if (m_flow->orchestrator()->state().connectionType != ConnectionType::internet) {
        m_create = new OperationChoiceCard(
            text("button.create"), AppIcon::Add, [this] { create(); }, body());
        m_create->setObjectName(QStringLiteral("createCard"));
        column->addWidget(m_create);
    }
    m_edit = new OperationChoiceCard(
        text("button.edit"), AppIcon::Edit, [this] { edit(); }, body());
    m_edit->setObjectName(QStringLiteral("editCard"));
    column->addWidget(m_edit);
    column->addStretch(1);
}

void MemoryConfigurationOperationChoiceScreen::create()
{
    m_flow->restart();
    if (AppRouter *router = AppRouter::of(this))
        router->push(MemoryConfigurationInfoRoute(m_flow->visit()));
}

void MemoryConfigurationOperationChoiceScreen::edit()
{
    m_flow->restart();
    if (AppRouter *router = AppRouter::of(this))
        router->push(MemoryConfigurationListRoute(m_flow->visit()));
}

} // namespace kelvora

#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "app/routing/screen_binding.h"
#include "core/routing/navigation_failure.h"

namespace kelvora {

// The flows whose screens are open, latest last, held weakly: a flow ends
// with its last screen, not with the bindings. A flow's first screen adds it;
// a later screen joins the open flow its route names.
template <class Flow> class OpenFlows final {
public:
    void add(const std::shared_ptr<Flow> &flow)
    {
        std::erase_if(m_flows, [](const std::weak_ptr<Flow> &open) { return open.expired(); });
        m_flows.push_back(flow);
    }

    template <class Fits> std::shared_ptr<Flow> latest(Fits fits) const
    {
        for (auto open = m_flows.rbegin(); open != m_flows.rend(); ++open) {
            if (std::shared_ptr<Flow> flow = open->lock(); flow && fits(*flow))
                return flow;
        }
        return nullptr;
    }

private:
    std::vector<std::weak_ptr<Flow>> m_flows;
};

// A later screen of a flow: built on the flow `find` gives for its route.
// Without one the router's error page says the flow has closed and leads back.
template <class Args, class Find, class Build>
void bindFlowScreen(AppRouter::ScreenBindings &screens, const QString &routeName, Find find, Build build)
{
    bindScreenWithArgs<Args>(
        screens, routeName,
        [routeName, find = std::move(find), build = std::move(build)](const Args &args) -> QWidget * {
            auto flow = find(args);
            if (!flow)
                throw FlowClosedFailure(QStringLiteral("No open flow for %1").arg(routeName));
            return build(args, std::move(flow));
        });
}

} // namespace kelvora

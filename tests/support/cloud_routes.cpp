#include "support/cloud_double.h"

namespace kelvora::test {

// The service's endpoints. Add one with its method, its path (segments in
// braces are parameters) and a handler over m_state.
void CloudDouble::addStandardRoutes()
{
    addRoute("GET", "/translations/{tag}", [this](const CloudRequest &request) {
        const auto table = m_state.translations.constFind(request.params.value("tag"));
        if (table == m_state.translations.cend())
            return CloudResponse::error(404, QStringLiteral("No translations for this language"));
        return CloudResponse::json(*table);
    });

    addRoute("GET", "/i18n/locales", [this](const CloudRequest &) { return CloudResponse::json(m_state.locales); });
}

} // namespace kelvora::test

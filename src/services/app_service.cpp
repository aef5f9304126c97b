#include "services/app_service.h"

#include <QLoggingCategory>

namespace kelvora {

namespace {
Q_LOGGING_CATEGORY(lcAppService, "kelvora.app_service", QtFatalMsg)
}

void AppService::setDebugMode(bool debugMode)
{
    qCInfo(lcAppService) << "Setting debug mode:" << debugMode;
    m_debugMode = debugMode;
}

} // namespace kelvora

#include "core/platform/app_links.h"

namespace kelvora {

AppLinks &AppLinks::instance()
{
    static AppLinks links;
    return links;
}

} // namespace kelvora

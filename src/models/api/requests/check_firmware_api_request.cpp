/*
 * Writes the firmware paths as a JSON array under paths, in list order; an empty list gives an
 * empty array.
 */
#include "models/api/requests/check_firmware_api_request.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace kelvora {

QJsonObject CheckFirmwareApiRequest::toJson() const
{
    QJsonObject json;
    json.insert("paths"_L1, QJsonArray::fromStringList(paths));
    return json;
}

} // namespace kelvora

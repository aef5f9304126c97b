#pragma once

#include <optional>

#include <QString>

namespace kelvora::FirmwareFolder {

// The folder "firmware" of the application's data folder; throws
// std::runtime_error when the platform names none.
QString path();

// Where a path of the firmware tree lies inside `folder`, or none when the path
// is empty, absolute or climbs out of the folder: paths come from the cloud.
std::optional<QString> placeInside(const QString &folder, const QString &relativePath);

} // namespace kelvora::FirmwareFolder

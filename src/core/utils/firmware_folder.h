#pragma once

#include <optional>

#include <QString>

namespace kelvora::FirmwareFolder {

// The folder "firmware" of the documents directory; throws std::runtime_error
// when the platform has no documents directory.
QString path();

// Where a path of the firmware tree lies inside `folder`, or none when the path
// is empty, absolute or climbs out of the folder: paths come from the cloud.
std::optional<QString> placeInside(const QString &folder, const QString &relativePath);

} // namespace kelvora::FirmwareFolder

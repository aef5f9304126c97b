#pragma once

#include <QJsonObject>
#include <QString>

namespace kelvora {

// Body of a board entry update; id is the document id.
struct UpdateControlBoardEntryApiRequest {
    QString id;
    QString name;
    QString address;
    bool isDeleted = false;

    QJsonObject toJson() const;
    bool operator==(const UpdateControlBoardEntryApiRequest &) const = default;
};

} // namespace kelvora

#pragma once

#include <optional>

#include <QJsonObject>
#include <QString>

namespace kelvora {

// Body of a board entry upload; controlBoardModel is the model's external code.
struct CreateControlBoardEntryApiRequest {
    QString name;
    QString address;
    QString controlBoardModel;
    std::optional<QString> gatewayId;
    QString configuration;
    QString firmwareVersion;

    QJsonObject toJson() const;
    bool operator==(const CreateControlBoardEntryApiRequest &) const = default;
};

} // namespace kelvora

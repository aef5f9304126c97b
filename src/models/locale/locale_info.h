#pragma once

#include <QJsonObject>
#include <QLocale>
#include <QString>

namespace kelvora {

// One language the application offers.
struct LocaleInfo {
    QString code;
    QString name;
    bool isDefault = false;

    bool operator==(const LocaleInfo &) const = default;

    // Missing "code" or "name" read as empty, a missing "isDefault" as false;
    // a member of another JSON type is a JsonRecordError.
    static LocaleInfo fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QLocale toLocale() const { return QLocale(code); }
};

} // namespace kelvora

/*
 * Provides shared JSON fixtures for the model tests: string constants for leaf records, and inline
 * functions that splice them into larger records by byte concatenation. Nested records are
 * inserted as text, so each piece must be a complete JSON object and the surrounding literal must
 * stop right after the key and colon. The tests turn these bytes into objects with jsonObject and
 * compare the parsed entities with values copied from here.
 */
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

// Valid records as the cloud service sends them, every key present, date-times
// in their canonical form so that writing them back gives the same JSON.
namespace kelvora::test {

// Invalid JSON gives an empty object, so a broken splice surfaces as missing-key errors in the DTO
// readers.
inline QJsonObject jsonObject(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Differs from kUserJson in its role, technician here, and in lacking username, active and
// hasCloud; entries embed this record and memories embed the other.
inline const char *const kUserRelationJson = R"({"id": 3, "documentId": "u3", "firstname": "Ada", "lastname": "Rossi",
    "email": "ada@example.com", "role": "technician", "createdAt": "2024-05-01T08:00:00.000Z",
    "updatedAt": "2024-05-02T09:30:00.250Z"})";

inline const char *const kUserJson = R"({"id": 3, "documentId": "u3", "username": "ada", "active": true,
    "firstname": "Ada", "lastname": "Rossi", "email": "ada@example.com", "createdAt": "2024-05-01T08:00:00.000Z",
    "updatedAt": "2024-05-02T09:30:00.250Z", "role": "administrator", "hasCloud": true})";

inline const char *const kModelRelationJson =
    R"({"id": 9, "documentId": "m9", "externalCode": "12.3", "name": "Gate 2"})";

// id is numeric, while gatewayId carries the string that the GatewaySimple entity exposes as its
// id.
inline const char *const kGatewayJson = R"({"id": 5, "documentId": "g5", "gatewayId": "GW-0005",
    "controlBoardModel": {"id": 9, "documentId": "m9", "externalCode": "12.3", "name": "Gate 2"},
    "createdAt": "2024-05-01T08:00:00.000Z", "updatedAt": "2024-05-01T08:00:00.000Z"})";

// Besides enginesNumber, this record feeds the settings reader nested parameter arrays, an empty
// long text, a negative min and a dip switch bit with visible set to false.
inline const char *const kSettingsJson = R"({
    "enginesNumber": 2,
    "parameters": [
        [{"text": {"long": "params.pause.long", "short": "params.pause"},
          "dataType": {"type": "byte", "unit": "s", "min": 0, "max": 255}, "accessIndex": 2},
         {"text": {"long": "", "short": "params.force"},
          "dataType": {"type": "word", "unit": "%", "min": 10, "max": 1000}, "accessIndex": 0}],
        [{"text": {"long": "params.m2", "short": "M2"},
          "dataType": {"type": "byte", "unit": "", "min": -5, "max": 5}, "accessIndex": 1}]
    ],
    "dipSwitches": [{"accessIndex": 1, "mainDipSwitchNumber": 1, "bits": [
        {"dipSwitch": 1, "text": {"long": "dip.1.long", "short": "dip.1"}, "visible": true},
        {"dipSwitch": 2, "text": {"long": "", "short": ""}, "visible": false}]}],
    "outputs": [{"accessIndex": 1, "functions": [
        {"text": {"long": "", "short": "out.1"}, "values": [
            {"text": {"long": "", "short": "off"}, "value": 0},
            {"text": {"long": "", "short": "lamp"}, "value": 5}]}]}],
    "models": ["Slide 400", "Slide 800"],
    "diagnostics": {
        "inputs": {"accessIndex": 3, "translations": [{"long": "", "short": "in.stop"}, {"long": "", "short": "in.photo"}],
                   "types": [0, 1]},
        "dipSwitches": {"accessIndex": 4, "dipSwitchesNumber": 8},
        "trimmers": {"accessIndex": 10, "trimmersNumber": 2,
                     "translations": [{"long": "", "short": "trim.force"}, {"long": "", "short": "trim.speed"}]}
    }
})";

// The settings object is appended right after the settings key, and the final brace closes the
// model object.
inline QByteArray modelJson()
{
    return QByteArray(R"({"id": 9, "documentId": "m9", "externalCode": "12.3", "name": "Gate 2", "settings": )") +
           kSettingsJson + "}";
}

// configuration is a JSON string whose content is itself JSON; the backslash-escaped quotes inside
// the raw literal reach the JSON parser as escapes, so the entity sees plain quotes.
inline QByteArray entryJson()
{
    return QByteArray(R"({"id": 21, "documentId": "e21", "name": "Villa gate", "address": "Via Roma 1",
        "createdAt": "2024-05-01T08:00:00.000Z", "updatedAt": "2024-06-01T08:00:00.000Z", "isDeleted": false, "user": )") +
           kUserRelationJson + R"(, "controlBoardModel": )" + kModelRelationJson + R"(, "gateway": )" + kGatewayJson +
           R"(, "configuration": "{\"parameters\":[\"0a\",\"ff\"],\"parametersM2\":null}", "firmwareVersion": "3.1"})";
}

// The simple entry has an empty address, isDeleted set to true, and no gateway, configuration or
// firmware version.
inline QByteArray entrySimpleJson()
{
    return QByteArray(R"({"id": 21, "documentId": "e21", "name": "Villa gate", "address": "",
        "createdAt": "2024-05-01T08:00:00.000Z", "updatedAt": "2024-06-01T08:00:00.000Z", "isDeleted": true, "user": )") +
           kUserRelationJson + R"(, "controlBoardModel": )" + kModelRelationJson + "}";
}

inline const char *const kModelSimpleJson = R"({"id": 9, "documentId": "m9", "externalCode": "12.3", "name": "Gate 2",
    "createdAt": "2024-05-01T08:00:00.000Z", "updatedAt": "2024-05-01T08:00:00.000Z"})";

inline const char *const kMemoryTypeJson = R"({"id": 1, "documentId": "t1", "size": 30, "type": "M30",
    "createdAt": "2024-05-01T08:00:00.000Z", "updatedAt": "2024-05-01T08:00:00.000Z"})";

inline const char *const kButtonJson = R"({"id": 70, "documentId": "b70", "order": 1, "channel": 2,
    "createdAt": "2024-05-01T08:00:00.000Z", "updatedAt": "2024-05-01T08:00:00.000Z"})";

// The remote holds exactly one button, so tests can index remoteButtons at 0.
inline QByteArray remoteJson()
{
    return QByteArray(R"({"id": 40, "documentId": "r40", "name": "Blue", "code": "1193046", "counter": "513",
        "type": "physical", "remoteButtons": [)") +
           kButtonJson + R"(], "createdAt": "2024-05-01T08:00:00.000Z", "updatedAt": "2024-05-01T08:00:00.000Z"})";
}

// remoteJson() is a function and is called inside the concatenation; isBlocked is true here.
inline QByteArray memoryJson()
{
    return QByteArray(R"({"id": 11, "documentId": "mem11", "name": "Garage", "address": "Via Po 2", "memoryType": )") +
           kMemoryTypeJson + R"(, "user": )" + kUserJson + R"(, "remotes": [)" + remoteJson() +
           R"(], "createdAt": "2024-05-01T08:00:00.000Z", "updatedAt": "2024-05-01T08:00:00.000Z", "isDeleted": false,
        "isBlocked": true})";
}

// Unlike memoryJson, address is null and isBlocked is false, and there is no user or remotes key.
inline QByteArray memorySimpleJson()
{
    return QByteArray(R"({"id": 11, "documentId": "mem11", "name": "Garage", "address": null, "isBlocked": false,
        "memoryType": )") +
           kMemoryTypeJson + R"(, "createdAt": "2024-05-01T08:00:00.000Z", "updatedAt": "2024-05-01T08:00:00.000Z"})";
}

// The last segment of the path has an extension, which FileSystemEntry::name drops for files.
inline const char *const kFileJson = R"({"id": 2, "path": "boards/a/fw_1.2.hex", "type": "file"})";

} // namespace kelvora::test

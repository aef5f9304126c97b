// Feeds arbitrary bytes to the JSON record readers: a record is either read or
// refused with JsonRecordError; what is read writes back to the same record.

#include <cstdint>
#include <cstdlib>
#include <exception>

#include <QJsonDocument>

#include "core/utils/json_parser_utils.h"
#include "features/control_boards_configuration/utils/hex_configuration_codec.h"
#include "models/api/dto/control_board_entry_api_dto.h"
#include "models/api/dto/control_board_entry_simple_api_dto.h"
#include "models/api/dto/control_board_model_api_dto.h"
#include "models/api/dto/control_board_model_simple_api_dto.h"
#include "models/api/dto/file_system_entry_api_dto.h"
#include "models/api/dto/gateway_simple_api_dto.h"
#include "models/api/dto/memory_api_dto.h"
#include "models/api/dto/memory_simple_api_dto.h"
#include "models/api/json_record_error.h"
#include "models/entities/control_board_entry.h"
#include "models/entities/control_board_entry_simple.h"
#include "models/entities/control_board_model.h"
#include "models/entities/file_system_entry.h"
#include "models/entities/gateway_simple.h"
#include "models/entities/memory.h"
#include "models/entities/memory_simple.h"
#include "models/responses/find_all_response.h"

using namespace kelvora;

namespace {

// Encodes the record to compact JSON text and parses that text again, so the round trip passes
// through bytes and not only through a QJsonObject.
template <class Record> Record readBack(const Record &record)
{
    const QByteArray encoded = QJsonDocument(record.toJson()).toJson(QJsonDocument::Compact);
    return Record::fromJson(QJsonDocument::fromJson(encoded).object());
}

// Reads the object as Record; on success the written form must read back equal
// and the entity must build.
template <class Record, class Entity> void tryRecord(const QJsonObject &json)
{
    try {
        const Record record = Record::fromJson(json);
        // A record that was read must read back equal, and building its entity may only fail with
        // JsonRecordError.
        if (!(readBack(record) == record))
            std::abort();
        (void)Entity::fromDTO(record);
    } catch (const JsonRecordError &) {
    }
}

// Reads a page of Item records; only its pagination is round-tripped.
template <class Item> void tryPage(const QJsonObject &json)
{
    try {
        const auto page = FindAllResponse<Item>::fromJson(json);
        if (!(Pagination::fromJson(page.pagination.toJson()) == page.pagination))
            std::abort();
    } catch (const JsonRecordError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // Invalid UTF-8 becomes replacement characters here, so the text readers still get a string.
    const QString text = QString::fromUtf8(bytes);

    try {
        // A date-time that parses must format and parse back to the same instant.
        const QDateTime instant = JsonParserUtils::fromJsonDateTime(text);
        if (JsonParserUtils::fromJsonDateTime(JsonParserUtils::toJsonDateTime(instant)) != instant)
            std::abort();
    } catch (const std::invalid_argument &) {
    }

    try {
        // The whole input as saved-configuration text; an accepted one must reread equal and must
        // load into a codec whose banks can then be read.
        const SavedConfiguration saved = SavedConfiguration::fromJson(text);
        if (!(SavedConfiguration::fromJson(saved.toJson()) == saved))
            std::abort();
        HexConfigurationCodec codec;
        codec.initialize(saved);
        (void)codec.parameters();
        (void)codec.parametersM2();
    } catch (const JsonRecordError &) {
    }

    // Only input that parses as a JSON object goes on to the record readers.
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return 0;
    const QJsonObject json = document.object();
    // The same object is offered to every record type; each refusal is caught separately, so one
    // type refusing does not skip the others.
    tryRecord<ControlBoardModelApiDTO, ControlBoardModel>(json);
    tryRecord<ControlBoardModelSettingsApiDTO, ControlBoardModelSettings>(json);
    tryRecord<ControlBoardEntryApiDTO, ControlBoardEntry>(json);
    tryRecord<ControlBoardEntrySimpleApiDTO, ControlBoardEntrySimple>(json);
    tryRecord<GatewaySimpleApiDTO, GatewaySimple>(json);
    tryRecord<MemoryApiDTO, Memory>(json);
    tryRecord<MemorySimpleApiDTO, MemorySimple>(json);
    tryRecord<RemoteApiDTO, Remote>(json);
    tryRecord<FileSystemEntryApiDTO, FileSystemEntry>(json);
    tryPage<ControlBoardEntrySimpleApiDTO>(json);
    tryPage<ControlBoardModelApiDTO>(json);
    tryPage<MemoryApiDTO>(json);
    return 0;
}

/*
 * Declares a file-tree entry record holding an optional id, a path and a FileSystemEntryType.
 * fromJson and toJson handle the wire form, and the FileSystemEntryDTO overrides return the stored
 * members.
 */
#pragma once

#include <optional>

#include <QJsonObject>
#include <QString>

#include "core/enums/file_system_type.h"
#include "models/abstract/dto/file_system_entry_dto.h"

namespace kelvora {

// An entry of the firmware file tree.
class FileSystemEntryApiDTO final : public FileSystemEntryDTO {
public:
    struct Fields {
        std::optional<qint64> id;
        QString path;
        // Only a default-constructed entry keeps file as its type; fromJson always assigns one.
        FileSystemEntryType type = FileSystemEntryType::file;

        bool operator==(const Fields &) const = default;
    };

    FileSystemEntryApiDTO() = default;
    explicit FileSystemEntryApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault.
    static FileSystemEntryApiDTO fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    const Fields &fields() const { return m_fields; }
    bool operator==(const FileSystemEntryApiDTO &other) const { return m_fields == other.m_fields; }

    // Passes the optional through unchanged, so callers must check whether an id is present before
    // using it.
    std::optional<qint64> id() const override { return m_fields.id; }
    QString path() const override { return m_fields.path; }
    FileSystemEntryType type() const override { return m_fields.type; }

private:
    Fields m_fields;
};

} // namespace kelvora

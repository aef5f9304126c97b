/*
 * Defines the value types for the settings tree of a board model. The root holds parameter groups,
 * DIP switch banks, outputs, model names and optional diagnostics, and each of these nests smaller
 * records down to ParamsTextApiDTO labels. Each type keeps its data in a public Fields struct
 * inside one private m_fields, is built from Fields or by fromJson, writes its keys back with
 * toJson, and compares by defaulted member-wise equality. The overrides present the abstract DTO
 * interfaces: nested parts come back as references into m_fields or as pointer lists made by
 * dtoList and dtoGroups, and diagnostics comes back as a pointer that may be null.
 */
#pragma once

#include <optional>

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/enums/data_type.h"
#include "models/abstract/dto/control_board_model_settings_dto.h"
#include "models/abstract/dto/dto_list.h"

namespace kelvora {

// A label; an absent or null form reads as the empty text.
class ParamsTextApiDTO final : public ParamsTextDTO {
public:
    // Stored under the JSON keys long and short, without the trailing underscores.
    struct Fields {
        QString long_;
        QString short_;

        bool operator==(const Fields &) const = default;
    };

    ParamsTextApiDTO() = default;
    // explicit stops a Fields value from turning silently into a label where a ParamsTextApiDTO is
    // expected; every type in this file declares its Fields constructor the same way.
    explicit ParamsTextApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault.
    static ParamsTextApiDTO fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    const Fields &fields() const { return m_fields; }
    // Compares both texts exactly, case and whitespace included, since it relies on QString
    // equality through the defaulted Fields comparison.
    bool operator==(const ParamsTextApiDTO &other) const { return m_fields == other.m_fields; }

    QString long_() const override { return m_fields.long_; }
    QString short_() const override { return m_fields.short_; }

private:
    Fields m_fields;
};

// Width, unit and bounds of a parameter.
class ControlBoardParameterDataApiDTO final : public ControlBoardParameterDataDTO {
public:
    // type defaults to DataType::word and min and max default to 0, so a default-constructed value
    // describes a word with the range 0 to 0; fromJson replaces all four.
    struct Fields {
        DataType type = DataType::word;
        QString unit;
        int min = 0;
        int max = 0;

        bool operator==(const Fields &) const = default;
    };

    ControlBoardParameterDataApiDTO() = default;
    explicit ControlBoardParameterDataApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault.
    static ControlBoardParameterDataApiDTO fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    const Fields &fields() const { return m_fields; }
    bool operator==(const ControlBoardParameterDataApiDTO &other) const { return m_fields == other.m_fields; }

    DataType type() const override { return m_fields.type; }
    QString unit() const override { return m_fields.unit; }
    int min() const override { return m_fields.min; }
    int max() const override { return m_fields.max; }

private:
    Fields m_fields;
};

// One parameter of a configuration bank.
class ControlBoardParameterApiDTO final : public ControlBoardParameterDTO {
public:
    // Holds its label and data description by value, so copying a parameter copies both, and
    // equality compares them along with accessIndex.
    struct Fields {
        ParamsTextApiDTO text;
        ControlBoardParameterDataApiDTO dataType;
        int accessIndex = 0;

        bool operator==(const Fields &) const = default;
    };

    ControlBoardParameterApiDTO() = default;
    explicit ControlBoardParameterApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault.
    static ControlBoardParameterApiDTO fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    const Fields &fields() const { return m_fields; }
    bool operator==(const ControlBoardParameterApiDTO &other) const { return m_fields == other.m_fields; }

    // Both getters return references into m_fields. They stay valid only while this parameter
    // lives and is not reassigned, so copy the value out to keep it longer.
    const ParamsTextDTO &text() const override { return m_fields.text; }
    const ControlBoardParameterDataDTO &dataType() const override { return m_fields.dataType; }
    int accessIndex() const override { return m_fields.accessIndex; }

private:
    Fields m_fields;
};

// One bit of a DIP switch bank; dipSwitch is read and written but not used.
class ControlBoardDipSwitchBitApiDTO final : public ControlBoardDipSwitchBitDTO {
public:
    // visible defaults to false, so a bit built without fromJson reports visible() as false until
    // its Fields say otherwise.
    struct Fields {
        int dipSwitch = 0;
        ParamsTextApiDTO text;
        bool visible = false;

        bool operator==(const Fields &) const = default;
    };

    ControlBoardDipSwitchBitApiDTO() = default;
    explicit ControlBoardDipSwitchBitApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault.
    static ControlBoardDipSwitchBitApiDTO fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    const Fields &fields() const { return m_fields; }
    bool operator==(const ControlBoardDipSwitchBitApiDTO &other) const { return m_fields == other.m_fields; }

    const ParamsTextDTO &text() const override { return m_fields.text; }
    bool visible() const override { return m_fields.visible; }

private:
    Fields m_fields;
};

// A configurable DIP switch bank.
class ControlBoardDipSwitchApiDTO final : public ControlBoardDipSwitchDTO {
public:
    // bits is an ordered QList, and equality compares it position by position, so two banks with
    // the same bits in a different order are unequal.
    struct Fields {
        int accessIndex = 0;
        int mainDipSwitchNumber = 0;
        QList<ControlBoardDipSwitchBitApiDTO> bits;

        bool operator==(const Fields &) const = default;
    };

    ControlBoardDipSwitchApiDTO() = default;
    explicit ControlBoardDipSwitchApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault.
    static ControlBoardDipSwitchApiDTO fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    const Fields &fields() const { return m_fields; }
    bool operator==(const ControlBoardDipSwitchApiDTO &other) const { return m_fields == other.m_fields; }

    int accessIndex() const override { return m_fields.accessIndex; }
    int mainDipSwitchNumber() const override { return m_fields.mainDipSwitchNumber; }
    // Builds a new list of base pointers through dtoList on every call, so a caller that walks the
    // list several times can keep one result instead of calling again.
    QList<const ControlBoardDipSwitchBitDTO *> bits() const override
    {
        return dtoList<ControlBoardDipSwitchBitDTO>(m_fields.bits);
    }

private:
    Fields m_fields;
};

// One choice of an output function.
class ControlBoardOutputFunctionValueApiDTO final : public ControlBoardOutputFunctionValueDTO {
public:
    struct Fields {
        ParamsTextApiDTO text;
        int value = 0;

        bool operator==(const Fields &) const = default;
    };

    ControlBoardOutputFunctionValueApiDTO() = default;
    explicit ControlBoardOutputFunctionValueApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault.
    static ControlBoardOutputFunctionValueApiDTO fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    const Fields &fields() const { return m_fields; }
    bool operator==(const ControlBoardOutputFunctionValueApiDTO &other) const { return m_fields == other.m_fields; }

    const ParamsTextDTO &text() const override { return m_fields.text; }
    int value() const override { return m_fields.value; }

private:
    Fields m_fields;
};

// One nibble of an output.
class ControlBoardOutputFunctionApiDTO final : public ControlBoardOutputFunctionDTO {
public:
    // values lists this function's choices in order; as with the other lists here, equality
    // depends on that order.
    struct Fields {
        ParamsTextApiDTO text;
        QList<ControlBoardOutputFunctionValueApiDTO> values;

        bool operator==(const Fields &) const = default;
    };

    ControlBoardOutputFunctionApiDTO() = default;
    explicit ControlBoardOutputFunctionApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault.
    static ControlBoardOutputFunctionApiDTO fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    const Fields &fields() const { return m_fields; }
    bool operator==(const ControlBoardOutputFunctionApiDTO &other) const { return m_fields == other.m_fields; }

    const ParamsTextDTO &text() const override { return m_fields.text; }
    // Works the same way as bits(): each call builds a fresh pointer list over values.
    QList<const ControlBoardOutputFunctionValueDTO *> values() const override
    {
        return dtoList<ControlBoardOutputFunctionValueDTO>(m_fields.values);
    }

private:
    Fields m_fields;
};

// A configurable output.
class ControlBoardOutputApiDTO final : public ControlBoardOutputDTO {
public:
    // functions is ordered like the other lists, and accessIndex is taken from JSON as given.
    struct Fields {
        int accessIndex = 0;
        QList<ControlBoardOutputFunctionApiDTO> functions;

        bool operator==(const Fields &) const = default;
    };

    ControlBoardOutputApiDTO() = default;
    explicit ControlBoardOutputApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault.
    static ControlBoardOutputApiDTO fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    const Fields &fields() const { return m_fields; }
    bool operator==(const ControlBoardOutputApiDTO &other) const { return m_fields == other.m_fields; }

    int accessIndex() const override { return m_fields.accessIndex; }
    QList<const ControlBoardOutputFunctionDTO *> functions() const override
    {
        return dtoList<ControlBoardOutputFunctionDTO>(m_fields.functions);
    }

private:
    Fields m_fields;
};

// Input states in the board-information block.
class ControlBoardInputApiDTO final : public ControlBoardInputDTO {
public:
    // translations and types are independent lists and nothing here ties their lengths together,
    // so a form with three translations and two types is kept as it is.
    struct Fields {
        int accessIndex = 0;
        QList<ParamsTextApiDTO> translations;
        QList<int> types;

        bool operator==(const Fields &) const = default;
    };

    ControlBoardInputApiDTO() = default;
    explicit ControlBoardInputApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault.
    static ControlBoardInputApiDTO fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    const Fields &fields() const { return m_fields; }
    bool operator==(const ControlBoardInputApiDTO &other) const { return m_fields == other.m_fields; }

    int accessIndex() const override { return m_fields.accessIndex; }
    QList<const ParamsTextDTO *> translations() const override { return dtoList<ParamsTextDTO>(m_fields.translations); }
    // Returns the list by value; QList is implicitly shared, so the elements are not copied until
    // one side changes.
    QList<int> types() const override { return m_fields.types; }

private:
    Fields m_fields;
};

// Physical DIP switches in the board-information block.
class ControlBoardPhysicalDipSwitchApiDTO final : public ControlBoardPhysicalDipSwitchDTO {
public:
    // dipSwitchesNumber and accessIndex are taken from JSON unchanged; no range or sign is checked
    // here.
    struct Fields {
        int accessIndex = 0;
        int dipSwitchesNumber = 0;

        bool operator==(const Fields &) const = default;
    };

    ControlBoardPhysicalDipSwitchApiDTO() = default;
    explicit ControlBoardPhysicalDipSwitchApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault.
    static ControlBoardPhysicalDipSwitchApiDTO fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    const Fields &fields() const { return m_fields; }
    bool operator==(const ControlBoardPhysicalDipSwitchApiDTO &other) const { return m_fields == other.m_fields; }

    int accessIndex() const override { return m_fields.accessIndex; }
    int dipSwitchesNumber() const override { return m_fields.dipSwitchesNumber; }

private:
    Fields m_fields;
};

// Trimmer values in the board-information block.
class ControlBoardTrimmerApiDTO final : public ControlBoardModelTrimmerDTO {
public:
    // trimmersNumber is not compared with translations.size(), so the two may disagree.
    struct Fields {
        int accessIndex = 0;
        int trimmersNumber = 0;
        QList<ParamsTextApiDTO> translations;

        bool operator==(const Fields &) const = default;
    };

    ControlBoardTrimmerApiDTO() = default;
    explicit ControlBoardTrimmerApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault.
    static ControlBoardTrimmerApiDTO fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    const Fields &fields() const { return m_fields; }
    bool operator==(const ControlBoardTrimmerApiDTO &other) const { return m_fields == other.m_fields; }

    int accessIndex() const override { return m_fields.accessIndex; }
    int trimmersNumber() const override { return m_fields.trimmersNumber; }
    QList<const ParamsTextDTO *> translations() const override { return dtoList<ParamsTextDTO>(m_fields.translations); }

private:
    Fields m_fields;
};

// Diagnostics layout; all three parts are required when present.
class ControlBoardDiagnosticsApiDTO final : public ControlBoardDiagnosticsDTO {
public:
    // All three parts are held by value with their default contents, so a default-constructed
    // diagnostics object has every part set, only empty.
    struct Fields {
        ControlBoardInputApiDTO inputs;
        ControlBoardPhysicalDipSwitchApiDTO dipSwitches;
        ControlBoardTrimmerApiDTO trimmers;

        bool operator==(const Fields &) const = default;
    };

    ControlBoardDiagnosticsApiDTO() = default;
    explicit ControlBoardDiagnosticsApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault.
    static ControlBoardDiagnosticsApiDTO fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    const Fields &fields() const { return m_fields; }
    bool operator==(const ControlBoardDiagnosticsApiDTO &other) const { return m_fields == other.m_fields; }

    // These are references into m_fields, like the other nested getters, and are never null,
    // unlike diagnostics() on the settings.
    const ControlBoardInputDTO &inputs() const override { return m_fields.inputs; }
    const ControlBoardPhysicalDipSwitchDTO &dipSwitches() const override { return m_fields.dipSwitches; }
    const ControlBoardModelTrimmerDTO &trimmers() const override { return m_fields.trimmers; }

private:
    Fields m_fields;
};

// The "settings" object of a board model, on the wire and stored as compact JSON text in its row.
class ControlBoardModelSettingsApiDTO final : public ControlBoardModelSettingsDTO {
public:
    // parameters holds one inner list per parameter group, and all lists compare in order.
    // diagnostics is the only optional part; equality treats an empty optional as unequal to any
    // present diagnostics.
    struct Fields {
        int enginesNumber = 0;
        QList<QList<ControlBoardParameterApiDTO>> parameters;
        QList<ControlBoardDipSwitchApiDTO> dipSwitches;
        QList<ControlBoardOutputApiDTO> outputs;
        QStringList models;
        std::optional<ControlBoardDiagnosticsApiDTO> diagnostics;

        bool operator==(const Fields &) const = default;
    };

    ControlBoardModelSettingsApiDTO() = default;
    explicit ControlBoardModelSettingsApiDTO(Fields fields) : m_fields(std::move(fields)) {}

    // Throws JsonRecordError naming the record and the key at fault.
    static ControlBoardModelSettingsApiDTO fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    const Fields &fields() const { return m_fields; }
    // Comparison walks the whole tree: groups, banks, bits, outputs, functions, values, models and
    // diagnostics must all match.
    bool operator==(const ControlBoardModelSettingsApiDTO &other) const { return m_fields == other.m_fields; }

    int enginesNumber() const override { return m_fields.enginesNumber; }
    // dtoGroups turns each inner list into a list of base pointers, and the whole nested result is
    // built again on every call.
    QList<QList<const ControlBoardParameterDTO *>> parameters() const override
    {
        return dtoGroups<ControlBoardParameterDTO>(m_fields.parameters);
    }
    QList<const ControlBoardDipSwitchDTO *> dipSwitches() const override
    {
        return dtoList<ControlBoardDipSwitchDTO>(m_fields.dipSwitches);
    }
    QList<const ControlBoardOutputDTO *> outputs() const override
    {
        return dtoList<ControlBoardOutputDTO>(m_fields.outputs);
    }
    // Returns a QStringList by value, which stays implicitly shared with m_fields until one side
    // changes.
    QStringList models() const override { return m_fields.models; }
    // Returns the address of the value inside the optional, or nullptr when it is empty, as it is
    // for a default-constructed settings object. Check for nullptr, and do not keep the pointer
    // past this object's lifetime or a reassignment.
    const ControlBoardDiagnosticsDTO *diagnostics() const override
    {
        return m_fields.diagnostics ? &*m_fields.diagnostics : nullptr;
    }

private:
    Fields m_fields;
};

} // namespace kelvora

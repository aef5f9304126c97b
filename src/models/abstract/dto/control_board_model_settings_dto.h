#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "core/enums/data_type.h"

namespace kelvora {

// A label: a translation key or a literal text, in two forms (long_ and short_ because long and short are keywords).
class ParamsTextDTO {
public:
    virtual ~ParamsTextDTO() = default;

    virtual QString long_() const = 0;
    virtual QString short_() const = 0;

protected:
    ParamsTextDTO() = default;
    ParamsTextDTO(const ParamsTextDTO &) = default;
    ParamsTextDTO &operator=(const ParamsTextDTO &) = default;
};

// Width, unit and bounds of a board parameter.
class ControlBoardParameterDataDTO {
public:
    virtual ~ControlBoardParameterDataDTO() = default;

    virtual DataType type() const = 0;
    virtual QString unit() const = 0;
    virtual int min() const = 0;
    virtual int max() const = 0;

protected:
    ControlBoardParameterDataDTO() = default;
    ControlBoardParameterDataDTO(const ControlBoardParameterDataDTO &) = default;
    ControlBoardParameterDataDTO &operator=(const ControlBoardParameterDataDTO &) = default;
};

// One parameter of a configuration bank.
class ControlBoardParameterDTO {
public:
    virtual ~ControlBoardParameterDTO() = default;

    virtual const ParamsTextDTO &text() const = 0;
    virtual const ControlBoardParameterDataDTO &dataType() const = 0;
    virtual int accessIndex() const = 0;

protected:
    ControlBoardParameterDTO() = default;
    ControlBoardParameterDTO(const ControlBoardParameterDTO &) = default;
    ControlBoardParameterDTO &operator=(const ControlBoardParameterDTO &) = default;
};

// One bit of a configurable DIP switch bank.
class ControlBoardDipSwitchBitDTO {
public:
    virtual ~ControlBoardDipSwitchBitDTO() = default;

    virtual const ParamsTextDTO &text() const = 0;
    virtual bool visible() const = 0;

protected:
    ControlBoardDipSwitchBitDTO() = default;
    ControlBoardDipSwitchBitDTO(const ControlBoardDipSwitchBitDTO &) = default;
    ControlBoardDipSwitchBitDTO &operator=(const ControlBoardDipSwitchBitDTO &) = default;
};

// A configurable DIP switch bank: one word of the configuration block.
class ControlBoardDipSwitchDTO {
public:
    virtual ~ControlBoardDipSwitchDTO() = default;

    virtual int accessIndex() const = 0;
    virtual int mainDipSwitchNumber() const = 0;
    virtual QList<const ControlBoardDipSwitchBitDTO *> bits() const = 0;

protected:
    ControlBoardDipSwitchDTO() = default;
    ControlBoardDipSwitchDTO(const ControlBoardDipSwitchDTO &) = default;
    ControlBoardDipSwitchDTO &operator=(const ControlBoardDipSwitchDTO &) = default;
};

// One choice of an output function.
class ControlBoardOutputFunctionValueDTO {
public:
    virtual ~ControlBoardOutputFunctionValueDTO() = default;

    virtual const ParamsTextDTO &text() const = 0;
    virtual int value() const = 0;

protected:
    ControlBoardOutputFunctionValueDTO() = default;
    ControlBoardOutputFunctionValueDTO(const ControlBoardOutputFunctionValueDTO &) = default;
    ControlBoardOutputFunctionValueDTO &operator=(const ControlBoardOutputFunctionValueDTO &) = default;
};

// One nibble of a configurable output.
class ControlBoardOutputFunctionDTO {
public:
    virtual ~ControlBoardOutputFunctionDTO() = default;

    virtual const ParamsTextDTO &text() const = 0;
    virtual QList<const ControlBoardOutputFunctionValueDTO *> values() const = 0;

protected:
    ControlBoardOutputFunctionDTO() = default;
    ControlBoardOutputFunctionDTO(const ControlBoardOutputFunctionDTO &) = default;
    ControlBoardOutputFunctionDTO &operator=(const ControlBoardOutputFunctionDTO &) = default;
};

// A configurable output: one word of four nibbles.
class ControlBoardOutputDTO {
public:
    virtual ~ControlBoardOutputDTO() = default;

    virtual int accessIndex() const = 0;
    virtual QList<const ControlBoardOutputFunctionDTO *> functions() const = 0;

protected:
    ControlBoardOutputDTO() = default;
    ControlBoardOutputDTO(const ControlBoardOutputDTO &) = default;
    ControlBoardOutputDTO &operator=(const ControlBoardOutputDTO &) = default;
};

// Where the input states sit in the board-information block.
class ControlBoardInputDTO {
public:
    virtual ~ControlBoardInputDTO() = default;

    virtual int accessIndex() const = 0;
    virtual QList<const ParamsTextDTO *> translations() const = 0;
    virtual QList<int> types() const = 0;

protected:
    ControlBoardInputDTO() = default;
    ControlBoardInputDTO(const ControlBoardInputDTO &) = default;
    ControlBoardInputDTO &operator=(const ControlBoardInputDTO &) = default;
};

// Where the physical DIP switches sit in the board-information block.
class ControlBoardPhysicalDipSwitchDTO {
public:
    virtual ~ControlBoardPhysicalDipSwitchDTO() = default;

    virtual int accessIndex() const = 0;
    virtual int dipSwitchesNumber() const = 0;

protected:
    ControlBoardPhysicalDipSwitchDTO() = default;
    ControlBoardPhysicalDipSwitchDTO(const ControlBoardPhysicalDipSwitchDTO &) = default;
    ControlBoardPhysicalDipSwitchDTO &operator=(const ControlBoardPhysicalDipSwitchDTO &) = default;
};

// Where the trimmer values sit in the board-information block.
class ControlBoardModelTrimmerDTO {
public:
    virtual ~ControlBoardModelTrimmerDTO() = default;

    virtual int accessIndex() const = 0;
    virtual int trimmersNumber() const = 0;
    virtual QList<const ParamsTextDTO *> translations() const = 0;

protected:
    ControlBoardModelTrimmerDTO() = default;
    ControlBoardModelTrimmerDTO(const ControlBoardModelTrimmerDTO &) = default;
    ControlBoardModelTrimmerDTO &operator=(const ControlBoardModelTrimmerDTO &) = default;
};

// Layout of the live values in the board-information block.
class ControlBoardDiagnosticsDTO {
public:
    virtual ~ControlBoardDiagnosticsDTO() = default;

    virtual const ControlBoardInputDTO &inputs() const = 0;
    virtual const ControlBoardPhysicalDipSwitchDTO &dipSwitches() const = 0;
    virtual const ControlBoardModelTrimmerDTO &trimmers() const = 0;

protected:
    ControlBoardDiagnosticsDTO() = default;
    ControlBoardDiagnosticsDTO(const ControlBoardDiagnosticsDTO &) = default;
    ControlBoardDiagnosticsDTO &operator=(const ControlBoardDiagnosticsDTO &) = default;
};

// How a board model lays out its configuration and diagnostics blocks; diagnostics() is null when the model has none.
class ControlBoardModelSettingsDTO {
public:
    virtual ~ControlBoardModelSettingsDTO() = default;

    virtual int enginesNumber() const = 0;
    virtual QList<QList<const ControlBoardParameterDTO *>> parameters() const = 0;
    virtual QList<const ControlBoardDipSwitchDTO *> dipSwitches() const = 0;
    virtual QList<const ControlBoardOutputDTO *> outputs() const = 0;
    virtual QStringList models() const = 0;
    virtual const ControlBoardDiagnosticsDTO *diagnostics() const = 0;

protected:
    ControlBoardModelSettingsDTO() = default;
    ControlBoardModelSettingsDTO(const ControlBoardModelSettingsDTO &) = default;
    ControlBoardModelSettingsDTO &operator=(const ControlBoardModelSettingsDTO &) = default;
};

} // namespace kelvora

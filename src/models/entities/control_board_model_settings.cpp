/*
 * Converts the settings DTO tree of a board model into value entities, with one fromDTO per level.
 * ControlBoardModelSettings::fromDTO is the entry point and descends into parameters, DIP
 * switches, outputs and optional diagnostics. Each list level goes through entitiesFromDTOs, which
 * maps DTO pointers to entities in the same order. Every text pair, wherever it sits, goes through
 * ParamsText::fromDTO.
 */
#include "models/entities/control_board_model_settings.h"

#include "models/abstract/dto/control_board_model_settings_dto.h"
#include "models/entities/entity_list.h"

namespace kelvora {

ParamsText ParamsText::fromDTO(const ParamsTextDTO &dto)
{
    return {dto.long_(), dto.short_()};
}

ControlBoardParameterData ControlBoardParameterData::fromDTO(const ControlBoardParameterDataDTO &dto)
{
    return {dto.type(), dto.unit(), dto.min(), dto.max()};
}

ControlBoardParameter ControlBoardParameter::fromDTO(const ControlBoardParameterDTO &dto)
{
    // The DTO's dataType() fills the data field; text goes through ParamsText.
    return {ParamsText::fromDTO(dto.text()), ControlBoardParameterData::fromDTO(dto.dataType()), dto.accessIndex()};
}

ControlBoardDipSwitchBit ControlBoardDipSwitchBit::fromDTO(const ControlBoardDipSwitchBitDTO &dto)
{
    return {ParamsText::fromDTO(dto.text()), dto.visible()};
}

ControlBoardDipSwitch ControlBoardDipSwitch::fromDTO(const ControlBoardDipSwitchDTO &dto)
{
    // The bits keep the order the DTO lists them in.
    return {dto.accessIndex(), dto.mainDipSwitchNumber(), entitiesFromDTOs<ControlBoardDipSwitchBit>(dto.bits())};
}

ControlBoardOutputFunctionValue ControlBoardOutputFunctionValue::fromDTO(const ControlBoardOutputFunctionValueDTO &dto)
{
    return {ParamsText::fromDTO(dto.text()), dto.value()};
}

ControlBoardOutputFunction ControlBoardOutputFunction::fromDTO(const ControlBoardOutputFunctionDTO &dto)
{
    return {ParamsText::fromDTO(dto.text()), entitiesFromDTOs<ControlBoardOutputFunctionValue>(dto.values())};
}

ControlBoardOutput ControlBoardOutput::fromDTO(const ControlBoardOutputDTO &dto)
{
    return {dto.accessIndex(), entitiesFromDTOs<ControlBoardOutputFunction>(dto.functions())};
}

ControlBoardInput ControlBoardInput::fromDTO(const ControlBoardInputDTO &dto)
{
    // Translations are converted one by one, while the integer types are copied unchanged.
    return {dto.accessIndex(), entitiesFromDTOs<ParamsText>(dto.translations()), dto.types()};
}

ControlBoardPhysicalDipSwitch ControlBoardPhysicalDipSwitch::fromDTO(const ControlBoardPhysicalDipSwitchDTO &dto)
{
    return {dto.accessIndex(), dto.dipSwitchesNumber()};
}

ControlBoardTrimmer ControlBoardTrimmer::fromDTO(const ControlBoardModelTrimmerDTO &dto)
{
    return {dto.accessIndex(), dto.trimmersNumber(), entitiesFromDTOs<ParamsText>(dto.translations())};
}

ControlBoardDiagnostics ControlBoardDiagnostics::fromDTO(const ControlBoardDiagnosticsDTO &dto)
{
    return {ControlBoardInput::fromDTO(dto.inputs()), ControlBoardPhysicalDipSwitch::fromDTO(dto.dipSwitches()),
            ControlBoardTrimmer::fromDTO(dto.trimmers())};
}

ControlBoardModelSettings ControlBoardModelSettings::fromDTO(const ControlBoardModelSettingsDTO &dto)
{
    ControlBoardModelSettings settings;
    settings.enginesNumber = dto.enginesNumber();
    // Each DTO group becomes its own inner list, so grouping and order survive: groups of 3 and 2
    // parameters give inner lists of sizes 3 and 2, and an empty group gives an empty inner list.
    for (const QList<const ControlBoardParameterDTO *> &group : dto.parameters())
        settings.parameters.append(entitiesFromDTOs<ControlBoardParameter>(group));
    settings.dipSwitches = entitiesFromDTOs<ControlBoardDipSwitch>(dto.dipSwitches());
    settings.outputs = entitiesFromDTOs<ControlBoardOutput>(dto.outputs());
    settings.models = dto.models();
    // A null diagnostics pointer leaves diagnostics as nullopt rather than a default-built value.
    if (const ControlBoardDiagnosticsDTO *diagnostics = dto.diagnostics())
        settings.diagnostics = ControlBoardDiagnostics::fromDTO(*diagnostics);
    return settings;
}

} // namespace kelvora

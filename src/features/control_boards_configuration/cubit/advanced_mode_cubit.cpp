/*
 * Lets the advanced mode read single values from a codec it shares.
 */
#include "features/control_boards_configuration/cubit/advanced_mode_cubit.h"

#include "core/utils/hex_utils.h"
#include "features/control_boards_configuration/utils/hex_configuration_codec.h"

namespace kelvora {

AdvancedModeCubit::AdvancedModeCubit(std::shared_ptr<HexConfigurationCodec> codec, QObject *parent)
    : Cubit<AdvancedModeState>(AdvancedModeState{}, parent), m_codec(std::move(codec))
{
}

int AdvancedModeCubit::getParamValue(int index, DataType dataType) const
{
    // Only HexBlockError becomes 0, so a failed read looks the same as a stored zero, while any
    // other exception still reaches the caller.
    try {
        return m_codec->readParameter(index, dataType);
    } catch (const HexBlockError &) {
        return 0;
    }
}

} // namespace kelvora

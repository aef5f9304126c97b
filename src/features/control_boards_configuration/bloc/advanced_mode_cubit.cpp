/*
 * Answers parameter reads by index and data type from the shared board document.
 */
#include "features/control_boards_configuration/bloc/advanced_mode_cubit.h"

#include "core/utils/hex_utils.h"
#include "features/control_boards_configuration/utils/board_configuration_document.h"

namespace kelvora {

AdvancedModeCubit::AdvancedModeCubit(std::shared_ptr<BoardConfigurationDocument> document, QObject *parent)
    : Cubit<AdvancedModeState>(AdvancedModeState{}, parent), m_document(std::move(document))
{
}

int AdvancedModeCubit::getParamValue(int index, DataType dataType) const
{
    // Only HexBlockError becomes 0; any other exception from the document passes through.
    try {
        return m_document->readParameter(index, dataType);
    } catch (const HexBlockError &) {
        return 0;
    }
}

} // namespace kelvora

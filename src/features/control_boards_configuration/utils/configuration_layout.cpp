/*
 * Computes from a model's settings how many bytes each parameter bank must hold, and checks a pair
 * of banks against those sizes. Parameter groups after the first count against the second bank
 * only when the model has at least two engines and two groups. DIP switches and outputs always
 * count against the first bank as words.
 */
#include "features/control_boards_configuration/utils/configuration_layout.h"

#include <algorithm>

#include "features/control_boards_configuration/exceptions/failures/board_write_failures.h"
#include "models/entities/control_board_model_settings.h"

namespace kelvora {

namespace {

// One past the last byte of a value: words take bytes 2i and 2i+1.
qsizetype endOf(int accessIndex, DataType type)
{
    // Example: a word at index 3 covers bytes 6 and 7, giving 8; a byte at index 3 gives 4.
    return type == DataType::word ? 2 * qsizetype(accessIndex) + 2 : qsizetype(accessIndex) + 1;
}

void requireBank(const char *which, qsizetype size, qsizetype needed)
{
    // An empty bank fails even when the model needs no bytes from it.
    if (size == 0 || size < needed)
        throw IncompleteConfigurationFailure(QStringLiteral("The %1 bank has %2 bytes, the model uses %3")
                                                 .arg(QLatin1String(which))
                                                 .arg(size)
                                                 .arg(needed));
}

} // namespace

ConfigurationLayout ConfigurationLayout::of(const ControlBoardModelSettings &settings)
{
    ConfigurationLayout layout;
    const bool twoBanks = settings.enginesNumber >= 2 && settings.parameters.size() >= 2;
    for (qsizetype group = 0; group < settings.parameters.size(); ++group) {
        // The reference chooses which bank size this group's parameters raise.
        qsizetype &size = twoBanks && group >= 1 ? layout.secondBankSize : layout.firstBankSize;
        for (const ControlBoardParameter &parameter : settings.parameters.at(group))
            size = std::max(size, endOf(parameter.accessIndex, parameter.data.type));
    }
    // DIP switches and outputs are words, whatever the parameter groups use.
    for (const ControlBoardDipSwitch &dip : settings.dipSwitches)
        layout.firstBankSize = std::max(layout.firstBankSize, endOf(dip.accessIndex, DataType::word));
    for (const ControlBoardOutput &output : settings.outputs)
        layout.firstBankSize = std::max(layout.firstBankSize, endOf(output.accessIndex, DataType::word));
    return layout;
}

void ConfigurationLayout::requireComplete(const QStringList &first, const std::optional<QStringList> &second) const
{
    requireBank("first", first.size(), firstBankSize);
    if (second)
        requireBank("second", second->size(), secondBankSize);
}

} // namespace kelvora

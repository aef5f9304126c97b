#pragma once

#include <QString>

namespace kelvora {

class HexConfigurationCodec;

// Hands a saved entry's configuration to the codec of the board in use, after
// checking it: at least one bank and no empty one, every entry two
// hexadecimal digits, each bank as long as the bank the board holds.
// Anything else throws InvalidSavedConfigurationFailure
// and leaves the codec as it was, so a damaged entry never reaches a board. A
// bank the entry does not hold stays as the codec has it.
void loadSavedConfiguration(HexConfigurationCodec &codec, const QString &configuration);

} // namespace kelvora

/*
 * Decodes a board-information block. The text count is checked first, HexUtils::parseBlock turns
 * the texts into byte values, and fixed byte positions fill the identity, flag lists and state.
 * With a model's diagnostics layout, positions taken from that layout also read input and
 * DIP-switch bits and trimmer bytes, each checked by requireRange so that a bad index throws
 * HexRangeError.
 */
#include "models/bluetooth/control_board_info.h"

#include "core/utils/hex_utils.h"

namespace kelvora {

namespace {
constexpr qsizetype kMinimumSize = 24;

// Bit n set becomes enumerator n, lowest bit first: for 0x05, bits 0 and 2 give the first and
// third values.
template <class E> QList<E> flags(int byte)
{
    QList<E> values;
    for (int bit = 0; bit < 8; ++bit) {
        if (byte & (1 << bit))
            values.append(static_cast<E>(bit));
    }
    return values;
}

void requireRange(const QList<int> &bytes, qint64 first, qint64 count, const char *what)
{
    // first + count may equal the size: 4 trimmers at index 20 of a 24-byte block pass, at index
    // 21 they throw.
    if (first < 0 || count < 0 || first + count > bytes.size()) {
        throw HexRangeError(std::string(what) + " at byte " + std::to_string(first) + " (" + std::to_string(count) +
                            " bytes) lies outside a block of " + std::to_string(bytes.size()) + " bytes");
    }
}

// Bits 0..7 of byte 2w, then bits 0..7 of byte 2w+1.
QList<int> wordBits(const QList<int> &bytes, int wordIndex, const char *what)
{
    // Widened before doubling so a large index cannot overflow int. Word 3 reads bytes 6 and 7,
    // and bit 8 of the result is bit 0 of byte 7.
    const qint64 first = 2 * qint64(wordIndex);
    requireRange(bytes, first, 2, what);
    const int word = bytes.at(first) | (bytes.at(first + 1) << 8);
    QList<int> bits;
    bits.reserve(16);
    for (int bit = 0; bit < 16; ++bit)
        bits.append((word >> bit) & 1);
    return bits;
}

QString version(int major, int minor)
{
    return QString::number(major) + QLatin1Char('.') + QString::number(minor);
}
} // namespace

ControlBoardInfo ControlBoardInfo::fromHex(const QStringList &hex,
                                           const std::optional<ControlBoardDiagnostics> &diagnostics)
{
    // The count is checked on the texts before parsing, so the fixed reads up to byte 23 below
    // stay in range.
    if (hex.size() < kMinimumSize) {
        throw HexRangeError("A board-information block needs " + std::to_string(kMinimumSize) + " bytes, got " +
                            std::to_string(hex.size()));
    }
    const QList<int> bytes = HexUtils::parseBlock(hex);

    ControlBoardInfo info;
    info.counter = bytes.at(0);
    info.modelIndex = bytes.at(5);
    // The higher byte is the major part: byte 17 = 2 and byte 16 = 5 give "2.5".
    info.boardId = version(bytes.at(17), bytes.at(16));
    info.firmwareVersion = version(bytes.at(19), bytes.at(18));
    info.warnings = flags<ControlBoardWarning>(bytes.at(20));
    info.errors1 = flags<ControlBoardError1>(bytes.at(21));
    info.errors2 = flags<ControlBoardError2>(bytes.at(22));
    const int state = bytes.at(23);
    // Codes 0 to 8 map onto the nine enumerators in order, and any higher code reads as unknown.
    info.automationStatus =
        state <= 8 ? static_cast<ControlBoardAutomationStatus>(state) : ControlBoardAutomationStatus::unknown;

    if (diagnostics) {
        const qsizetype inputCount = diagnostics->inputs.types.size();
        // A word holds 16 bits, so more input types cannot be read. first(inputCount) keeps the
        // lowest bits.
        if (inputCount > 16)
            throw HexRangeError("A board has at most 16 inputs, the model lists " + std::to_string(inputCount));
        info.inputs = wordBits(bytes, diagnostics->inputs.accessIndex, "Inputs").first(inputCount);
        info.physicalDipSwitches = wordBits(bytes, diagnostics->dipSwitches.accessIndex, "DIP switches");
        const ControlBoardTrimmer &trimmers = diagnostics->trimmers;
        requireRange(bytes, trimmers.accessIndex, trimmers.trimmersNumber, "Trimmers");
        info.trimmers = bytes.mid(trimmers.accessIndex, trimmers.trimmersNumber);
    }
    return info;
}

} // namespace kelvora

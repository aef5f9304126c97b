// Feeds arbitrary blocks and access patterns to the board-information decoder
// and the configuration block codec: each either works or throws
// HexBlockError; a value written reads back unchanged.

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "core/utils/hex_utils.h"
#include "features/control_boards_configuration/utils/hex_configuration_codec.h"
#include "models/bluetooth/control_board_info.h"

using namespace kelvora;

namespace {

// Consumes the input front to back; past the end it yields zeros.
class Input {
public:
    Input(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    int byte() { return m_position < m_size ? m_data[m_position++] : 0; }
    // Reinterprets the byte as int8_t, giving -128 to 127, so negative indexes and counts reach
    // the code under test.
    int signedIndex() { return static_cast<int8_t>(byte()); }
    bool done() const { return m_position >= m_size; }

    // A block of texts: mostly real two-digit bytes, sometimes junk.
    QStringList block(int count)
    {
        // Ten entries for the ten values 0xF6 to 0xFF, so value - 0xF6 stays within 0 to 9; every
        // other value becomes two lowercase hex digits, e.g. 0x0a gives "0a".
        static const char *const junk[] = {"", "g0", "a", "abc", "-1", " 1", "0x", "FF", "Ab", "\xc3\xa9"};
        QStringList texts;
        for (int i = 0; i < count; ++i) {
            const int value = byte();
            if (value >= 0xF6)
                texts.append(QString::fromUtf8(junk[value - 0xF6]));
            else
                texts.append(QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')));
        }
        return texts;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_position = 0;
};

void decodeInfo(Input &in)
{
    // A block of 0 to 47 texts, so empty and short blocks reach the decoder too.
    const QStringList hex = in.block(in.byte() % 48);
    ControlBoardDiagnostics layout;
    // The layout's indexes and trimmer count come from signed bytes and may be negative; the input
    // types list holds 0 to 19 zero entries.
    layout.inputs.accessIndex = in.signedIndex();
    layout.inputs.types = QList<int>(in.byte() % 20, 0);
    layout.dipSwitches.accessIndex = in.signedIndex();
    layout.trimmers.accessIndex = in.signedIndex();
    layout.trimmers.trimmersNumber = in.signedIndex();
    for (const bool withLayout : {false, true}) {
        try {
            const ControlBoardInfo info =
                ControlBoardInfo::fromHex(hex, withLayout ? std::optional(layout) : std::nullopt);
            // With a layout, an accepted decode must yield exactly 16 physical dip switches,
            // whatever the layout's values.
            if (withLayout && info.physicalDipSwitches.size() != 16)
                std::abort();
        } catch (const HexBlockError &) {
        }
    }
}

void exerciseCodec(Input &in)
{
    HexConfigurationCodec codec;
    // An odd byte gives the codec a second bank of 0 to 23 texts as well.
    const bool second = in.byte() & 1;
    codec.initialize(in.block(in.byte() % 24), second ? std::optional(in.block(in.byte() % 24)) : std::nullopt);
    // Each pass takes an operation, an index and a data type; a refused operation is caught, so
    // later ones still run on the same codec.
    while (!in.done()) {
        const int operation = in.byte() % 8;
        const int index = in.signedIndex();
        const DataType type = in.byte() & 1 ? DataType::word : DataType::byte;
        try {
            switch (operation) {
            case 0:
                codec.readParameter(index, type);
                break;
            case 1: {
                // Two bytes form a 16-bit value, lowered by 0x100 when a third byte is odd, so
                // values run from -256 to 65535; e.g. 0x01, 0x01 and an odd byte give 257 - 256 =
                // 1.
                const int value = (in.byte() << 8 | in.byte()) - (in.byte() & 1 ? 0x100 : 0);
                codec.writeParameter(index, type, value);
                // A write that is not refused must read back as exactly the value written.
                if (codec.readParameter(index, type) != value)
                    std::abort();
                break;
            }
            case 2:
                codec.readDipSwitches(index);
                break;
            case 3: {
                QList<int> bits;
                for (int i = in.byte() % 19; i > 0; --i)
                    bits.append(in.byte() % 3 == 2 ? 2 : in.byte() & 1);
                codec.writeDipSwitches(index, bits);
                const QList<int> read = codec.readDipSwitches(index);
                // The first 16 entries read back must be the written bits followed by zeros; a
                // written list of 17 or 18 is checked only for its first 16.
                for (qsizetype i = 0; i < 16; ++i) {
                    if (read.at(i) != (i < bits.size() ? bits.at(i) : 0))
                        std::abort();
                }
                break;
            }
            case 4:
                codec.readOutput(index);
                break;
            case 5: {
                QList<int> nibbles;
                // Three to five nibbles, each 0 to 17, so lengths and values beyond a nibble are
                // tried too.
                for (int i = 3 + in.byte() % 3; i > 0; --i)
                    nibbles.append(in.byte() % 18);
                codec.writeOutput(index, nibbles);
                if (codec.readOutput(index) != nibbles)
                    std::abort();
                break;
            }
            case 6:
                codec.setUseParametersM2(!codec.useParametersM2());
                break;
            default:
                codec.parameters();
                codec.parametersM2();
                break;
            }
        } catch (const HexBlockError &) {
        }
    }
    // Whatever was written, the stored form reads back.
    try {
        // The saved configuration must come back equal after toJson and fromJson.
        if (!(SavedConfiguration::fromJson(codec.savedConfiguration().toJson()) == codec.savedConfiguration()))
            std::abort();
    } catch (const std::exception &) {
        // A bank that held junk from the start is refused, as it should be.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    // The first byte's low bit picks the board-information test or the codec test.
    if (in.byte() & 1)
        decodeInfo(in);
    else
        exerciseCodec(in);
    return 0;
}

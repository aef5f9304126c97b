/*
 * Checks ControlBoardInfo::fromHex, which decodes a 24-byte board-information block given as
 * two-digit hex texts. With an optional ControlBoardDiagnostics layout it also reads inputs, DIP
 * switches and trimmers from given positions. block() is a reference block, blockWith() overwrites
 * chosen bytes of it, and diagnostics() builds a layout with default positions. The tests trace
 * each field to its bytes, show that letter case does not matter, try layouts at the block's end,
 * and expect HexFormatError for malformed text and HexRangeError for short blocks or layouts that
 * do not fit. A few HexUtils conversions are checked at the end.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/utils/hex_utils.h"
#include "models/bluetooth/control_board_info.h"
#include "models/entities/control_board_model_settings.h"

namespace kelvora {
namespace {

using Warn = ControlBoardWarning;
using E1 = ControlBoardError1;
using E2 = ControlBoardError2;
using State = ControlBoardAutomationStatus;

// A board-information block as a board of model 12.3 with firmware 2.5 sends it.
QStringList block()
{
    // The fields land as follows: byte 0 is the counter (0x2a = 42), byte 5 the model index, bytes
    // 17 then 16 the board id "12.3", bytes 19 then 18 the firmware "2.5", byte 20 the warnings,
    // bytes 21 and 22 the two error sets, and byte 23 the automation state (3, opening).
    return QStringLiteral("2a 11 22 33 00 01 05 01 a5 0f 00 80 ff 00 00 00 03 0c 05 02 81 06 80 03").split(u' ');
}

// Works on a copy of the block, replacing the text at each given byte index.
QStringList blockWith(std::initializer_list<std::pair<int, const char *>> bytes, QStringList hex = block())
{
    for (const auto &[index, text] : bytes)
        hex[index] = QLatin1String(text);
    return hex;
}

// Inputs and DIP switches are located by word, a pair of bytes, while trimmers are located by
// byte. The input count is the length of inputs.types. The defaults read inputs from bytes 6 and
// 7, DIP switches from bytes 8 and 9, and three trimmers from bytes 10 to 12.
ControlBoardDiagnostics diagnostics(int inputsIndex = 3, int inputCount = 5, int dipIndex = 4, int trimmersIndex = 10,
                                    int trimmersNumber = 3)
{
    ControlBoardDiagnostics layout;
    layout.inputs.accessIndex = inputsIndex;
    layout.inputs.types = QList<int>(inputCount, 0);
    layout.dipSwitches = {dipIndex, 8};
    layout.trimmers.accessIndex = trimmersIndex;
    layout.trimmers.trimmersNumber = trimmersNumber;
    return layout;
}

TEST(ControlBoardInfoTest, DecodesEveryFieldOfARealBlock)
{
    const ControlBoardInfo info = ControlBoardInfo::fromHex(block(), diagnostics());
    EXPECT_EQ(info.counter, 42);
    EXPECT_EQ(info.modelIndex, 1);
    EXPECT_EQ(info.boardId, QStringLiteral("12.3"));
    EXPECT_EQ(info.firmwareVersion, QStringLiteral("2.5"));
    // Flag bytes give their set bits from low to high: warnings byte 0x81 gives externalPower for
    // bit 0, then setupNotExecuted for bit 7.
    EXPECT_EQ(info.warnings, (QList<Warn>{Warn::externalPower, Warn::setupNotExecuted}));
    EXPECT_EQ(info.errors1, (QList<E1>{E1::obstaclePresence, E1::encoderFailure}));
    EXPECT_EQ(info.errors2, QList<E2>{E2::epromCorruptedData});
    EXPECT_EQ(info.automationStatus, State::opening);
    // Bits are taken least significant first within each byte: byte 6 is 0x05, so the five inputs
    // are 1, 0, 1, 0, 0.
    EXPECT_EQ(info.inputs, (QList<int>{1, 0, 1, 0, 0}));
    // All sixteen bits of the word are read, though the layout says 8: 0xa5 gives 1,0,1,0,0,1,0,1
    // and 0x0f gives 1,1,1,1,0,0,0,0.
    EXPECT_EQ(info.physicalDipSwitches, (QList<int>{1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(info.trimmers, (QList<int>{0, 128, 255}));

    // Without a layout the three diagnostic lists stay empty, while the fixed fields decode the
    // same.
    const ControlBoardInfo plain = ControlBoardInfo::fromHex(block());
    EXPECT_TRUE(plain.inputs.isEmpty());
    EXPECT_TRUE(plain.physicalDipSwitches.isEmpty());
    EXPECT_TRUE(plain.trimmers.isEmpty());
    EXPECT_EQ(plain.boardId, info.boardId);
    EXPECT_EQ(enumToString(info.warnings.at(0)), QStringLiteral("ControlBoardWarning.externalPower"));
}

TEST(ControlBoardInfoTest, FieldsFollowTheirBytes)
{
    const struct {
        std::initializer_list<std::pair<int, const char *>> bytes;
        std::function<void(const ControlBoardInfo &)> check;
        const char *what;
    } cases[] = {
        {{{20, "00"}}, [](const ControlBoardInfo &i) { EXPECT_TRUE(i.warnings.isEmpty()); }, "no warning"},
        {{{20, "FF"}},
         [](const ControlBoardInfo &i) {
             EXPECT_EQ(i.warnings.size(), 8);
             EXPECT_EQ(i.warnings.last(), Warn::setupNotExecuted);
         },
         "all warnings"},
        {{{21, "01"}, {22, "21"}},
         [](const ControlBoardInfo &i) {
             EXPECT_EQ(i.errors1, QList<E1>{E1::photocellsAlarmFailed});
             EXPECT_EQ(i.errors2, (QList<E2>{E2::unknownAutomation, E2::masterSlaveCommunication}));
         },
         "errors"},
        {{{23, "08"}},
         [](const ControlBoardInfo &i) { EXPECT_EQ(i.automationStatus, State::zeroResearch); },
         "state 8"},
        {{{23, "00"}}, [](const ControlBoardInfo &i) { EXPECT_EQ(i.automationStatus, State::unknown); }, "state 0"},
        {{{23, "09"}}, [](const ControlBoardInfo &i) { EXPECT_EQ(i.automationStatus, State::unknown); }, "state 9"},
        {{{23, "ff"}}, [](const ControlBoardInfo &i) { EXPECT_EQ(i.automationStatus, State::unknown); }, "state 255"},
        {{{16, "0a"}, {17, "01"}},
         [](const ControlBoardInfo &i) { EXPECT_EQ(i.boardId, QStringLiteral("1.10")); },
         "board id"},
        {{{16, "00"}, {17, "ff"}},
         [](const ControlBoardInfo &i) { EXPECT_EQ(i.boardId, QStringLiteral("255.0")); },
         "board id 255"},
        {{{18, "0c"}, {19, "00"}},
         [](const ControlBoardInfo &i) { EXPECT_EQ(i.firmwareVersion, QStringLiteral("0.12")); },
         "firmware"},
        {{{1, "ff"}, {2, "ee"}, {3, "dd"}},
         [](const ControlBoardInfo &i) { EXPECT_EQ(i.counter, 42); },
         "counter is byte 0 alone"},
        {{{5, "07"}}, [](const ControlBoardInfo &i) { EXPECT_EQ(i.modelIndex, 7); }, "model index"},
        {{{6, "00"}, {7, "80"}, {8, "00"}, {9, "80"}},
         [](const ControlBoardInfo &i) {
             // The five inputs read only the low five bits of byte 6, so the high bit set in byte
             // 7 never reaches them. The DIP switches cover the whole word, so bit 7 of byte 9
             // appears as their one set, last bit.
             EXPECT_EQ(i.inputs, (QList<int>{0, 0, 0, 0, 0}));
             EXPECT_EQ(i.physicalDipSwitches.last(), 1);
             EXPECT_EQ(i.physicalDipSwitches.count(1), 1);
         },
         "high bits"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.check(ControlBoardInfo::fromHex(blockWith(c.bytes), diagnostics()));
    }
}

TEST(ControlBoardInfoTest, UpperAndLowerCaseDecodeAlike)
{
    QStringList upper = block();
    for (QString &text : upper)
        text = text.toUpper();
    EXPECT_EQ(ControlBoardInfo::fromHex(upper, diagnostics()), ControlBoardInfo::fromHex(block(), diagnostics()));
}

TEST(ControlBoardInfoTest, DiagnosticsLayoutsAtTheEdgesOfTheBlock)
{
    // Inputs at the last word, sixteen of them; no trimmers.
    const ControlBoardInfo info = ControlBoardInfo::fromHex(block(), diagnostics(11, 16, 0, 23, 0));
    // Word 11 is bytes 22 and 23, 0x80 and 0x03: the first gives seven zeros and a one, the second
    // two ones and six zeros. With the DIP switches at word 0, the value 0x2a then 0x11 gives the
    // list below.
    EXPECT_EQ(info.inputs, (QList<int>{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(info.physicalDipSwitches, (QList<int>{0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_TRUE(info.trimmers.isEmpty());
    // Trimmers from byte 21 take bytes 21 to 23 (0x06, 0x80, 0x03), the last three that exist.
    EXPECT_EQ(ControlBoardInfo::fromHex(block(), diagnostics(3, 0, 4, 21, 3)).trimmers, (QList<int>{6, 128, 3}));
}

TEST(ControlBoardInfoTest, BadBlocksFailWithAClearError)
{
    QStringList odd = block();
    odd.append(QStringLiteral("00"));
    // A 25th byte is tolerated: only blocks shorter than 24 bytes are rejected.
    EXPECT_EQ(ControlBoardInfo::fromHex(odd).counter, 42);

    const struct {
        QStringList hex;
        std::optional<ControlBoardDiagnostics> layout;
        bool format;
        const char *what;
    } cases[] = {
        {block().first(23), std::nullopt, false, "23 bytes"},
        {{}, std::nullopt, false, "empty"},
        {blockWith({{4, "zz"}}), std::nullopt, true, "not hexadecimal"},
        {blockWith({{4, "a"}}), std::nullopt, true, "one digit"},
        {blockWith({{4, "abc"}}), std::nullopt, true, "three digits"},
        {blockWith({{4, "-1"}}), std::nullopt, true, "sign"},
        {blockWith({{4, " a"}}), std::nullopt, true, "blank"},
        {block(), diagnostics(12), false, "inputs beyond the block"},
        {block(), diagnostics(3, 17), false, "more than 16 inputs"},
        {block(), diagnostics(3, 5, -1), false, "negative DIP switch word"},
        {block(), diagnostics(3, 5, 4, 22, 3), false, "trimmers beyond the block"},
        {block(), diagnostics(3, 5, 4, 10, -1), false, "negative trimmer count"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.format) {
            EXPECT_THROW(ControlBoardInfo::fromHex(c.hex, c.layout), HexFormatError);
        } else {
            EXPECT_THROW(ControlBoardInfo::fromHex(c.hex, c.layout), HexRangeError);
        }
    }
}

TEST(HexUtilsTest, TextConversions)
{
    // Each byte becomes eight binary digits, most significant first.
    EXPECT_EQ(HexUtils::convertHexToBinary(QStringLiteral("a5")), QStringLiteral("10100101"));
    EXPECT_EQ(HexUtils::convertHexToBinary(QStringLiteral("0F")), QStringLiteral("00001111"));
    EXPECT_THROW(HexUtils::convertHexToBinary(QStringLiteral("g0")), HexFormatError);
    // Words join their two byte texts in the order given, and an odd number of bytes is a range
    // error.
    EXPECT_EQ(HexUtils::convertToWordValues({"34", "12", "a5", "0f"}), (QStringList{"3412", "a50f"}));
    EXPECT_THROW(HexUtils::convertToWordValues({"34", "12", "a5"}), HexRangeError);
    EXPECT_EQ(HexUtils::formatByte(10), QStringLiteral("0a"));
    EXPECT_EQ(HexUtils::parseByte(QStringLiteral("Ff"), 0), 255);
}

} // namespace
} // namespace kelvora

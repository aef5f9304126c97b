/*
 * Exercises HexConfigurationCodec, SavedConfiguration and BoardConfigurationDocument on banks
 * given as lists of two-digit hex strings, split from space-separated text. A codec is filled
 * through initialize and then read or written by byte, by little-endian word, by the sixteen DIP
 * bits of a word or by the four nibbles of a word. These reads and writes go to the first bank, or
 * to the second once setUseParametersM2 selects it. SavedConfiguration carries the same banks as
 * JSON text. The document offers the same reads and writes, emits changed for each accepted edit
 * and picks its bank from a board model. Every fault case checks both the exception type and that
 * the bank text is left as it was.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/injection.h"
#include "core/di/service_locator.h"
#include "core/utils/hex_utils.h"
#include "features/control_boards_configuration/exceptions/failures/saved_configuration_failures.h"
#include "features/control_boards_configuration/utils/board_configuration_document.h"
#include "features/control_boards_configuration/utils/hex_configuration_codec.h"
#include "features/memory_configuration/memory_configuration_document.h"
#include "models/api/json_record_error.h"
#include "models/entities/control_board_model.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

// Splits on single spaces, so "34 12 a5 0f" gives four entries; the strings pass to the codec
// unparsed, which lets the fault cases carry a non-hex "zz".
QStringList bank(const char *bytes)
{
    return QString::fromLatin1(bytes).split(u' ');
}

// Without a second text the codec gets std::nullopt, so it has no second bank at all rather than
// an empty one.
HexConfigurationCodec codecWith(const char *first, const char *second = nullptr)
{
    HexConfigurationCodec codec;
    codec.initialize(bank(first), second ? std::optional<QStringList>(bank(second)) : std::nullopt);
    return codec;
}

TEST(HexConfigurationCodecTest, FreshCodecHoldsAnEmptyFirstBankAndNoSecond)
{
    // A default codec has an empty first bank, so even byte 0 lies out of range.
    const HexConfigurationCodec codec;
    EXPECT_TRUE(codec.parameters().isEmpty());
    EXPECT_FALSE(codec.parametersM2().has_value());
    EXPECT_FALSE(codec.useParametersM2());
    EXPECT_THROW(codec.readParameter(0, DataType::byte), HexRangeError);
}

TEST(HexConfigurationCodecTest, ReadsEveryAccessForm)
{
    const HexConfigurationCodec codec = codecWith("34 12 a5 0f");
    // Word indexes count words, not bytes, and are stored low byte first: word 0 is bytes 0 and 1,
    // "34 12", giving 0x1234; word 1 is bytes 2 and 3, giving 0x0FA5.
    EXPECT_EQ(codec.readParameter(0, DataType::word), 0x1234);
    EXPECT_EQ(codec.readParameter(1, DataType::word), 0x0FA5);
    EXPECT_EQ(codec.readParameter(2, DataType::byte), 165);
    EXPECT_EQ(codec.readParameter(3, DataType::byte), 15);
    // DIP switches list the sixteen bits of a word from bit 0 up: 0x0FA5 is 0000 1111 1010 0101,
    // so the list starts 1, 0, 1, 0, 0, 1.
    EXPECT_EQ(codec.readDipSwitches(1), (QList<int>{1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(codec.readDipSwitches(0), (QList<int>{0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0}));
    // Outputs are the four nibbles of a word, lowest first: 0x0FA5 gives 5, 10, 15, 0.
    EXPECT_EQ(codec.readOutput(1), (QList<int>{5, 10, 15, 0}));
    EXPECT_EQ(codec.readOutput(0), (QList<int>{4, 3, 2, 1}));
    // parameters() converts the first bank's hex text into raw bytes.
    EXPECT_EQ(codec.parameters(), QByteArray::fromHex("3412a50f"));
    // Relay blocks arrive in upper case.
    const HexConfigurationCodec upper = codecWith("34 12 A5 0F");
    EXPECT_EQ(upper.readParameter(2, DataType::byte), 165);
    EXPECT_EQ(upper.readDipSwitches(1), codec.readDipSwitches(1));
    EXPECT_EQ(upper.readOutput(1), codec.readOutput(1));
}

TEST(HexConfigurationCodecTest, WritesTwoLowerCaseDigitsInPlace)
{
    // Each case starts a codec from before, runs one write and compares the first bank's text with
    // after, entry by entry.
    const struct {
        const char *before;
        std::function<void(HexConfigurationCodec &)> write;
        const char *after;
        const char *what;
    } cases[] = {
        {"00 00 00 00 00 00 00 00", [](auto &c) { c.writeParameter(3, DataType::word, 0x0102); },
         "00 00 00 00 00 00 02 01", "word"},
        {"00 00 00 00 00 00", [](auto &c) { c.writeParameter(5, DataType::byte, 10); }, "00 00 00 00 00 0a", "byte"},
        {"A5 FF", [](auto &c) { c.writeParameter(0, DataType::byte, 165); }, "a5 FF", "upper case rewritten"},
        {"ff ff", [](auto &c) { c.writeParameter(0, DataType::word, 0); }, "00 00", "word zero"},
        {"00 00 00 00", [](auto &c) { c.writeParameter(1, DataType::word, 0xFFFF); }, "00 00 ff ff", "word max"},
        {"ff ff", [](auto &c) { c.writeDipSwitches(0, {1}); }, "01 00", "one DIP bit"},
        {"00 00 00 00 00 00", [](auto &c) { c.writeDipSwitches(2, QList<int>(16, 1)); }, "00 00 00 00 ff ff",
         "sixteen DIP bits"},
        {"00 00",
         [](auto &c) {
             // Bit 8 is the lowest bit of the word's high byte, so only the second entry becomes
             // "01"; bits missing from the list are written as 0, as the "one DIP bit" case turns
             // "ff ff" into "01 00".
             c.writeDipSwitches(0, {0, 0, 0, 0, 0, 0, 0, 0, 1});
         },
         "00 01", "bit 8"},
        {"00 00 00 00",
         [](auto &c) {
             // Nibbles 5, 10, 15, 0 pack to 0x0FA5, written low byte first as "a5 0f" into word 1.
             c.writeOutput(1, {5, 10, 15, 0});
         },
         "00 00 a5 0f", "output"},
        {"34 12 a5 0f",
         [](auto &c) {
             // Writing back what was read leaves the text as it was, so the decoding and encoding
             // match for every nibble.
             c.writeOutput(0, c.readOutput(0));
             c.writeOutput(1, c.readOutput(1));
         },
         "34 12 a5 0f", "output round trip"},
        {"34 12 a5 0f", [](auto &c) { c.writeDipSwitches(1, c.readDipSwitches(1)); }, "34 12 a5 0f", "DIP round trip"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        HexConfigurationCodec codec = codecWith(c.before);
        c.write(codec);
        // A written entry becomes two lower-case digits, while an entry left untouched keeps its
        // case, as "FF" does in the "upper case rewritten" case.
        EXPECT_EQ(codec.parametersHex(), bank(c.after));
    }
    HexConfigurationCodec codec = codecWith("00 00 00 00 00 00 00 00");
    codec.writeParameter(3, DataType::word, 0x0102);
    // Word 3 written as 0x0102 reads back as 258; the one-item DIP list below leaves bits 1 to 15
    // clear.
    EXPECT_EQ(codec.readParameter(3, DataType::word), 258);
    codec.writeDipSwitches(0, {1});
    EXPECT_EQ(codec.readDipSwitches(0), (QList<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(HexConfigurationCodecTest, SecondBankIsActiveOnlyWhenSelected)
{
    HexConfigurationCodec codec = codecWith("01 02 03 04", "a1 a2 a3 a4");
    // Once selected, reads and writes go to the second bank only; the first stays "01 02 03 04".
    codec.setUseParametersM2(true);
    EXPECT_EQ(codec.readParameter(0, DataType::byte), 0xa1);
    // Word 1 of the second bank is "a3 a4", low byte first, so 0xa4a3.
    EXPECT_EQ(codec.readParameter(1, DataType::word), 0xa4a3);
    EXPECT_EQ(codec.readOutput(0), (QList<int>{1, 0xa, 2, 0xa}));
    // Three writes in turn on the second bank: byte 1 to 0 gives "a1 00 a3 a4"; word 1 as DIP bits
    // {1, 1} gives 0x0003, "03 00"; word 0 from nibbles 1, 2, 3, 4 gives 0x4321, "21 43"; hence
    // "21 43 03 00".
    codec.writeParameter(1, DataType::byte, 0);
    codec.writeDipSwitches(1, {1, 1});
    codec.writeOutput(0, {1, 2, 3, 4});
    EXPECT_EQ(codec.parametersM2Hex(), bank("21 43 03 00"));
    EXPECT_EQ(codec.parametersHex(), bank("01 02 03 04"));
    EXPECT_EQ(codec.parameters(), QByteArray::fromHex("01020304"));
    EXPECT_EQ(codec.parametersM2(), QByteArray::fromHex("21430300"));
    codec.setUseParametersM2(false);
    EXPECT_EQ(codec.readParameter(0, DataType::byte), 1);
}

TEST(HexConfigurationCodecTest, InitializeReplacesOnlyTheGivenBanks)
{
    HexConfigurationCodec codec = codecWith("01 02", "03 04");
    // A std::nullopt leaves that bank as it was; only a given bank is replaced.
    codec.initialize(bank("05 06"), std::nullopt);
    EXPECT_EQ(codec.parametersHex(), bank("05 06"));
    EXPECT_EQ(codec.parametersM2Hex(), bank("03 04"));
    codec.initialize(std::nullopt, bank("07 08"));
    EXPECT_EQ(codec.parametersHex(), bank("05 06"));
    EXPECT_EQ(codec.parametersM2Hex(), bank("07 08"));
}

TEST(HexConfigurationCodecTest, FaultsFailAndLeaveTheBankUnchanged)
{
    const struct {
        std::function<void(HexConfigurationCodec &)> operation;
        // True expects HexFormatError for an entry that is not hex; false expects HexRangeError
        // for an index, value, list length or missing bank.
        bool format;
        const char *what;
    } cases[] = {
        {[](auto &c) { c.readParameter(4, DataType::byte); }, false, "byte beyond the bank"},
        {[](auto &c) { c.readParameter(-1, DataType::byte); }, false, "negative index"},
        {[](auto &c) { c.readParameter(2, DataType::word); }, false, "word beyond the bank"},
        {[](auto &c) { c.writeParameter(2, DataType::word, 1); }, false, "word write beyond the bank"},
        {[](auto &c) { c.writeParameter(4, DataType::byte, 1); }, false, "byte write beyond the bank"},
        {[](auto &c) { c.readOutput(2); }, false, "output beyond the bank"},
        {[](auto &c) { c.writeDipSwitches(2, {1}); }, false, "DIP write beyond the bank"},
        {[](auto &c) { c.writeParameter(0, DataType::byte, 256); }, false, "byte too large"},
        {[](auto &c) { c.writeParameter(0, DataType::byte, -1); }, false, "negative byte"},
        {[](auto &c) { c.writeParameter(0, DataType::word, 0x10000); }, false, "word too large"},
        {[](auto &c) {
             c.writeOutput(0, {1, 2, 16, 0});
         },
         false, "nibble too large"},
        {[](auto &c) {
             c.writeOutput(0, {1, 2, 3});
         },
         false, "three nibbles"},
        {[](auto &c) { c.writeDipSwitches(0, QList<int>(17, 0)); }, false, "seventeen DIP bits"},
        {[](auto &c) { c.writeDipSwitches(0, {2}); }, false, "DIP bit not 0 or 1"},
        {[](auto &c) {
             // Selecting a second bank that was never given makes each access a range fault rather
             // than falling back to the first bank.
             c.setUseParametersM2(true);
             c.readParameter(0, DataType::byte);
         },
         false, "no second bank"},
        {[](auto &c) {
             c.setUseParametersM2(true);
             c.writeOutput(0, {0, 0, 0, 0});
         },
         false, "no second bank to write"},
        {[](auto &c) { c.readParameter(3, DataType::byte); }, true, "not hexadecimal"},
        {[](auto &c) { c.readDipSwitches(1); }, true, "word with a bad byte"},
        {[](auto &c) { c.parameters(); }, true, "conversion of a bad bank"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Four bytes whose last entry "zz" is not hex: byte 3, word 1 and the full conversion
        // touch it and fail on format, while the other cases fail on range.
        HexConfigurationCodec codec = codecWith("01 02 03 zz");
        if (c.format) {
            EXPECT_THROW(c.operation(codec), HexFormatError);
        } else {
            EXPECT_THROW(c.operation(codec), HexRangeError);
        }
        // Even writes of bad values at valid indices leave the text unchanged, so each check runs
        // before anything is written.
        EXPECT_EQ(codec.parametersHex(), bank("01 02 03 zz"));
    }
}

TEST(SavedConfigurationTest, JsonFormRoundTrips)
{
    const struct {
        const char *json;
        // The value fromJson is expected to build; written is the compact text toJson is expected
        // to give back.
        SavedConfiguration saved;
        const char *written;
    } cases[] = {
        {R"({"parameters":["0a","ff"],"parametersM2":null})",
         {QStringList{"0a", "ff"}, std::nullopt},
         R"({"parameters":["0a","ff"],"parametersM2":null})"},
        {R"({"parameters": ["0A", "FF"]})",
         {QStringList{"0A", "FF"}, std::nullopt},
         R"({"parameters":["0A","FF"],"parametersM2":null})"},
        {R"({"parameters":["01"],"parametersM2":["a0","b1"]})",
         {QStringList{"01"}, QStringList{"a0", "b1"}},
         R"({"parameters":["01"],"parametersM2":["a0","b1"]})"},
        {R"({"parametersM2":[]})", {std::nullopt, QStringList{}}, R"({"parameters":null,"parametersM2":[]})"},
        {R"({"parameters":null,"other":1})",
         {std::nullopt, std::nullopt},
         R"({"parameters":null,"parametersM2":null})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        // fromJson keeps each entry's case as given, so "0A" stays upper case.
        const SavedConfiguration saved = SavedConfiguration::fromJson(QString::fromLatin1(c.json));
        EXPECT_EQ(saved, c.saved);
        // toJson always writes both keys, null for an absent bank, and drops unknown keys such as
        // "other"; an empty second bank writes [] and stays distinct from null.
        EXPECT_EQ(saved.toJson(), QLatin1String(c.written));
        EXPECT_EQ(SavedConfiguration::fromJson(saved.toJson()), saved);
    }

    // Loading a saved entry keeps a bank it does not hold; the codec's own
    // form reads back to the same banks.
    HexConfigurationCodec codec = codecWith("01 02", "03 04");
    // A saved entry with a null parametersM2 replaces only the first bank; the codec keeps its
    // second bank "03 04".
    codec.initialize(SavedConfiguration::fromJson(QStringLiteral(R"({"parameters":["0A","ff"],"parametersM2":null})")));
    // "0A" and "ff" read low byte first give 0xff0a, so upper-case digits parse.
    EXPECT_EQ(codec.readParameter(0, DataType::word), 0xff0a);
    // savedConfiguration() returns both banks as held, including the kept second bank and the
    // upper-case "0A".
    EXPECT_EQ(codec.savedConfiguration().toJson(),
              QStringLiteral(R"({"parameters":["0A","ff"],"parametersM2":["03","04"]})"));
}

TEST(SavedConfigurationTest, DamagedTextsAreRefusedBeforeReachingTheCodec)
{
    const struct {
        const char *json;
        // The key the error must name: "configuration" when the text is not a JSON object, the
        // bank's key when it is not an array, and the bank with an index for an entry that is not
        // exactly two hex digits in a string.
        const char *key;
    } cases[] = {
        {"", "configuration"},
        {"not json", "configuration"},
        {"[]", "configuration"},
        {R"({"parameters": "0a"})", "parameters"},
        {R"({"parameters": [10]})", "parameters[0]"},
        {R"({"parameters": ["0a", "zz"]})", "parameters[1]"},
        {R"({"parameters": ["a"]})", "parameters[0]"},
        {R"({"parameters": ["0a"], "parametersM2": ["0a0"]})", "parametersM2[0]"},
        {R"({"parameters": ["0a"], "parametersM2": {"0": "0a"}})", "parametersM2"},
    };
    for (const auto &c : cases) {
        try {
            SavedConfiguration::fromJson(QString::fromLatin1(c.json));
            // Reaching this line means the text was accepted, which fails the case.
            ADD_FAILURE() << c.json;
        } catch (const JsonRecordError &error) {
            EXPECT_EQ(error.record(), QStringLiteral("SavedConfiguration"));
            EXPECT_EQ(error.key(), QLatin1String(c.key)) << c.json;
        }
    }
}

using HexConfigurationCodecContainerTest = test::KelvoraTest;

// What a visit edits belongs to its flow: the container holds no document
// a second visit could pick up.
TEST_F(HexConfigurationCodecContainerTest, TheContainerHoldsNoConfigurationDocument)
{
    ASSERT_TRUE(configureServices());
    // After configureServices neither document type is a registered service, so no document can be
    // shared by two visits.
    EXPECT_FALSE(serviceLocator().isRegistered<BoardConfigurationDocument>());
    EXPECT_FALSE(serviceLocator().isRegistered<MemoryConfigurationDocument>());
}

// Only the engine count and the number of parameter groups are set; the other settings stay
// default.
ControlBoardModel modelOf(int engines, int groups)
{
    ControlBoardModel model;
    model.settings.enginesNumber = engines;
    model.settings.parameters.resize(groups);
    return model;
}

TEST(BoardConfigurationDocumentTest, EveryChangeIsSignalledAndARefusedOneLeavesTheBlockUnsignalled)
{
    BoardConfigurationDocument document;
    int changes = 0;
    QObject::connect(&document, &BoardConfigurationDocument::changed, &document, [&changes] { ++changes; });
    document.replaceBanks(bank("01 02 03 04"), bank("a1 a2"));
    document.writeParameter(0, DataType::byte, 7);
    document.writeDipSwitches(1, {1});
    document.writeOutput(0, {1, 2, 3, 4});
    document.loadSaved(QStringLiteral(R"({"parameters":["0a","0b","0c","0d"],"parametersM2":null})"));
    // Each of the five accepted calls emits changed exactly once.
    EXPECT_EQ(changes, 5);

    // Byte 9 is past the four-byte bank.
    EXPECT_THROW(document.writeParameter(9, DataType::byte, 1), HexRangeError);
    // A saved text holding a single first-bank entry while four bytes are held is refused as
    // InvalidSavedConfigurationFailure, and so is text that is not JSON.
    EXPECT_THROW(document.loadSaved(QStringLiteral(R"({"parameters":["0a"]})")), InvalidSavedConfigurationFailure);
    EXPECT_THROW(document.loadSaved(QStringLiteral("not json")), InvalidSavedConfigurationFailure);
    // Refusals emit nothing and leave both banks as the last load set them; that load's null
    // parametersM2 kept "a1 a2".
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(document.parametersHex(), bank("0a 0b 0c 0d"));
    EXPECT_EQ(document.parametersM2Hex(), bank("a1 a2"));
    EXPECT_EQ(document.parameters(), QByteArray::fromHex("0a0b0c0d"));
}

TEST(BoardConfigurationDocumentTest, OnlyALaterGroupOfATwoEngineModelEditsAReadSecondBank)
{
    const struct {
        int engines;
        int groups;
        int group;
        // Whether a second bank was read; when false the document gets std::nullopt for it.
        bool secondRead;
        // The expected choice of bank.
        bool second;
    } cases[] = {
        {2, 2, 1, true, true},  {2, 2, 0, true, false},  {1, 2, 1, true, false},
        {2, 1, 0, true, false}, {2, 2, 1, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.engines << " engines, group " << c.group << " of " << c.groups);
        BoardConfigurationDocument document;
        document.replaceBanks(bank("01 02"), c.secondRead ? std::optional<QStringList>(bank("a1 a2")) : std::nullopt);
        int changes = 0;
        QObject::connect(&document, &BoardConfigurationDocument::changed, &document, [&changes] { ++changes; });
        // Only two engines, two groups, group 1 and a read second bank select the second bank;
        // group 0, one engine or no second bank keep the first.
        document.chooseBankFor(c.group, modelOf(c.engines, c.groups));
        EXPECT_EQ(document.usesSecondBank(), c.second);
        EXPECT_EQ(document.readParameter(0, DataType::byte), c.second ? 0xa1 : 0x01);
        document.useFirstBank();
        EXPECT_FALSE(document.usesSecondBank());
        // A switch to the second bank and the switch back each emit changed, giving 2; where
        // nothing changes, neither call emits.
        EXPECT_EQ(changes, c.second ? 2 : 0);
    }
}

} // namespace
} // namespace kelvora

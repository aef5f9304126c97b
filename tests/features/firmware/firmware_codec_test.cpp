/*
 * Checks the codec's pure parts and its file reads. parseFirmwareData splits a file's bytes into
 * items of records. decodeFirmwareName and encodeFirmwareName convert between a board's 16-byte
 * name field and text, and firmwareName derives that name from a path. The fixture gives each file
 * test its own folder under FirmwareFolder::path(). getFirmwareData is given paths relative to
 * that folder and is run to completion through runTask.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "core/utils/firmware_folder.h"
#include "features/firmware/utils/firmware_codec.h"
#include "support/run_task.h"

namespace kelvora {
namespace {

using test::runTask;

// Builds lines shaped as 16-byte data records in which only the address field varies: i * 16, as
// four upper-case hex digits, so record 2 reads ":10002000...". Because every line is distinct, a
// lost, doubled or reordered record shows up in a comparison.
QStringList records(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(QStringLiteral(":10%1000000000000000000000000000000000000F0")
                         .arg(i * 16, 4, 16, QLatin1Char('0'))
                         .toUpper());
    return lines;
}

// Builds raw bytes, including ones above 0x7F, by narrowing each int to one char.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (const int value : values)
        result.append(static_cast<char>(value));
    return result;
}

TEST(FirmwareCodecTest, RecordsAreTheLinesThatBeginWithAColon)
{
    // In the expected items, groups are joined with "\r\n" even when the input used "\n", and a
    // linesPerItem of 0 or below gives one record per item.
    const QStringList twenty = records(20);
    const struct {
        const char *what;
        QByteArray content;
        int linesPerItem;
        QStringList items;
    } cases[] = {
        {"one per record", twenty.mid(0, 3).join('\n').toUtf8(), 1, twenty.mid(0, 3)},
        {"Windows line ends", (twenty.mid(0, 3).join("\r\n") + "\r\n").toUtf8(), 1, twenty.mid(0, 3)},
        {"old Mac line ends", twenty.mid(0, 3).join('\r').toUtf8(), 1, twenty.mid(0, 3)},
        {"groups of 8, 8 and 4",
         twenty.join('\n').toUtf8(),
         8,
         {twenty.mid(0, 8).join("\r\n"), twenty.mid(8, 8).join("\r\n"), twenty.mid(16, 4).join("\r\n")}},
        {"group of exactly 8", twenty.mid(0, 8).join("\r\n").toUtf8(), 8, {twenty.mid(0, 8).join("\r\n")}},
        {"0 is one per record", twenty.mid(0, 2).join('\n').toUtf8(), 0, twenty.mid(0, 2)},
        {"negative is one per record", twenty.mid(0, 2).join('\n').toUtf8(), -3, twenty.mid(0, 2)},
        {"empty file", QByteArray(), 8, {}},
        {"no record", "; comment\n\nHEADER\n", 1, {}},
        {"blank lines, comments and indented records dropped",
         ("\n; build 7\n " + twenty.at(0) + "\n" + twenty.at(1) + "\n\t" + twenty.at(2) + "\r\n\r\n" + twenty.at(3))
             .toUtf8(),
         1,
         {twenty.at(1), twenty.at(3)}},
        {"a lone colon is a record", ":\n:00000001FF", 1, {":", ":00000001FF"}},
        {"byte order mark", ("\xEF\xBB\xBF" + twenty.at(0)).toUtf8(), 1, {twenty.at(0)}},
    };
    // Only lines whose first character is a colon count, so a leading space or tab drops a record.
    // A UTF-8 byte order mark before the first record is removed rather than spoiling it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FirmwareCodec::parseFirmwareData(c.content, c.linesPerItem), c.items);
    }
    // Bytes that are not valid UTF-8 make the parse throw FirmwareFileError instead of returning
    // records. This covers a stray 0xFF and a two-byte sequence cut off at the end.
    EXPECT_THROW(FirmwareCodec::parseFirmwareData(":00\xff\n", 1), FirmwareFileError) << "malformed UTF-8";
    EXPECT_THROW(FirmwareCodec::parseFirmwareData(":00\xc3", 1), FirmwareFileError) << "cut sequence";
}

TEST(FirmwareCodecTest, NamesReadAndWritten)
{
    // Only printable ASCII survives decoding, so 0x41 0x00 0x42 gives "AB". NULs are skipped
    // wherever they sit, spaces at the ends are trimmed, and DEL, control bytes and both bytes of
    // a UTF-8 "é" are dropped.
    const struct {
        QByteArray field;
        const char *name;
    } decoded[] = {
        {bytes({0x46, 0x57}) + QByteArray(14, '\0'), "FW"},
        {QByteArray(16, '\0'), ""},
        {bytes({0x41, 0x00, 0x42}), "AB"},
        {bytes({0x20, 0x41, 0x20, 0x7F}), "A"},
        {bytes({0xC3, 0xA9, 0x41, 0x1F, 0x42}), "AB"},
        {QByteArray(), ""},
    };
    for (const auto &c : decoded) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FirmwareCodec::decodeFirmwareName(c.field), QString::fromLatin1(c.name));
    }
    // The list overload takes character codes, so codes outside ASCII, like 0x141, -1 and 300, are
    // dropped while the inner space is kept.
    EXPECT_EQ(FirmwareCodec::decodeFirmwareName(QList<int>{0x141, 'G', ' ', 'W', -1, 300}), QStringLiteral("G W"))
        << "relay character codes outside ASCII dropped";

    // The name is the file name without its last suffix, cut to 16 characters.
    // "GATE_CONTROLLER_V2.3.1.hex" loses ".hex" and keeps its first 16 characters,
    // "GATE_CONTROLLER_", while a lone leading dot is not taken as a suffix.
    const struct {
        const char *path;
        const char *name;
    } names[] = {
        {"gates/v2/GATE_CONTROLLER_V2.3.1.hex", "GATE_CONTROLLER_"},
        {"fw.hex", "fw"},
        {"boards/.hidden", ".hidden"},
        {"boards/.hidden.hex", ".hidden"},
        {"boards/noext", "noext"},
        {"boards/archive.tar.gz", "archive.tar"},
    };
    for (const auto &c : names) {
        SCOPED_TRACE(c.path);
        const QString name = FirmwareCodec::firmwareName(QString::fromLatin1(c.path));
        EXPECT_EQ(name, QString::fromLatin1(c.name));
        // Each derived name must come back unchanged after encoding and decoding, which holds here
        // because each one is printable ASCII of at most 16 characters.
        EXPECT_EQ(FirmwareCodec::decodeFirmwareName(FirmwareCodec::encodeFirmwareName(name)), name) << "reads back";
    }
    // Encoding pads with NUL to exactly 16 bytes, cuts longer names to 16 and writes '?' for a
    // character outside ASCII, so "café" becomes "caf?" plus 12 NULs.
    EXPECT_EQ(FirmwareCodec::encodeFirmwareName(QStringLiteral("fw")), bytes({0x66, 0x77}) + QByteArray(14, '\0'));
    EXPECT_EQ(FirmwareCodec::encodeFirmwareName(QString()), QByteArray(16, '\0'));
    EXPECT_EQ(FirmwareCodec::encodeFirmwareName(QStringLiteral("0123456789abcdefXYZ")), QByteArray("0123456789abcdef"));
    EXPECT_EQ(FirmwareCodec::encodeFirmwareName(QStringLiteral("caf\u00e9")),
              QByteArray("caf?") + QByteArray(12, '\0'));
}

// Files in the firmware folder of the application's data folder, each test in a
// folder of its own that it removes.
class FirmwareCodecFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int serial = 0;
        // The process id keeps concurrent test processes apart and the counter keeps successive
        // tests in one process apart, so a folder left by one test never feeds another.
        m_tree = QStringLiteral("kelvora-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++serial);
        ASSERT_TRUE(QDir().mkpath(QDir(FirmwareFolder::path()).filePath(m_tree + "/boards")));
    }
    void TearDown() override { QDir(QDir(FirmwareFolder::path()).filePath(m_tree)).removeRecursively(); }

    // Returns the path relative to the firmware folder, the form getFirmwareData takes. The QFile
    // closes when it leaves scope, so the content is on disk before the caller reads it.
    QString write(const QString &name, const QByteArray &content) const
    {
        const QString relative = m_tree + "/boards/" + name;
        QFile file(QDir(FirmwareFolder::path()).filePath(relative));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return relative;
    }

    QString m_tree;
    const FirmwareCodec codec{};
};

TEST_F(FirmwareCodecFileTest, ReadsTheDownloadedFile)
{
    const QStringList twenty = records(20);
    const QString path = write("gate.hex", (twenty.join("\r\n") + "\r\n").toUtf8());
    // Without a group size every record is its own item. With 8, twenty records give items of 8, 8
    // and 4, and the file's trailing "\r\n" adds no empty item.
    EXPECT_EQ(runTask(codec.getFirmwareData(path)), twenty);
    const QStringList grouped = runTask(codec.getFirmwareData(path, 8));
    ASSERT_EQ(grouped.size(), 3);
    EXPECT_EQ(grouped.at(2).split("\r\n"), twenty.mid(16));
    EXPECT_FALSE(grouped.at(0).endsWith("\n"));
    EXPECT_TRUE(runTask(codec.getFirmwareData(write("empty.hex", {}))).isEmpty());
}

TEST_F(FirmwareCodecFileTest, MissingUnreadableOrOutsideFilesFail)
{
    const QString missing = m_tree + "/boards/none.hex";
    try {
        runTask(codec.getFirmwareData(missing));
        ADD_FAILURE() << "read";
    } catch (const FirmwareFileError &error) {
        // The message names the full path: the firmware folder joined by "/" to the relative path
        // that was given.
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  "Firmware file not found at path: " + FirmwareFolder::path() + "/" + missing);
    }
    // A folder and a file of invalid UTF-8 fail with the same error type as a missing file.
    EXPECT_THROW(runTask(codec.getFirmwareData(m_tree + "/boards")), FirmwareFileError) << "a folder";
    EXPECT_THROW(runTask(codec.getFirmwareData(write("bad.hex", ":00\xff\n"))), FirmwareFileError);

    // Paths come from the cloud: none reaches outside the firmware folder.
    const QString outside = QDir(FirmwareFolder::path()).filePath("../" + m_tree + "-outside.hex");
    // The file really exists outside the folder, so a throw below comes from the path being
    // refused and not from the file being absent.
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(records(1).join("\n").toUtf8());
    file.close();
    // Three routes out are tried: a leading "..", a path that first enters the test folder and
    // then climbs two levels, and the full path to the file.
    for (const QString &path :
         {"../" + m_tree + "-outside.hex", m_tree + "/../../" + m_tree + "-outside.hex", outside}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_THROW(runTask(codec.getFirmwareData(path)), FirmwareFileError);
    }
    QFile::remove(outside);
}

} // namespace
} // namespace kelvora

// Loads a saved board configuration's text (it comes from the cloud) into the
// configuration document of a board that was read: a refused load changes
// nothing and signals nothing; an accepted one gives banks as long as the
// board's, of two-digit hexadecimal entries, and leaves a bank it does not
// hold as it was.

#include <cstdint>
#include <cstdlib>
#include <optional>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "features/control_boards_configuration/exceptions/failures/saved_configuration_failures.h"
#include "features/control_boards_configuration/utils/board_configuration_document.h"

using namespace kelvora;

namespace {

QStringList bank(int size, int seed)
{
    QStringList entries;
    for (int i = 0; i < size; ++i)
        entries.append(QStringLiteral("%1").arg((seed + i * 7) & 0xFF, 2, 16, QLatin1Char('0')));
    return entries;
}

bool isHexBank(const QStringList &entries)
{
    static const QRegularExpression twoDigits(QStringLiteral("^[0-9a-fA-F]{2}$"));
    for (const QString &entry : entries) {
        if (!twoDigits.match(entry).hasMatch())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The board: a first bank of 1 to 8 entries, a second bank of 0 (none) to 7.
    const int first = 1 + data[0] % 8;
    const int second = data[1] % 8;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    BoardConfigurationDocument document;
    document.replaceBanks(bank(first, 0x10), second ? std::optional(bank(second, 0x80)) : std::nullopt);
    const QStringList before = document.parametersHex();
    const std::optional<QStringList> beforeM2 = document.parametersM2Hex();
    const bool beforeSecond = document.usesSecondBank();
    int signals_ = 0;
    QObject::connect(&document, &BoardConfigurationDocument::changed, &document, [&signals_] { ++signals_; });

    try {
        document.loadSaved(text);
    } catch (const InvalidSavedConfigurationFailure &) {
        if (document.parametersHex() != before || document.parametersM2Hex() != beforeM2 ||
            document.usesSecondBank() != beforeSecond || signals_ != 0)
            std::abort();
        return 0;
    }
    // Anything but the refusal above escapes and ends the run as a crash.
    if (signals_ != 1 || document.usesSecondBank() != beforeSecond)
        std::abort();
    if (document.parametersHex().size() != first || !isHexBank(document.parametersHex()))
        std::abort();
    if (beforeM2.has_value() != document.parametersM2Hex().has_value())
        std::abort();
    if (beforeM2 && (document.parametersM2Hex()->size() != second || !isHexBank(*document.parametersM2Hex())))
        std::abort();
    return 0;
}

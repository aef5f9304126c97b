/*
 * Builds a receiver memory out of handlers installed on a simulated board, so that reads and
 * writes of its characteristics act on one shared Content. The constructor fills the cleared slots
 * and the starting password, puts the status bytes on eeType, then registers one handler per
 * characteristic. Each handler holds its own copy of the shared pointer to Content, so the board's
 * handlers and the accessors of SimulatedReceiverMemory see the same records, password, lock flag
 * and counters. A handler's return list is what the board sends back as acknowledgements; an empty
 * list means no acknowledgement.
 */
#include "support/simulated_receiver_memory.h"

namespace kelvora::test {

namespace {
// Reads a slot index from the first two bytes, low byte first: bytes 0x05 0x01 give 5 | 1 << 8 =
// 261. The caller must make sure there are at least two bytes; both handlers check the size before
// calling it.
int indexOf(const QByteArray &bytes)
{
    return static_cast<quint8>(bytes.at(0)) | static_cast<quint8>(bytes.at(1)) << 8;
}
} // namespace

SimulatedReceiverMemory::SimulatedReceiverMemory(SimulatedBoard &board, int slotCount, QByteArray statusBytes)
    : m_board(board), m_content(std::make_shared<Content>())
{
    for (int index = 0; index < slotCount; ++index) {
        // A cleared slot is nine zero bytes except for its own index, so slot 300 starts 0x2C 0x01
        // followed by seven zeros.
        QByteArray cleared(9, '\0');
        cleared[0] = static_cast<char>(index & 0xFF);
        cleared[1] = static_cast<char>(index >> 8 & 0xFF);
        m_content->records.append(cleared);
    }
    // Eight bytes, seven 0xFF then a zero: the cleared password until eePassword is written.
    m_content->password = QByteArray(7, '\xFF') + QByteArray(1, '\0');

    board.setValue(BluetoothCharacteristicType::eeType, std::move(statusBytes));
    board.onWrite(BluetoothCharacteristicType::eeRead, [content = m_content](const QByteArray &request) {
        // The size test comes first and short-circuits, so indexOf never reads past a request
        // shorter than two bytes; an index past the last slot is also answered with 1.
        if (request.size() != 2 || indexOf(request) >= content->records.size())
            return QList<QByteArray>{QByteArray(1, '\1')};
        return QList<QByteArray>{content->records.at(indexOf(request))};
    });
    board.onWrite(BluetoothCharacteristicType::eeWrite, [content = m_content](const QByteArray &record) {
        // A record that is not nine bytes long, points past the last slot, or names a slot in
        // refusedSlots is not stored; it is counted and acknowledged with 1.
        if (record.size() != 9 || indexOf(record) >= content->records.size() ||
            content->refusedSlots.contains(indexOf(record))) {
            ++content->refusedWrites;
            return QList<QByteArray>{QByteArray(1, '\1')};
        }
        content->records[indexOf(record)] = record;
        return QList<QByteArray>{QByteArray(1, '\0')};
    });
    board.onWrite(BluetoothCharacteristicType::rcSubstitution, [content = m_content](const QByteArray &code) {
        content->linkCodes.append(code);
        // A null linkAck means no acknowledgement at all, while the default one-byte zero is sent
        // back. Every code is recorded either way.
        return content->linkAck.isNull() ? QList<QByteArray>() : QList<QByteArray>{content->linkAck};
    });
    board.onRead(BluetoothCharacteristicType::eePassword, [content = m_content] { return content->password; });
    board.onWrite(BluetoothCharacteristicType::eePassword, [content = m_content](const QByteArray &password) {
        content->password = password;
        return QList<QByteArray>();
    });
    board.onWrite(BluetoothCharacteristicType::eeToggleLock, [content = m_content](const QByteArray &value) {
        // Only the single byte 1 locks the memory; any other value, including an empty one,
        // unlocks it.
        content->locked = value == QByteArray(1, '\1');
        return QList<QByteArray>();
    });
}

} // namespace kelvora::test

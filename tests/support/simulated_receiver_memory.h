#pragma once

#include <memory>

#include <QByteArray>
#include <QList>

#include "support/simulated_board.h"

namespace kelvora::test {

// A receiver memory attached to a simulated board, answering as the radio
// module does: status bytes on eeType, one 9-byte slot per eeRead request (the
// slot index, 2 bytes little-endian), eeWrite storing a slot by the index in
// its first two bytes and acknowledging with 0 (1 for a record it cannot
// store), the password on eePassword and the lock byte on eeToggleLock.
// Independent of the application's codecs, so that a layout fault shows.
class SimulatedReceiverMemory final {
public:
    struct Content {
        QList<QByteArray> records; // 9 bytes each
        QByteArray password;     // as last written; the cleared form at first
        bool locked = false;
        int refusedWrites = 0;
    };

    // slotCount slots, all cleared; the status bytes as given.
    SimulatedReceiverMemory(SimulatedBoard &board, int slotCount, QByteArray statusBytes);

    Content &content() { return *m_content; }
    void setSlot(int index, QByteArray record) { m_content->records[index] = std::move(record); }
    QByteArray slot(int index) const { return m_content->records.at(index); }
    // A remote pressed near the board (notified on rcTransmission while on).
    void press(const QByteArray &frame) { m_board.notify(BluetoothCharacteristicType::rcTransmission, frame); }

private:
    SimulatedBoard &m_board;
    std::shared_ptr<Content> m_content;
};

} // namespace kelvora::test

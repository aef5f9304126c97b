#pragma once

#include <memory>

#include <QByteArray>
#include <QList>
#include <QSet>

#include "support/simulated_board.h"

namespace kelvora::test {

// A receiver memory attached to a simulated board, answering as the radio
// module does: status bytes on eeType, one 9-byte slot per eeRead request (the
// slot index, 2 bytes little-endian), eeWrite storing a slot by the index in
// its first two bytes and acknowledging with 0 (1 for a record it cannot
// store, or for a slot told to refuse), the password on eePassword, the lock
// byte on eeToggleLock and a virtual remote's 3-byte code on rcSubstitution
// (acknowledged with linkAck).
// Independent of the application's codecs, so that a layout fault shows.
class SimulatedReceiverMemory final {
public:
    struct Content {
        QList<QByteArray> records; // 9 bytes each
        QByteArray password;       // as last written; the cleared form at first
        bool locked = false;
        int refusedWrites = 0;
        QSet<int> refusedSlots; // writes of these slots are acknowledged with 1
        QByteArray linkAck = QByteArray(1, '\0');
        QList<QByteArray> linkCodes; // as written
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

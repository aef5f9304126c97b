#pragma once

#include <deque>
#include <memory>

#include <QByteArray>
#include <QStringList>

#include "support/simulated_board.h"

namespace kelvora::test {

// The firmware side of a simulated board's radio module: the 16-byte name
// on fwName, each record written to fwLoad kept and acknowledged (0 unless
// an answer is queued), and a start on fwStart that takes the loaded image
// when it ends with the end-of-file record. The relay reaches the same
// characteristics through the simulated gateway.
class SimulatedFirmware final {
public:
    struct Content {
        QByteArray name = QByteArray(16, '\0');
        QStringList loaded;  // the records since the name was last cleared
        QStringList running; // the image the last start took
        int starts = 0;
        std::deque<QByteArray> recordAnswers; // the next records' acknowledgements
        QByteArray startAnswer = QByteArray(1, '\0');
    };

    explicit SimulatedFirmware(SimulatedBoard &board);

    Content &content() { return *m_content; }
    void setName(const QByteArray &name16) { m_content->name = name16; }
    QString name() const;
    // The board answers the next records' writes with these, in order.
    void queueRecordAnswers(std::initializer_list<QByteArray> answers);

private:
    std::shared_ptr<Content> m_content;
};

} // namespace kelvora::test

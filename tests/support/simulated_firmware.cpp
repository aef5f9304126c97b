/*
 * Gives a simulated board the behaviour of a firmware loader by installing handlers on fwName,
 * fwLoad and fwStart. All three handlers share one Content through a shared_ptr, so the state
 * stays valid after this object is gone, and tests can read and change it through content().
 */
#include "support/simulated_firmware.h"

namespace kelvora::test {

using Type = BluetoothCharacteristicType;

SimulatedFirmware::SimulatedFirmware(SimulatedBoard &board) : m_content(std::make_shared<Content>())
{
    board.onRead(Type::fwName, [content = m_content] { return content->name; });
    board.onWrite(Type::fwName, [content = m_content](const QByteArray &name) {
        content->name = name;
        // Writing the all-zero name starts a new image by forgetting the loaded records.
        if (name == QByteArray(16, '\0'))
            content->loaded.clear();
        return QList<QByteArray>();
    });
    board.onWrite(Type::fwLoad, [content = m_content](const QByteArray &record) {
        content->loaded.append(QString::fromLatin1(record));
        if (content->recordAnswers.empty())
            return QList<QByteArray>{QByteArray(1, '\0')};
        const QByteArray answer = content->recordAnswers.front();
        content->recordAnswers.pop_front();
        return QList<QByteArray>{answer};
    });
    board.onWrite(Type::fwStart, [content = m_content](const QByteArray &) {
        ++content->starts;
        // A start is refused with the byte 1 unless the last loaded record is the end-of-file
        // record. The running image is replaced only when the load is complete and startAnswer is
        // 0.
        const bool complete = !content->loaded.isEmpty() && content->loaded.last() == QStringLiteral(":00000001FF");
        if (complete && content->startAnswer == QByteArray(1, '\0'))
            content->running = content->loaded;
        return QList<QByteArray>{complete ? content->startAnswer : QByteArray(1, '\1')};
    });
}

// The name is cut at its first zero byte, so padding does not show.
QString SimulatedFirmware::name() const
{
    QByteArray name = m_content->name;
    const qsizetype end = name.indexOf('\0');
    return QString::fromLatin1(end < 0 ? name : name.left(end));
}

void SimulatedFirmware::queueRecordAnswers(std::initializer_list<QByteArray> answers)
{
    for (const QByteArray &answer : answers)
        m_content->recordAnswers.push_back(answer);
}

} // namespace kelvora::test

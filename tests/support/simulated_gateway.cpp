/*
 * Simulates the gateway that turns JSON commands into radio exchanges with a simulated board. run
 * serialises commands through m_turn, applies any queued message loss and counts the command
 * before perform runs. perform turns the message into a Plan through planFor, then runs the
 * exchange on a connection of its own: connect, discover, the read or writes, and always a
 * disconnect. The board's answers then fill a reply that carries the ID. Malformed fields raise
 * badMessage, unknown commands raise unknownCommand, and any board failure becomes noAnswer.
 */
#include "support/simulated_gateway.h"

#include <exception>
#include <functional>
#include <optional>

#include <QJsonArray>

#include "core/utils/async_queue.h"

namespace kelvora::test {

namespace {

using Type = BluetoothCharacteristicType;
using namespace std::chrono_literals;

constexpr auto connectTimeout = 5000ms;
constexpr int firmwareNameSize = 16;

QBluetoothUuid serviceOf(Type type)
{
    return QBluetoothUuid(bluetoothServiceUuid(bluetoothCharacteristic(type).service));
}

QBluetoothUuid uuidOf(Type type)
{
    return QBluetoothUuid(bluetoothCharacteristic(type).uuid);
}

// An empty acknowledgement, such as a timed-out one, counts as refused.
bool accepted(const QByteArray &ack)
{
    return !ack.isEmpty() && ack.at(0) == 0;
}

// One exchange with the board on its own connection: a read, plain writes, or
// writes each acknowledged by the next notification (stopping at the first
// refused one).
enum class Mode { read, write, acknowledged };

QCoro::Task<QList<QByteArray>> exchangeOnce(std::shared_ptr<SimulatedBoard> board, Type type, Mode mode,
                                            QList<QByteArray> writes)
{
    const QString device = board->deviceId();
    auto acks = std::make_shared<AsyncQueue<QByteArray>>();
    // The listener is connected before the link is opened, so acknowledgements sent early are
    // already in the queue. Being local, it ends the connection when the coroutine ends.
    QObject listener;
    QObject::connect(board.get(), &BleClient::valueReceived, &listener,
                     [acks, uuid = uuidOf(type)](const QString &, const QBluetoothUuid &,
                                                 const QBluetoothUuid &characteristic, const QByteArray &value) {
                         if (characteristic == uuid)
                             acks->push(value);
                     });

    QList<QByteArray> answers;
    std::exception_ptr failure;
    try {
        co_await board->connectDevice(device, connectTimeout);
        co_await board->discoverServices(device);
        if (mode == Mode::read) {
            answers.append(co_await board->read(device, serviceOf(type), uuidOf(type)));
        } else if (mode == Mode::write) {
            for (const QByteArray &value : writes)
                co_await board->write(device, serviceOf(type), uuidOf(type), value);
        } else {
            co_await board->setNotifyValue(device, serviceOf(type), uuidOf(type), true);
            for (const QByteArray &value : writes) {
                co_await board->write(device, serviceOf(type), uuidOf(type), value);
                // A timeout gives an empty answer, which is refused and ends the loop.
                const std::optional<QByteArray> ack = co_await acks->next(SimulatedGateway::ackTimeout);
                answers.append(ack.value_or(QByteArray()));
                if (!accepted(answers.last()))
                    break;
            }
            // Skipped when a step throws; the disconnect below clears the subscription anyway.
            co_await board->setNotifyValue(device, serviceOf(type), uuidOf(type), false);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await board->disconnectDevice(device);
    } catch (const std::exception &) {
        // The board is gone already; the first failure is the one that counts.
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return answers;
}

// Any std::exception from the board becomes a noAnswer error with the same text.
QCoro::Task<QList<QByteArray>> exchange(std::shared_ptr<SimulatedBoard> board, Type type, Mode mode,
                                        QList<QByteArray> writes = {})
{
    try {
        co_return co_await exchangeOnce(std::move(board), type, mode, std::move(writes));
    } catch (const std::exception &error) {
        throw GatewayError(GatewayError::Kind::noAnswer, QString::fromUtf8(error.what()));
    }
}

[[noreturn]] void badMessage(const QString &key)
{
    throw GatewayError(GatewayError::Kind::badMessage, QStringLiteral("The message has no valid \"%1\"").arg(key));
}

// Each item must be a whole number from 0 to 255. For example, [1, 2.5] or [256] is rejected, and
// so is a missing key or one that is not an array.
QByteArray bytesIn(const QJsonObject &message, const QString &key)
{
    const QJsonValue value = message.value(key);
    if (!value.isArray())
        badMessage(key);
    QByteArray bytes;
    for (const QJsonValue &item : value.toArray()) {
        const double number = item.toDouble(-1);
        if (!item.isDouble() || number < 0 || number > 255 || number != static_cast<int>(number))
            badMessage(key);
        bytes.append(static_cast<char>(static_cast<int>(number)));
    }
    return bytes;
}

QString textIn(const QJsonObject &message, const QString &key)
{
    const QJsonValue value = message.value(key);
    if (!value.isString())
        badMessage(key);
    return value.toString();
}

// A text as one byte per UTF-16 code unit, as the board keeps texts.
QByteArray codeUnits(const QString &text, const QString &key)
{
    QByteArray bytes;
    for (const QChar c : text) {
        // For example, é (233) is kept as one byte, while € is above 255 and rejects the message.
        if (c.unicode() > 255)
            badMessage(key);
        bytes.append(static_cast<char>(c.unicode()));
    }
    return bytes;
}

// Bytes go out as 0 to 255, so a stored 0xff shows as 255, not -1.
QJsonArray numbers(const QByteArray &bytes)
{
    QJsonArray array;
    for (const char byte : bytes)
        array.append(static_cast<quint8>(byte));
    return array;
}

// What the board keeps for a memory without password.
QByteArray clearedPassword()
{
    return QByteArray::fromHex("ffffffffffffff00");
}

// Returns 0 only if every write got an acknowledgement and the last one was accepted. For example,
// three records that stop at a refused second one give two acks, and so 1.
int ret(const QList<QByteArray> &acks, int expected)
{
    return acks.size() == expected && (acks.isEmpty() || accepted(acks.last())) ? 0 : 1;
}

// What a command does on the board, and what of the board's answers goes
// into the reply.
struct Plan {
    Type type;
    Mode mode;
    QList<QByteArray> writes;
    std::function<void(QJsonObject &, const QList<QByteArray> &)> reply;
};

// A missing answer is read as an empty value; text is decoded as Latin-1.
Plan readInto(Type type, const QString &key, bool asText)
{
    return {type, Mode::read, {}, [key, asText](QJsonObject &reply, const QList<QByteArray> &answers) {
                const QByteArray value = answers.value(0);
                reply.insert(key, asText ? QJsonValue(QString::fromLatin1(value)) : QJsonValue(numbers(value)));
            }};
}

Plan acknowledged(Type type, QList<QByteArray> writes)
{
    const int expected = static_cast<int>(writes.size());
    return {type, Mode::acknowledged, std::move(writes), [expected](QJsonObject &reply, const QList<QByteArray> &acks) {
                reply.insert(QStringLiteral("Ret"), ret(acks, expected));
            }};
}

// All validation happens here, before any radio traffic, so a bad or unknown message leaves the
// board's journal untouched.
Plan planFor(const QString &command, const QJsonObject &message)
{
    const auto is = [&command](const char *name) { return command == QLatin1String(name); };
    const QString data = QStringLiteral("Dati");
    const QString password = QStringLiteral("Password");
    const QString name = QStringLiteral("Name");

    if (is("get_diagnostics"))
        return readInto(Type::cbDiagnostics, data, false);
    if (is("get_parameters"))
        return readInto(Type::cbParameters, data, false);
    if (is("get_parametersM2"))
        return readInto(Type::cbParametersM2, data, false);
    if (is("get_password"))
        return readInto(Type::cbPassword, password, true);
    if (is("get_RC_password"))
        return readInto(Type::eePassword, password, true);
    if (is("get_EEpromRC"))
        return readInto(Type::eeType, QStringLiteral("EEprom"), false);
    if (is("get_firmware"))
        return readInto(Type::fwName, name, true);
    if (is("set_parameters"))
        return {Type::cbParameters, Mode::write, {bytesIn(message, data)}, {}};
    if (is("set_parametersM2"))
        return {Type::cbParametersM2, Mode::write, {bytesIn(message, data)}, {}};
    if (is("set_password"))
        return {Type::cbPassword, Mode::write, {codeUnits(textIn(message, password), password)}, {}};
    if (is("set_RC_password")) {
        // The empty text clears the memory's password.
        const QString text = textIn(message, password);
        return {Type::eePassword, Mode::write, {text.isEmpty() ? clearedPassword() : codeUnits(text, password)}, {}};
    }
    if (is("set_firmware")) {
        // Cut to 16 bytes and padded with zeros; "abc" becomes 3 bytes followed by 13 zero bytes.
        QByteArray field = codeUnits(textIn(message, name), name).left(firmwareNameSize);
        field.append(QByteArray(firmwareNameSize - field.size(), '\0'));
        return {Type::fwName, Mode::write, {field}, {}};
    }
    if (is("lock_EEpromRC")) {
        const QJsonValue lock = message.value(QStringLiteral("Lock"));
        if (!lock.isBool())
            badMessage(QStringLiteral("Lock"));
        return {Type::eeToggleLock, Mode::write, {QByteArray(1, lock.toBool() ? 1 : 0)}, {}};
    }
    if (is("read_EEpromRC")) {
        const QJsonValue slot = message.value(QStringLiteral("RC"));
        const int index = slot.toInt(-1);
        if (!slot.isDouble() || index < 0 || index > 0xffff)
            badMessage(QStringLiteral("RC"));
        // The slot index, low byte first; the acknowledgement is the slot.
        QByteArray request(2, '\0');
        // For example, slot 300 is sent as the bytes 0x2C and 0x01.
        request[0] = static_cast<char>(index & 0xff);
        request[1] = static_cast<char>(index >> 8);
        return {Type::eeRead, Mode::acknowledged, {request}, [](QJsonObject &reply, const QList<QByteArray> &acks) {
                    reply.insert(QStringLiteral("RC"), numbers(acks.value(0)));
                }};
    }
    if (is("write_EEpromRC"))
        return acknowledged(Type::eeWrite, {bytesIn(message, data)});
    if (is("load_firmware")) {
        QList<QByteArray> records;
        // Each line is one acknowledged write, and the first refused record stops the load. A
        // trailing CRLF yields an empty last record.
        for (const QString &line : textIn(message, QStringLiteral("Load")).split(QStringLiteral("\r\n")))
            records.append(line.toLatin1());
        return acknowledged(Type::fwLoad, std::move(records));
    }
    if (is("start_firmware"))
        return acknowledged(Type::fwStart, {QByteArray(1, 0x01)});
    throw GatewayError(GatewayError::Kind::unknownCommand, QStringLiteral("Unknown command ") + command);
}

} // namespace

SimulatedGateway::SimulatedGateway(QString id, std::shared_ptr<SimulatedBoard> board)
    : m_id(id), m_replyId(std::move(id)), m_board(std::move(board))
{
}

// Static with a shared_ptr to itself, so the gateway outlives the suspension points. With after 1
// and times 1, the first command passes, the second is lost and the third passes. A lost command
// is not counted and never reaches the board.
QCoro::Task<QJsonObject> SimulatedGateway::run(std::shared_ptr<SimulatedGateway> self, QString command,
                                               QJsonObject message)
{
    auto turn = co_await self->m_turn.lock();
    if (const auto loss = self->m_lost.find(command); loss != self->m_lost.end() && loss->times > 0) {
        if (loss->after > 0) {
            --loss->after;
        } else {
            --loss->times;
            throw GatewayError(GatewayError::Kind::noAnswer, QStringLiteral("The message was lost on its way"));
        }
    }
    ++self->m_commandCount;
    co_return co_await self->perform(std::move(command), std::move(message));
}

// planFor throws before any exchange, so a rejected message costs no connection. Every successful
// reply carries m_replyId as its ID.
QCoro::Task<QJsonObject> SimulatedGateway::perform(QString command, QJsonObject message)
{
    const Plan plan = planFor(command, message);
    const QList<QByteArray> answers = co_await exchange(m_board, plan.type, plan.mode, plan.writes);
    QJsonObject reply;
    reply.insert(QStringLiteral("ID"), m_replyId);
    if (plan.reply)
        plan.reply(reply, answers);
    co_return reply;
}

} // namespace kelvora::test

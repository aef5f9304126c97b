/*
 * Connects the double's two relay endpoints to CloudRelay and carries a command from an HTTP body
 * to a simulated gateway. addRelayRoutes registers async routes whose lambdas copy the shared
 * m_relay pointer. publish and receive both hand that pointer to relay(), and differ only in
 * whether the board's reply goes back. relay() checks the body, matches the message's ID to the
 * topic's device, looks up the gateway and awaits SimulatedGateway::run. attachSeeded turns seed
 * entries into boards and hands each one to attach.
 */
#include "support/cloud_relay.h"

#include <QJsonObject>

namespace kelvora::test {

namespace {

// "devices/{id}/{command}": the gateway id and the command, or nothing.
std::optional<std::pair<QString, QString>> splitTopic(const QString &topic)
{
    // Exactly three levels are needed: "devices/gw1/read" gives ("gw1", "read"), while
    // "devices/gw1", "devices//read" and "devices/gw1/read/" (four levels, the last one empty)
    // give nothing.
    const QStringList levels = topic.split(u'/');
    if (levels.size() != 3 || levels[0] != u"devices" || levels[1].isEmpty() || levels[2].isEmpty())
        return std::nullopt;
    return std::make_pair(levels[1], levels[2]);
}

} // namespace

// The relay's two endpoints; both take {"topic", "message", "timeout"}.
void CloudDouble::addRelayRoutes()
{
    // Each lambda holds its own copy of the shared pointer and passes another to the coroutine, so
    // the relay stays alive for as long as a task runs.
    addAsyncRoute("POST", "/mqtt-handler/publish",
                  [relay = m_relay](CloudRequest request) { return CloudRelay::publish(relay, std::move(request)); });
    addAsyncRoute("POST", "/mqtt-handler/receive",
                  [relay = m_relay](CloudRequest request) { return CloudRelay::receive(relay, std::move(request)); });
}

std::shared_ptr<SimulatedGateway> CloudRelay::attach(const QString &gatewayId, std::shared_ptr<SimulatedBoard> board)
{
    // insert replaces any gateway held under the same id, so the relay no longer reaches the old
    // one.
    auto gateway = std::make_shared<SimulatedGateway>(gatewayId, std::move(board));
    m_gateways.insert(gatewayId, gateway);
    return gateway;
}

int CloudRelay::attachSeeded(const QJsonArray &boards)
{
    using Type = BluetoothCharacteristicType;
    // A missing key reads as an empty string and so gives empty bytes.
    const auto hex = [](const QJsonObject &seed, const char *key) {
        return QByteArray::fromHex(seed.value(QLatin1String(key)).toString().toLatin1());
    };
    int attached = 0;
    for (const QJsonValue &entry : boards) {
        const QJsonObject seed = entry.toObject();
        const QString gatewayId = seed.value(QStringLiteral("gatewayId")).toString();
        // An entry without a gateway id is not counted in the number returned.
        if (gatewayId.isEmpty()) {
            qWarning("Skipping a relay board without \"gatewayId\"");
            continue;
        }
        auto board = std::make_shared<SimulatedBoard>(QStringLiteral("relay-") + gatewayId);
        QByteArray status;
        // Each number becomes one byte: [1, 255] gives 0x01 0xFF.
        for (const QJsonValue &byte : seed.value(QStringLiteral("status")).toArray())
            status.append(char(byte.toInt()));
        board->setValue(Type::eeType, status);
        board->setValue(Type::cbDiagnostics, hex(seed, "boardInfo"));
        board->setValue(Type::cbParameters, hex(seed, "parameters"));
        board->setValue(Type::cbParametersM2, hex(seed, "parametersM2"));
        board->setValue(Type::cbPassword, seed.value(QStringLiteral("password")).toString().toLatin1());
        attach(gatewayId, std::move(board));
        ++attached;
    }
    return attached;
}

QCoro::Task<CloudResponse> CloudRelay::publish(std::shared_ptr<CloudRelay> relay, CloudRequest request)
{
    return CloudRelay::relay(std::move(relay), std::move(request), false);
}

QCoro::Task<CloudResponse> CloudRelay::receive(std::shared_ptr<CloudRelay> relay, CloudRequest request)
{
    return CloudRelay::relay(std::move(relay), std::move(request), true);
}

QCoro::Task<CloudResponse> CloudRelay::relay(std::shared_ptr<CloudRelay> relay, CloudRequest request, bool expectsReply)
{
    const QJsonObject body = request.json().toObject();
    const QJsonValue timeout = body.value(QStringLiteral("timeout"));
    const QJsonValue message = body.value(QStringLiteral("message"));
    const auto target = splitTopic(body.value(QStringLiteral("topic")).toString());
    // A missing "timeout" is undefined, which is neither null nor a number, so it is refused. A
    // body that is not an object yields an empty topic and fails splitTopic.
    if (!target || !message.isObject() || !(timeout.isNull() || timeout.isDouble()))
        co_return CloudResponse::error(400, QStringLiteral("Expected {\"topic\", \"message\", \"timeout\"}"));
    const auto &[gatewayId, command] = *target;
    // The ID must be the same JSON string as the topic's device, so a numeric ID never matches.
    if (message[QStringLiteral("ID")] != QJsonValue(gatewayId))
        co_return CloudResponse::error(400, QStringLiteral("The message's ID is not the topic's device"));

    // isOnline is checked before the command runs, so an offline gateway is handled exactly like
    // an unknown one.
    const std::shared_ptr<SimulatedGateway> gateway = relay->gateway(gatewayId);
    if (!gateway || !gateway->isOnline()) {
        // A broker takes a message whether or not a gateway listens.
        if (!expectsReply)
            co_return CloudResponse::json(QJsonObject());
        co_return CloudResponse::error(504, QStringLiteral("The device did not answer"));
    }
    try {
        // The reply is awaited on both endpoints: publish also waits for the command to finish,
        // then drops what the board answered.
        const QJsonObject reply = co_await SimulatedGateway::run(gateway, command, message.toObject());
        co_return CloudResponse::json(expectsReply ? reply : QJsonObject());
    } catch (const GatewayError &error) {
        // Only the noAnswer kind is treated like an absent gateway. Every other GatewayError kind
        // is answered with 400 and the error's text on both endpoints.
        if (error.kind() != GatewayError::Kind::noAnswer)
            co_return CloudResponse::error(400, QString::fromUtf8(error.what()));
        if (!expectsReply)
            co_return CloudResponse::json(QJsonObject());
        co_return CloudResponse::error(504, QString::fromUtf8(error.what()));
    }
}

} // namespace kelvora::test

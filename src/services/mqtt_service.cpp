/*
 * Logs MQTT commands and forwards them to the cloud relay through MqttRepository, and checks that
 * a command's reply names the device it was sent to.
 */
#include "services/mqtt_service.h"

#include <QJsonDocument>
#include <QLoggingCategory>

#include "models/api/json_record_error.h"
#include "models/mqtt/mqtt_keys.h"
#include "repositories/mqtt_repository/mqtt_repository.h"

namespace kelvora {

Q_LOGGING_CATEGORY(lcMqtt, "kelvora.mqtt", QtFatalMsg)

namespace {
// One-line JSON text, so each logged message stays on a single log line.
QString compact(const QJsonObject &json)
{
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}
} // namespace

MqttService::MqttService(std::shared_ptr<ApiClient> client) : m_client(std::move(client)) {}

QCoro::Task<> MqttService::publish(MqttApiRequest request)
{
    qCDebug(lcMqtt).noquote() << "Publishing MQTT message:" << compact(request.toLogJson());
    co_await MqttRepository(*m_client).publish(std::move(request));
}

QCoro::Task<QJsonObject> MqttService::receive(MqttApiRequest request)
{
    qCDebug(lcMqtt).noquote() << "Receiving MQTT message with request:" << compact(request.toLogJson());
    QJsonObject reply = co_await MqttRepository(*m_client).receive(std::move(request));
    // Only the masked reply is logged; the caller gets the reply as it came.
    qCDebug(lcMqtt).noquote() << "Received MQTT message:" << compact(maskMqttSecrets(reply));
    co_return reply;
}

void MqttService::checkReplyDevice(const char *record, const QString &deviceId, const QString &replyId)
{
    // Gateways are known to echo the id in their own letter case.
    if (replyId.compare(deviceId, Qt::CaseInsensitive) != 0)
        throw JsonRecordError(QLatin1String(record), QString(MqttKeys::id),
                              QStringLiteral("the reply names another device"));
    // Only a difference of letter case gets here, e.g. sent "ab12" and answered "AB12": accepted,
    // and noted at info level.
    if (replyId != deviceId)
        qCInfo(lcMqtt).noquote() << "The reply to" << deviceId << "names it as" << replyId;
}

} // namespace kelvora

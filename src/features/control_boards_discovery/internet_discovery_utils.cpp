/*
 * Probes a gateway over MQTT. It reads the status block and, only when that shows an attached
 * board, asks for the diagnostics block. It turns those bytes into upper-case hex pairs, reads the
 * board's own id from them, looks up that model and parses the diagnostics again with the model's
 * layout. handleGatewaySelection wraps the probe so that any exception yields an empty
 * GatewayProbe.
 */
#include "features/control_boards_discovery/internet_discovery_utils.h"

#include <QLoggingCategory>

#include "models/mqtt/requests/get_diagnostics_mqtt_request.h"
#include "models/mqtt/requests/get_eeprom_rc_mqtt_request.h"
#include "services/control_board_model_service.h"
#include "services/mqtt_service.h"

namespace kelvora {

// With QtFatalMsg as the default level, this category's info messages stay off unless logging
// rules enable them.
Q_LOGGING_CATEGORY(lcInternetDiscovery, "kelvora.internet_discovery", QtFatalMsg)

namespace {
// Zero-padded to two digits: 10 gives "0A", 255 gives "FF".
QString upperHexByte(int value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}
} // namespace

InternetDiscoveryUtils::InternetDiscoveryUtils(std::shared_ptr<MqttService> mqtt,
                                               std::shared_ptr<ControlBoardModelService> models)
    : m_mqtt(std::move(mqtt)), m_models(std::move(models))
{
}

QCoro::Task<GatewayProbe> InternetDiscoveryUtils::handleGatewaySelection(GatewaySimple gateway) const
{
    QCoro::Task<GatewayProbe> probing = probe(m_mqtt, m_models, std::move(gateway));
    try {
        co_return co_await std::move(probing);
    } catch (...) {
        // A gateway that cannot be probed opens nothing.
        co_return GatewayProbe{};
    }
}

QCoro::Task<GatewayProbe> InternetDiscoveryUtils::probe(std::shared_ptr<MqttService> mqtt,
                                                        std::shared_ptr<ControlBoardModelService> models,
                                                        GatewaySimple gateway)
{
    // The relay request refuses an id that is not a single topic level.
    const GetEepromRcMqttResponse status = co_await mqtt->sendCommand(GetEepromRcMqttRequest(gateway.id));
    GatewayProbe found;
    // The status bytes are stored even when no board is attached.
    const Eeprom eeprom = Eeprom::fromProbe(status.data);
    if (eeprom.isBoardConnected()) {
        const GetDiagnosticsMqttResponse diagnostics =
            co_await mqtt->sendCommand(GetDiagnosticsMqttRequest(gateway.id));
        QStringList hex;
        hex.reserve(diagnostics.data.size());
        for (const char value : diagnostics.data)
            hex.append(upperHexByte(static_cast<quint8>(value)));
        // The board names its own model: a gateway's record may name another
        // one, whose layout would put every value at the wrong offset.
        const QString boardId = ControlBoardInfo::fromHex(hex).boardId;
        // A mismatch is only logged; the board's own id picks the model.
        if (boardId != gateway.controlBoardModel.externalCode)
            qCInfo(lcInternetDiscovery).noquote()
                << "Gateway" << gateway.id << "names model" << gateway.controlBoardModel.externalCode
                << "but its board is" << boardId;
        ControlBoardModel model = co_await models->findOneByBoardId(boardId);
        // Parsed again with the model's diagnostics layout.
        found.boardInfo = ControlBoardInfo::fromHex(hex, model.settings.diagnostics);
        found.boardModel = std::move(model);
    }
    found.eeprom = eeprom;
    co_return found;
}

} // namespace kelvora

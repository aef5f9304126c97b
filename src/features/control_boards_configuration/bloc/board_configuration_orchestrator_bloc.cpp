/*
 * Drives each exchange with one control board over Bluetooth or the MQTT relay: reading its
 * parameter banks, reading diagnostics, writing parameters or a password, and saving a board
 * entry. add starts each event's handler detached. A handler sets a loading status, waits for the
 * shared turn mutex (the entry save does not), then gives a state snapshot and the services to a
 * static worker; failures reach the state through failingWith. Workers check a guarded self after
 * each wait. m_boardBanks holds what the board is known to hold and m_sentBanks what was last
 * sent. A parameter write first compares both with a fresh read.
 */
#include "features/control_boards_configuration/bloc/board_configuration_orchestrator_bloc.h"

#include <QDateTime>
#include <QJsonObject>
#include <QLoggingCategory>

#include "core/exceptions/failures/unknown_failure.h"
#include "core/platform/screen_wake_lock.h"
#include "core/utils/async.h"
#include "core/utils/hex_utils.h"
#include "features/control_boards_configuration/exceptions/failures/board_write_failures.h"
#include "features/control_boards_configuration/utils/board_configuration_document.h"
#include "features/control_boards_configuration/utils/configuration_layout.h"
#include "models/entities/control_board_entry.h"
#include "models/mqtt/requests/get_diagnostics_mqtt_request.h"
#include "models/mqtt/requests/get_parameters_m2_mqtt_request.h"
#include "models/mqtt/requests/get_parameters_mqtt_request.h"
#include "models/mqtt/requests/get_password_mqtt_request.h"
#include "models/mqtt/requests/set_parameters_m2_mqtt_request.h"
#include "models/mqtt/requests/set_parameters_mqtt_request.h"
#include "models/mqtt/requests/set_password_mqtt_request.h"
#include "services/app_service.h"
#include "services/bluetooth_service.h"
#include "services/control_board_entry_service.h"
#include "services/control_board_model_service.h"
#include "services/device_write_journal.h"
#include "services/gateway_service.h"
#include "services/mqtt_service.h"
#include "services/user_service.h"

namespace kelvora {

// With QtFatalMsg as the default level, the warnings logged below stay off unless logging rules
// enable this category.
Q_LOGGING_CATEGORY(lcBoardConfiguration, "kelvora.board_configuration", QtFatalMsg)

using Type = BluetoothCharacteristicType;
using Services = BoardConfigurationOrchestratorBloc::Services;

namespace {

// Gives one string per byte, in order. The cast to quint8 keeps bytes above 0x7f from reaching
// formatByte as negative values.
QStringList hexOf(const QByteArray &bytes)
{
    QStringList hex;
    hex.reserve(bytes.size());
    for (const char byte : bytes)
        hex.append(HexUtils::formatByte(static_cast<quint8>(byte)));
    return hex;
}

// The board takes one byte per character; the set-password screen allows
// letters and digits only, so anything else is refused rather than mangled.
QByteArray passwordBytes(const QString &password)
{
    QByteArray bytes;
    bytes.reserve(password.size());
    // For example, "ab1" gives three bytes, 0x61 0x62 0x31. A single character above 0x7f throws
    // before any byte is returned.
    for (const QChar c : password) {
        if (c.unicode() > 0x7f)
            throw UnknownFailure(QStringLiteral("The board password takes ASCII characters only"));
        bytes.append(static_cast<char>(c.unicode()));
    }
    return bytes;
}

// Reads one block: a characteristic over Bluetooth, a command's "Dati"
// through the relay.
template <class RelayRequest>
QCoro::Task<QStringList> readBlock(Services services, ConnectionType path, QString deviceId, Type type)
{
    // Over Bluetooth the characteristic named by type is read. The relay path ignores type, sends
    // RelayRequest for deviceId and uses the bytes of its reply.
    if (path == ConnectionType::bluetooth) {
        const QByteArray bytes = co_await services.bluetooth->readCharacteristic(deviceId, type);
        co_return hexOf(bytes);
    }
    const auto reply = co_await services.mqtt->sendCommand(RelayRequest(deviceId));
    co_return hexOf(reply.data);
}

// A relayed write is published, and a publish has no outcome: reading the
// value back through the relay is what tells that it reached the board.
QCoro::Task<> confirmRelayed(QCoro::Task<bool> readBack, QString what)
{
    // A false read-back and a std::exception while reading both end in one UnconfirmedWriteFailure
    // naming what, so callers see a single kind of failure for an unconfirmed write.
    std::optional<QString> problem;
    try {
        if (!co_await std::move(readBack))
            problem = QStringLiteral("the board holds another value");
    } catch (const std::exception &error) {
        problem = QString::fromUtf8(error.what());
    }
    if (problem)
        throw UnconfirmedWriteFailure(QStringLiteral("The %1 was not confirmed: %2").arg(what, *problem));
}

template <class ReadRequest>
QCoro::Task<bool> holdsBlock(std::shared_ptr<MqttService> mqtt, QString deviceId, QByteArray expected)
{
    // Compares the whole block byte for byte. One differing byte, or a reply of another length,
    // counts as not held.
    const auto held = co_await mqtt->sendCommand(ReadRequest(std::move(deviceId)));
    co_return held.data == expected;
}

template <class WriteRequest, class ReadRequest>
QCoro::Task<> writeBlock(Services services, ConnectionType path, QString deviceId, Type type, QByteArray bytes)
{
    // A Bluetooth write counts as done when the characteristic write returns; only the relay path
    // reads the block back.
    if (path == ConnectionType::bluetooth) {
        co_await services.bluetooth->writeCharacteristic(deviceId, type, bytes);
        co_return;
    }
    co_await services.mqtt->sendCommand(WriteRequest(deviceId, bytes));
    // The read-back starts only after the publish has been awaited, and it takes the sent bytes as
    // the expected content.
    QCoro::Task<bool> readBack = holdsBlock<ReadRequest>(services.mqtt, deviceId, std::move(bytes));
    co_await confirmRelayed(std::move(readBack), QStringLiteral("parameter write"));
}

QCoro::Task<bool> holdsPassword(std::shared_ptr<MqttService> mqtt, QString deviceId, QString expected)
{
    // The read-back compares the password as text, not as the bytes the Bluetooth path sends.
    const GetPasswordMqttResponse held = co_await mqtt->sendCommand(GetPasswordMqttRequest(std::move(deviceId)));
    co_return held.password == expected;
}

DeviceWriteJournal::Mark noteBoardWrite(const Services &services, const BoardConfigurationOrchestratorState &board)
{
    // The journal entry is named after the model when it is known, else after the board id, else
    // with an empty name.
    return DeviceWriteJournal::begin(
        services.writes.get(), {.kind = DeviceWrite::Kind::board,
                                .connectionType = board.connectionType,
                                .deviceId = board.deviceId,
                                .name = board.boardModel ? board.boardModel->name : board.boardId.value_or(QString())});
}

// Best effort: a desktop without the service must not stop a write.
QCoro::Task<> holdScreenOn(bool on)
{
    try {
        if (on)
            co_await ScreenWakeLock::instance().enable();
        else
            co_await ScreenWakeLock::instance().disable();
    } catch (const std::exception &error) {
        qCWarning(lcBoardConfiguration) << "Wake lock unavailable:" << error.what();
    }
}

} // namespace

BoardConfigurationOrchestratorBloc::BoardConfigurationOrchestratorBloc(std::optional<ControlBoardInfo> boardInfo,
                                                                       std::optional<QString> boardId,
                                                                       ConnectionType connectionType, QString deviceId,
                                                                       Services services, QObject *parent)
    : Bloc<State>(
          [&] {
              // The base class needs a finished state at construction, so a lambda called at once
              // builds it; every other field keeps its default.
              State initial;
              initial.connectionType = connectionType;
              initial.deviceId = std::move(deviceId);
              initial.boardId = std::move(boardId);
              initial.boardInfo = std::move(boardInfo);
              return initial;
          }(),
          parent),
      m_services(std::move(services))
{
}

BoardConfigurationOrchestratorBloc::~BoardConfigurationOrchestratorBloc() = default;

void BoardConfigurationOrchestratorBloc::add(BoardConfigurationOrchestratorEvent event)
{
    // Events arriving after close are dropped. Each handler starts detached, so add returns before
    // the exchange ends, and overlapping events only queue up at the turn mutex.
    if (isClosed())
        return;
    std::visit(
        [this](auto &&e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, ConfigurationRequested>)
                runDetached(onConfigurationRequested());
            else if constexpr (std::is_same_v<E, SaveParametersRequested>)
                runDetached(onSaveParametersRequested());
            else if constexpr (std::is_same_v<E, SavePasswordRequested>)
                runDetached(onSavePasswordRequested(e.password));
            else if constexpr (std::is_same_v<E, DiagnosticsRequested>)
                runDetached(onDiagnosticsRequested());
            else if constexpr (std::is_same_v<E, SaveConfigurationRequested>)
                runDetached(onSaveConfigurationRequested(e.name, e.address));
        },
        event);
}

QCoro::Task<std::optional<QString>> BoardConfigurationOrchestratorBloc::advancedModeCode() const
{
    // The static reader gets its own share of the app service, so the read does not depend on the
    // bloc staying alive.
    return readAdvancedModeCode(m_services.app);
}

QCoro::Task<std::optional<QString>>
BoardConfigurationOrchestratorBloc::readAdvancedModeCode(std::shared_ptr<AppService> app)
{
    // Reads the nested password under control_board_configuration_advanced_mode. A missing key, a
    // non-string or a string shorter than six characters gives nullopt; a longer string is cut, so
    // "abcdefgh" yields "abcdef".
    const QJsonObject properties = co_await app->getAppProperties();
    const QJsonValue code = properties.value(QStringLiteral("control_board_configuration_advanced_mode"))
                                .toObject()
                                .value(QLatin1String("password"));
    if (!code.isString() || code.toString().size() < 6)
        co_return std::nullopt;
    co_return code.toString().left(6);
}

ErrorUtils::FailureHandler BoardConfigurationOrchestratorBloc::failingWith(Self self, Mark mark)
{
    // The handler logs every failure, even after the bloc is gone. Only a living bloc receives the
    // mark, which sets the failing status, together with a clone of the error, in a single update.
    return [self, mark = std::move(mark)](const CustomException &error, const ApiError *) {
        qCWarning(lcBoardConfiguration) << "Board operation failed:" << error.className() << error.message();
        if (!self)
            return;
        self->update([&](State &s) {
            mark(s);
            s.error = error.clone();
        });
    };
}

// Configuration read

QCoro::Task<> BoardConfigurationOrchestratorBloc::onConfigurationRequested()
{
    Self self(this);
    // A radio module without a board behind it: nothing to read.
    if (!state().boardInfo || !state().boardId)
        co_return;
    // Loading is shown before waiting for the turn, so a read queued behind a write already
    // appears as loading.
    update([](State &s) { s.readStatus = ConfigurationReadStatus::loading; });
    // The mutex is held through a local shared_ptr so that it outlives the bloc if the bloc is
    // destroyed while the guard waits or holds it.
    const std::shared_ptr<AsyncMutex> turn = m_boardTurn;
    AsyncMutex::Guard guard = co_await turn->lock();
    if (!self)
        co_return;
    // state() is copied after the turn is won, so the worker sees what earlier operations left
    // behind, not the state from when the event arrived.
    co_await ErrorUtils::runWithErrorHandling(
        readConfiguration(self, m_services, state()),
        failingWith(self, [](State &s) { s.readStatus = ConfigurationReadStatus::failure; }));
}

QCoro::Task<> BoardConfigurationOrchestratorBloc::readConfiguration(Self self, Services services, State board)
{
    // The model decides how many banks are read: the second bank is read only for two or more
    // engines.
    const ControlBoardModel model = co_await services.models->findOneByBoardId(*board.boardId);
    if (!self)
        co_return;
    self->update([&model](State &s) {
        s.readStatus = ConfigurationReadStatus::loading;
        s.boardModel = model;
    });
    QStringList first = co_await readBlock<GetParametersMqttRequest>(services, board.connectionType, board.deviceId,
                                                                     Type::cbParameters);
    std::optional<QStringList> second;
    if (model.settings.enginesNumber >= 2)
        second = co_await readBlock<GetParametersM2MqttRequest>(services, board.connectionType, board.deviceId,
                                                                Type::cbParametersM2);
    // self is checked only after both reads; if the bloc went away in the meantime, nothing is
    // stored.
    if (!self)
        co_return;
    // If this check throws, the document, m_boardBanks and m_sentBanks keep their previous
    // contents, and the handler marks the read as failed.
    ConfigurationLayout::of(model.settings).requireComplete(first, second);
    // Only a complete read reaches the document.
    self->m_boardBanks = BoardBanks{first, second};
    // Sent banks are cleared because the fresh read is now the baseline for the stale check.
    self->m_sentBanks = {};
    services.document->replaceBanks(std::move(first), std::move(second));
    self->update([](State &s) {
        s.readStatus = ConfigurationReadStatus::success;
        s.configurationLoaded = true;
    });
}

// Diagnostics

QCoro::Task<> BoardConfigurationOrchestratorBloc::onDiagnosticsRequested()
{
    Self self(this);
    // Diagnostics share the turn and readStatus with the configuration read, so a failure here
    // also shows as a failed read.
    update([](State &s) { s.readStatus = ConfigurationReadStatus::loading; });
    const std::shared_ptr<AsyncMutex> turn = m_boardTurn;
    AsyncMutex::Guard guard = co_await turn->lock();
    if (!self)
        co_return;
    co_await ErrorUtils::runWithErrorHandling(
        readDiagnostics(self, m_services, state()),
        failingWith(self, [](State &s) { s.readStatus = ConfigurationReadStatus::failure; }));
}

QCoro::Task<> BoardConfigurationOrchestratorBloc::readDiagnostics(Self self, Services services, State board)
{
    // Decoding needs the model's layout: no exchange without one.
    if (!board.boardModel)
        throw UnknownFailure(QStringLiteral("Diagnostics need the board model"));
    const QStringList hex = co_await readBlock<GetDiagnosticsMqttRequest>(services, board.connectionType,
                                                                          board.deviceId, Type::cbDiagnostics);
    // The hex is decoded with the model's diagnostics layout, and the result replaces boardInfo as
    // a whole.
    ControlBoardInfo info = ControlBoardInfo::fromHex(hex, board.boardModel->settings.diagnostics);
    if (!self)
        co_return;
    self->update([&info](State &s) {
        s.readStatus = ConfigurationReadStatus::success;
        s.boardInfo = std::move(info);
    });
}

// Parameter write

QCoro::Task<> BoardConfigurationOrchestratorBloc::onSaveParametersRequested()
{
    Self self(this);
    // The wake lock goes on before the turn is awaited. The nested ifs, rather than early returns,
    // keep the final line reachable, so the lock is released even when the bloc is gone.
    co_await holdScreenOn(true);
    if (self) {
        update([](State &s) { s.writeStatus = ConfigurationWriteStatus::loading; });
        const std::shared_ptr<AsyncMutex> turn = m_boardTurn;
        AsyncMutex::Guard guard = co_await turn->lock();
        if (self) {
            co_await ErrorUtils::runWithErrorHandling(
                writeParameters(self, m_services, state()),
                failingWith(self, [](State &s) { s.writeStatus = ConfigurationWriteStatus::failure; }));
        }
    }
    co_await holdScreenOn(false);
}

QCoro::Task<> BoardConfigurationOrchestratorBloc::writeParameters(Self self, Services services, State board)
{
    // Another board's block may still be in the document.
    if (!board.configurationLoaded || !board.boardModel || !self || !self->m_boardBanks)
        throw ConfigurationNotLoadedFailure(QStringLiteral("No block of this board to write"));
    // Without a living bloc or a read baseline there is nothing to compare the board with, hence
    // the check above. The baseline is copied, so the stale check compares with the banks as they
    // stood when this write began.
    const BoardBanks read = *self->m_boardBanks;
    // Both banks are taken before the first write, so a bank that cannot be
    // encoded fails the write before anything reaches the board.
    const BoardConfigurationDocument &document = *services.document;
    // These are the bytes to send. When parametersM2() has no value, the second write is skipped.
    QByteArray first = document.parameters();
    std::optional<QByteArray> second = document.parametersM2();
    ConfigurationLayout::of(board.boardModel->settings)
        .requireComplete(document.parametersHex(), document.parametersM2Hex());
    // The board is read again and must hold either the banks last read or the banks last sent;
    // otherwise the write stops before anything is sent.
    co_await requireUnchanged(services, board, read, self ? self->m_sentBanks : SentBanks{});
    if (!self)
        co_return;
    // The journal mark is kept in a local until this coroutine returns, so it covers both bank
    // writes.
    const DeviceWriteJournal::Mark writing = noteBoardWrite(services, board);

    const QStringList firstHex = hexOf(first);
    // The sent bank is recorded before the write. If a relayed write reaches the board but its
    // confirmation fails, the next stale check still accepts what the board then holds.
    self->m_sentBanks.first = firstHex;
    co_await writeBlock<SetParametersMqttRequest, GetParametersMqttRequest>(
        services, board.connectionType, board.deviceId, Type::cbParameters, std::move(first));
    if (!self)
        co_return;
    // What the board holds now, also when the second bank fails.
    self->m_boardBanks->first = firstHex;
    if (second) {
        const QStringList secondHex = hexOf(*second);
        // The second bank follows the same order. A failure here leaves the first bank already
        // written and recorded in m_boardBanks.
        self->m_sentBanks.second = secondHex;
        co_await writeBlock<SetParametersM2MqttRequest, GetParametersM2MqttRequest>(
            services, board.connectionType, board.deviceId, Type::cbParametersM2, std::move(*second));
        if (!self)
            co_return;
        self->m_boardBanks->second = secondHex;
    }
    self->update([](State &s) { s.writeStatus = ConfigurationWriteStatus::success; });
}

QCoro::Task<> BoardConfigurationOrchestratorBloc::requireUnchanged(Services services, State board, BoardBanks read,
                                                                   SentBanks sent)
{
    // The second bank is read only when the baseline has one. For a one-bank board both sides stay
    // nullopt and compare equal.
    const QStringList first = co_await readBlock<GetParametersMqttRequest>(services, board.connectionType,
                                                                           board.deviceId, Type::cbParameters);
    std::optional<QStringList> second;
    if (read.second)
        second = co_await readBlock<GetParametersM2MqttRequest>(services, board.connectionType, board.deviceId,
                                                                Type::cbParametersM2);
    // Example: the read held A, and a previous write sent B whose confirmation failed. A board now
    // holding B passes; one holding C fails. A missing second bank matches only through the read
    // baseline, because a missing sent value never counts.
    const bool firstKnown = first == read.first || first == sent.first;
    const bool secondKnown = second == read.second || (second && second == sent.second);
    if (!firstKnown || !secondKnown)
        throw StaleConfigurationFailure(QStringLiteral("The board's block changed since it was read"));
}

// Password write

QCoro::Task<> BoardConfigurationOrchestratorBloc::onSavePasswordRequested(QString password)
{
    Self self(this);
    // A password write shares writeStatus and the turn with the parameter write, but it takes no
    // wake lock.
    update([](State &s) { s.writeStatus = ConfigurationWriteStatus::loading; });
    const std::shared_ptr<AsyncMutex> turn = m_boardTurn;
    AsyncMutex::Guard guard = co_await turn->lock();
    if (!self)
        co_return;
    co_await ErrorUtils::runWithErrorHandling(
        writePassword(self, m_services, state(), std::move(password)),
        failingWith(self, [](State &s) { s.writeStatus = ConfigurationWriteStatus::failure; }));
}

QCoro::Task<> BoardConfigurationOrchestratorBloc::writePassword(Self self, Services services, State board,
                                                                QString password)
{
    // The journal mark is taken before either path starts and is held until the coroutine returns.
    const DeviceWriteJournal::Mark writing = noteBoardWrite(services, board);
    // On Bluetooth, passwordBytes runs before the write call, so a non-ASCII password fails with
    // nothing sent. The relay path sends the password as text and then reads it back.
    if (board.connectionType == ConnectionType::bluetooth)
        co_await services.bluetooth->writeCharacteristic(board.deviceId, Type::cbPassword, passwordBytes(password));
    else {
        co_await services.mqtt->sendCommand(SetPasswordMqttRequest(board.deviceId, password));
        QCoro::Task<bool> readBack = holdsPassword(services.mqtt, board.deviceId, std::move(password));
        co_await confirmRelayed(std::move(readBack), QStringLiteral("password write"));
    }
    if (self)
        self->update([](State &s) { s.writeStatus = ConfigurationWriteStatus::success; });
}

// Saving a board entry

QCoro::Task<> BoardConfigurationOrchestratorBloc::onSaveConfigurationRequested(QString name, QString address)
{
    Self self(this);
    // The save takes no turn. It reads the document and calls the entry, user and gateway services
    // but never the board, so it can run beside a board exchange.
    update([](State &s) { s.saveStatus = ConfigurationSaveStatus::loading; });
    co_await ErrorUtils::runWithErrorHandling(
        saveConfiguration(self, m_services, state(), std::move(name), std::move(address)),
        failingWith(self, [](State &s) { s.saveStatus = ConfigurationSaveStatus::failure; }));
}

QCoro::Task<> BoardConfigurationOrchestratorBloc::saveConfiguration(Self self, Services services, State board,
                                                                    QString name, QString address)
{
    // The layout check runs before any service call, so an incomplete document fails the save
    // without sending a request.
    if (!board.configurationLoaded || !board.boardModel)
        throw ConfigurationNotLoadedFailure(QStringLiteral("No block of this board to save"));
    const BoardConfigurationDocument &document = *services.document;
    ConfigurationLayout::of(board.boardModel->settings)
        .requireComplete(document.parametersHex(), document.parametersM2Hex());
    // The configuration text is taken from the document before the awaits below, so later edits do
    // not change what is saved.
    const QString configuration = document.savedConfiguration().toJson();
    const User user = co_await services.users->findMe();
    // The earlier build saves over the internet only through a gateway that a
    // pulled entry names; a gateway it does not know fails the save.
    std::optional<GatewayRelation> gateway;
    // In every other case gateway stays empty.
    if (board.connectionType == ConnectionType::internet && services.variant == BuildVariant::previous) {
        const previous::GatewaySimple found = co_await services.gateways->findOneByGatewayId(board.deviceId);
        gateway = found.toRelation();
    }
    if (!board.boardModel)
        throw UnknownFailure(QStringLiteral("A board entry needs the board model"));
    if (!board.boardInfo)
        throw UnknownFailure(QStringLiteral("A board entry needs the board information"));
    ControlBoardEntry entry;
    entry.name = std::move(name);
    entry.address = std::move(address);
    // For a new entry, creation and update times are the same moment. The firmware version comes
    // from the board information read earlier.
    entry.createdAt = QDateTime::currentDateTime();
    entry.updatedAt = entry.createdAt;
    entry.user = user.toRelation();
    entry.controlBoardModel = board.boardModel->toRelation();
    entry.gateway = gateway;
    entry.configuration = configuration;
    entry.firmwareVersion = board.boardInfo->firmwareVersion;
    co_await services.entries->create(std::move(entry));
    if (self)
        self->update([](State &s) { s.saveStatus = ConfigurationSaveStatus::success; });
}

} // namespace kelvora

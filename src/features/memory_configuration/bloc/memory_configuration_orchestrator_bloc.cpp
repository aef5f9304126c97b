#include "features/memory_configuration/bloc/memory_configuration_orchestrator_bloc.h"

#include <exception>

#include <QHash>
#include <QLoggingCategory>

#include "core/di/service_locator.h"
#include "core/enums/role.h"
#include "core/exceptions/failures/bluetooth_failures.h"
#include "core/exceptions/warnings/memory_warnings.h"
#include "core/platform/screen_wake_lock.h"
#include "core/utils/async.h"
#include "core/utils/async_queue.h"
#include "core/utils/byte_stream.h"
#include "core/utils/error_hooks.h"
#include "core/utils/error_utils.h"
#include "features/memory_configuration/exceptions/failures/remote_failures.h"
#include "features/memory_configuration/exceptions/warnings/remote_warnings.h"
#include "features/memory_configuration/memory_configuration_utils.h"
#include "features/memory_configuration/utils/memory_codec.h"
#include "features/memory_configuration/utils/memory_slot_record.h"
#include "features/memory_configuration/utils/remote_codec.h"
#include "models/mqtt/requests/get_eeprom_rc_mqtt_request.h"
#include "models/mqtt/requests/get_rc_password_mqtt_request.h"
#include "models/mqtt/requests/lock_eeprom_rc_mqtt_request.h"
#include "models/mqtt/requests/read_eeprom_rc_mqtt_request.h"
#include "models/mqtt/requests/set_rc_password_mqtt_request.h"
#include "models/mqtt/requests/write_eeprom_rc_mqtt_request.h"
#include "services/bluetooth/bluetooth_exchange.h"
#include "services/bluetooth_service.h"
#include "services/memory_service.h"
#include "services/mqtt_service.h"
#include "services/remote_service.h"
#include "services/settings_service.h"
#include "services/user_service.h"

namespace kelvora {

namespace {
// The codec decodes with the user's default channels, which the settings keep.
QCoro::Task<Remote> decodeRemote(QByteArray data, RemoteParseOptions options = {})
{
    QMap<int, int> channels;
    if (!options.keepRecordChannel) {
        QCoro::Task<QMap<int, int>> read = serviceLocator().get<SettingsService>().getRemotesDefaultConfiguration();
        channels = co_await std::move(read);
    }
    co_return serviceLocator().get<RemoteCodec>().parseRemoteData(data, options, channels);
}
} // namespace

// Off by default, as every category; codes never go into it: they open gates.
Q_LOGGING_CATEGORY(lcMemoryConfiguration, "kelvora.memory_configuration", QtFatalMsg)

using Type = BluetoothCharacteristicType;
using Bloc_ = MemoryConfigurationOrchestratorBloc;

// Radio frames of one listening run (learning or search). Stopping closes the
// queue and marks the run, so a continuation that resumes later sees it.
struct MemoryConfigurationOrchestratorBloc::Listening {
    QString deviceId;
    Timings timings;
    AsyncQueue<QByteArray> frames;
    std::shared_ptr<ByteStreamSubscription> subscription;
    std::optional<Remote> found;
    bool stopped = false;

    void stop()
    {
        stopped = true;
        if (subscription)
            subscription->cancel();
        frames.close();
    }
};

namespace {

// Waiting for a frame with no end of its own: a stop closes the queue.
constexpr std::chrono::hours idleWait{1};

// The caller awaits this task, so its result lives long enough.
template <class T> QCoro::Task<> storeResult(QCoro::Task<T> task, std::optional<T> *into)
{
    into->emplace(co_await std::move(task));
}

bool accepted(const QByteArray &ack)
{
    return !ack.isEmpty() && ack.at(0) == 0;
}

// Unsubscribes when subscribed and closes, whatever failed before.
QCoro::Task<> release(BluetoothExchange *exchange, bool subscribed, Type type)
{
    if (subscribed) {
        QCoro::Task<> unsubscribing = exchange->unsubscribeFromNotifications(type);
        try {
            co_await std::move(unsubscribing);
        } catch (...) {
        }
    }
    co_await exchange->close();
}

std::shared_ptr<ByteStreamSubscription> listen(const ByteStreamPtr &stream, AsyncQueue<QByteArray> *frames)
{
    return std::make_shared<ByteStreamSubscription>(
        stream, [frames](const QByteArray &frame) { frames->push(frame); }, [frames] { frames->close(); });
}

// The messages of one acknowledged exchange, sent in order; onReply sees
// each acknowledgement as it comes.
struct SlotRun {
    QList<QByteArray> requests;
    QList<QByteArray> replies;
    std::function<void(qsizetype index, const QByteArray &reply)> onReply;
};

QCoro::Task<> sendAll(std::shared_ptr<SlotRun> run, BleUtils::Send send)
{
    for (qsizetype i = 0; i < run->requests.size(); ++i) {
        run->replies.append(co_await send(run->requests.at(i)));
        if (run->onReply)
            run->onReply(i, run->replies.last());
    }
}

BleUtils::Operation sendingAll(std::shared_ptr<SlotRun> run)
{
    return [run](BleUtils::Send send) { return sendAll(run, std::move(send)); };
}

} // namespace

MemoryConfigurationOrchestratorBloc::MemoryConfigurationOrchestratorBloc(QString deviceId,
                                                                         ConnectionType connectionType,
                                                                         bool isConnected, Timings timings,
                                                                         QObject *parent)
    : Bloc<State>(State::initial(std::move(deviceId), isConnected, connectionType), parent),
      m_timings(std::move(timings))
{
    QObject::connect(this, &StateHolderBase::closed, this, [this] { endListening(); });
}

MemoryConfigurationOrchestratorBloc::~MemoryConfigurationOrchestratorBloc()
{
    // The base closes on destruction, after these members are gone.
    QObject::disconnect(this, &StateHolderBase::closed, this, nullptr);
    endListening();
}

void MemoryConfigurationOrchestratorBloc::endListening()
{
    if (m_learning)
        m_learning->stop();
    if (m_search)
        m_search->stop();
    m_learning.reset();
    m_search.reset();
}

void MemoryConfigurationOrchestratorBloc::add(MemoryConfigurationOrchestratorEvent event)
{
    if (isClosed())
        return;
    std::visit(
        [this](auto &&e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, StartAddRemotesOperation>)
                runDetached(onStartAddRemotes());
            else if constexpr (std::is_same_v<E, StartFindRemoteOperation>)
                runDetached(onStartFindRemote());
            else if constexpr (std::is_same_v<E, StopAddRemotesOperation>)
                onStopAddRemotes();
            else if constexpr (std::is_same_v<E, ResetFoundRemotes>)
                update([](State &s) { s.foundRemotes = {}; });
            else if constexpr (std::is_same_v<E, PrepareMemoryImportOperation>)
                runDetached(onPrepareMemoryImport());
            else if constexpr (std::is_same_v<E, StartMemoryImportOperation>)
                runDetached(onStartMemoryImport());
            else if constexpr (std::is_same_v<E, StartVirtualRemoteLinkingOperation>)
                runDetached(onStartVirtualRemoteLinking(e.code));
            else if constexpr (std::is_same_v<E, SaveMemoryConfigurationRequested>)
                runDetached(onSaveMemoryConfiguration(e.memory, e.password));
            else if constexpr (std::is_same_v<E, RequestPasswordForLockedMemory>)
                runDetached(onRequestPassword());
            else if constexpr (std::is_same_v<E, ResetOrchestratorState>)
                safeEmit(state().reset());
            else if constexpr (std::is_same_v<E, FetchEeTypeRequested>)
                runDetached(onFetchEeType());
            else if constexpr (std::is_same_v<E, RefreshFoundRemotes>)
                onRefreshFoundRemotes(e.remotes);
            else if constexpr (std::is_same_v<E, PasswordVerificationFailed>)
                update([](State &s) {
                    s.importMemoryStatus = ImportMemoryStatus::failure;
                    s.saveMemoryConfigurationStatus = SaveMemoryConfigurationStatus::failure;
                    s.retrievedPassword.reset();
                });
        },
        event);
}

// Radio learning

QCoro::Task<> Bloc_::onStartAddRemotes()
{
    Self self(this);
    if (m_learning)
        m_learning->stop();
    auto learning = std::make_shared<Listening>();
    learning->deviceId = state().deviceId;
    learning->timings = m_timings;
    m_learning = learning;
    update([](State &s) { s.addRemoteStatus = AddRemoteStatus::connecting; });

    QCoro::Task<> work = ErrorUtils::runWithErrorHandling(
        learn(self, learning), [self, learning](const CustomException &error, const ApiError *) {
            // A stopped run reports nothing: its status is already back to initial.
            if (!self || learning->stopped)
                return;
            self->update([&error](State &s) {
                s.addRemoteStatus = AddRemoteStatus::failure;
                s.error = error.clone();
            });
        });
    co_await std::move(work);
    if (self && self->m_learning == learning)
        self->m_learning.reset();
}

QCoro::Task<> Bloc_::learn(Self self, std::shared_ptr<Listening> learning)
{
    BluetoothExchange exchange = co_await serviceLocator().get<BluetoothService>().openExchange(learning->deviceId);
    bool subscribed = false;
    std::exception_ptr error;
    // The task is made outside the try block: the compiler destroys the
    // temporaries of a suspension inside one twice.
    QCoro::Task<> listening = listenIn(self, learning, &exchange, &subscribed, true);
    try {
        co_await std::move(listening);
    } catch (...) {
        error = std::current_exception();
    }
    if (learning->subscription)
        learning->subscription->cancel();
    co_await release(&exchange, subscribed, Type::rcTransmission);
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<> Bloc_::listenIn(Self self, std::shared_ptr<Listening> run, BluetoothExchange *exchange, bool *subscribed,
                              bool learning)
{
    if (run->stopped)
        co_return;
    ByteStreamPtr stream = co_await exchange->subscribeToNotifications(Type::rcTransmission);
    *subscribed = true;
    run->subscription = listen(stream, &run->frames);
    if (run->stopped) {
        run->subscription->cancel();
        co_return;
    }
    if (learning) {
        co_await learnFrames(self, run);
        co_return;
    }
    if (!self)
        co_return;
    self->update([](State &s) { s.findRemoteStatus = FindRemoteStatus::inProgress; });
    std::optional<QByteArray> frame = co_await nextFrame(run, run->timings.searchTimeout);
    if (frame && self && !run->stopped)
        run->found = co_await decodeRemote(*frame);
}

QCoro::Task<> Bloc_::learnFrames(Self self, std::shared_ptr<Listening> learning)
{
    const Timings &timings = learning->timings;
    self->update([](State &s) { s.addRemoteStatus = AddRemoteStatus::inProgress; });
    QList<Remote> working = self->state().foundRemotes;
    QHash<QString, std::chrono::steady_clock::time_point> taken;
    for (const Remote &remote : working)
        taken.insert(remote.code, timings.now());

    for (;;) {
        std::optional<QByteArray> frame = co_await nextFrame(learning, idleWait);
        if (!self || learning->stopped)
            break;
        if (!frame) {
            if (learning->frames.isClosed())
                break;
            continue;
        }

        std::optional<Remote> remote;
        std::exception_ptr undecodable;
        co_await decodeFrame(*frame, &remote, &undecodable);
        if (undecodable) {
            // A key outside the table: listening goes on.
            ErrorHooks::reportUncaught(undecodable);
            continue;
        }
        if (!self || learning->stopped)
            break;

        const auto now = timings.now();
        for (auto it = taken.begin(); it != taken.end();)
            it = now - it.value() > timings.learnWindow ? taken.erase(it) : std::next(it);
        if (taken.contains(remote->code))
            continue;
        taken.insert(remote->code, now);

        bool linked = false;
        const std::optional<Memory> &memory = serviceLocator().get<MemoryConfigurationUtils>().memory();
        if (memory && memory->id)
            linked = co_await serviceLocator().get<RemoteService>().existsInMemory(remote->code, *memory->id);
        if (!self || learning->stopped)
            break;

        const bool known = std::any_of(working.cbegin(), working.cend(),
                                       [&remote](const Remote &r) { return r.code == remote->code; });
        if (!linked && !known) {
            working.append(*remote);
            self->update([&working](State &s) { s.foundRemotes = working; });
        } else {
            self->update([](State &s) {
                s.addRemoteStatus = AddRemoteStatus::warning;
                s.error = std::make_shared<RemoteAlreadyLinked>(
                    QStringLiteral("Remote is already linked to the current memory."));
            });
            self->update([](State &s) { s.addRemoteStatus = AddRemoteStatus::inProgress; });
        }
    }
    if (!learning->stopped && self)
        throw BluetoothOperationFailure(QStringLiteral("The board stopped sending radio frames"));
}

QCoro::Task<> Bloc_::decodeFrame(QByteArray frame, std::optional<Remote> *remote, std::exception_ptr *error)
{
    QCoro::Task<Remote> decoding = decodeRemote(frame);
    try {
        remote->emplace(co_await std::move(decoding));
    } catch (...) {
        *error = std::current_exception();
    }
}

void Bloc_::onStopAddRemotes()
{
    // The learning run unsubscribes and closes its own exchange: a request of
    // ours on the device would wait behind that exchange.
    if (m_learning) {
        m_learning->stop();
        m_learning.reset();
    }
    update([](State &s) { s.addRemoteStatus = AddRemoteStatus::initial; });
}

// Radio search

QCoro::Task<> Bloc_::onStartFindRemote()
{
    Self self(this);
    if (m_search)
        m_search->stop();
    auto search = std::make_shared<Listening>();
    search->deviceId = state().deviceId;
    search->timings = m_timings;
    m_search = search;
    update([](State &s) {
        s.findRemoteStatus = FindRemoteStatus::connecting;
        s.foundRemote.reset();
    });
    QCoro::Task<> work = ErrorUtils::runWithErrorHandling(findRemote(self, search),
                                                          [self](const CustomException &error, const ApiError *) {
                                                              if (!self)
                                                                  return;
                                                              self->update([&error](State &s) {
                                                                  s.findRemoteStatus = FindRemoteStatus::failure;
                                                                  s.error = error.clone();
                                                              });
                                                          });
    co_await std::move(work);
    if (self && self->m_search == search)
        self->m_search.reset();
}

QCoro::Task<> Bloc_::findRemote(Self self, std::shared_ptr<Listening> search)
{
    BluetoothExchange exchange = co_await serviceLocator().get<BluetoothService>().openExchange(search->deviceId);
    bool subscribed = false;
    std::exception_ptr error;
    QCoro::Task<> listening = listenIn(self, search, &exchange, &subscribed, false);
    try {
        co_await std::move(listening);
    } catch (...) {
        error = std::current_exception();
    }
    if (search->subscription)
        search->subscription->cancel();
    co_await release(&exchange, subscribed, Type::rcTransmission);
    if (error)
        std::rethrow_exception(error);
    if (!self || search->stopped)
        co_return;
    if (!search->found)
        throw BluetoothOperationFailure(QStringLiteral("Timeout while finding remote"));
    self->update([&search](State &s) {
        s.foundRemote = search->found;
        s.findRemoteStatus = FindRemoteStatus::success;
    });
}

// The next frame; none once the run ended or the time ran out.
QCoro::Task<std::optional<QByteArray>> Bloc_::nextFrame(std::shared_ptr<Listening> run,
                                                        std::chrono::milliseconds timeout)
{
    QCoro::Task<std::optional<QByteArray>> next = run->frames.next(timeout);
    std::optional<QByteArray> frame;
    try {
        frame = co_await std::move(next);
    } catch (const TimeoutError &) {
    }
    co_return frame;
}

void Bloc_::onRefreshFoundRemotes(const QList<Remote> &remotes)
{
    QList<Remote> kept;
    for (const Remote &found : state().foundRemotes) {
        const bool present = std::any_of(remotes.cbegin(), remotes.cend(), [&found](const Remote &r) {
            return r.type != RemoteType::virtual_ && r.code == found.code;
        });
        if (present)
            kept.append(found);
    }
    update([&kept](State &s) { s.foundRemotes = kept; });
}

// Import

QCoro::Task<QByteArray> Bloc_::readStatusBytes(ConnectionType path, QString deviceId)
{
    if (path == ConnectionType::bluetooth)
        co_return co_await serviceLocator().get<BluetoothService>().readCharacteristic(deviceId, Type::eeType);
    const GetEepromRcMqttResponse reply =
        co_await serviceLocator().get<MqttService>().sendCommand(GetEepromRcMqttRequest(deviceId));
    co_return reply.data;
}

QCoro::Task<> Bloc_::onPrepareMemoryImport()
{
    Self self(this);
    update([](State &s) {
        s.importMemoryStatus = ImportMemoryStatus::inProgress;
        s.importMemoryProgress = 0;
        s.importMemoryTotal = 0;
        s.requestPasswordStatus = RequestPasswordStatus::initial;
    });
    QCoro::Task<> work = ErrorUtils::runWithErrorHandling(prepareImport(self, state().connectionType, state().deviceId),
                                                          [self](const CustomException &error, const ApiError *) {
                                                              if (!self)
                                                                  return;
                                                              self->update([&error](State &s) {
                                                                  s.importMemoryStatus = ImportMemoryStatus::failure;
                                                                  s.error = error.clone();
                                                              });
                                                          });
    co_await std::move(work);
}

QCoro::Task<> Bloc_::prepareImport(Self self, ConnectionType path, QString deviceId)
{
    const QByteArray status = co_await readStatusBytes(path, std::move(deviceId));
    const bool locked = serviceLocator().get<MemoryCodec>().isV6Plus(status);
    if (!self)
        co_return;
    if (locked)
        self->add(RequestPasswordForLockedMemory{});
    else
        self->add(StartMemoryImportOperation{});
}

QCoro::Task<> Bloc_::onStartMemoryImport()
{
    Self self(this);
    co_await ScreenWakeLock::instance().enable();
    if (!self)
        co_return;
    update([](State &s) {
        s.importMemoryStatus = ImportMemoryStatus::inProgress;
        s.importMemoryProgress = 0;
        s.importMemoryTotal = 0;
        s.requestPasswordStatus = RequestPasswordStatus::initial;
        // The screen has compared the user's entry with it by now.
        s.retrievedPassword.reset();
    });
    QCoro::Task<> work = ErrorUtils::runWithErrorHandling(
        importMemory(self, state().connectionType, state().deviceId, m_timings.slotAckTimeout),
        [self](const CustomException &error, const ApiError *) {
            if (!self)
                return;
            self->update([&error](State &s) {
                s.importMemoryStatus = ImportMemoryStatus::failure;
                s.error = error.clone();
            });
        });
    co_await std::move(work);
    co_await ScreenWakeLock::instance().disable();
}

QCoro::Task<> Bloc_::importMemory(Self self, ConnectionType path, QString deviceId,
                                  std::chrono::milliseconds ackTimeout)
{
    QList<QByteArray> records;
    if (path == ConnectionType::bluetooth)
        records = co_await readMemoryOverBluetooth(self, deviceId, ackTimeout);
    else
        records = co_await readMemoryOverRelay(self, deviceId);
    if (!self)
        co_return;
    QList<Remote> remotes = co_await decodeImported(self->state().foundRemotes, records);
    if (!self)
        co_return;
    self->update([&remotes](State &s) { s.foundRemotes = std::move(remotes); });
    self->update([](State &s) { s.importMemoryStatus = ImportMemoryStatus::success; });
}

QCoro::Task<QList<QByteArray>> Bloc_::readMemoryOverBluetooth(Self self, QString deviceId,
                                                              std::chrono::milliseconds ackTimeout)
{
    const MemoryCodec &memories = serviceLocator().get<MemoryCodec>();
    const RemoteCodec &remotes = serviceLocator().get<RemoteCodec>();
    BluetoothExchange exchange = co_await serviceLocator().get<BluetoothService>().openExchange(deviceId);
    const int total = memories.parseSize(co_await exchange.readCharacteristic(Type::eeType));
    if (self) {
        self->update([total](State &s) {
            s.importMemoryTotal = total;
            s.importMemoryProgress = 0;
        });
    }
    auto run = std::make_shared<SlotRun>();
    for (int slot = 0; slot < total; ++slot)
        run->requests.append(remotes.getRemoteIndex(slot));
    run->onReply = [self](qsizetype index, const QByteArray &) {
        if (self)
            self->update([index](State &s) { s.importMemoryProgress = static_cast<int>(index) + 1; });
    };
    if (total > 0)
        co_await exchange.writeNotifySemaphore(BleUtils::Operation(sendingAll(run)), Type::eeRead, ackTimeout);
    co_await exchange.close();
    if (memories.isEmpty(run->replies))
        throw EmptyMemoryWarning(QStringLiteral("Memory is empty"));
    co_return run->replies;
}

QCoro::Task<QList<QByteArray>> Bloc_::readMemoryOverRelay(Self self, QString deviceId)
{
    MqttService &relay = serviceLocator().get<MqttService>();
    const GetEepromRcMqttResponse status = co_await relay.sendCommand(GetEepromRcMqttRequest(deviceId));
    const int total = serviceLocator().get<MemoryCodec>().parseSize(status.data);
    if (self) {
        self->update([total](State &s) {
            s.importMemoryTotal = total;
            s.importMemoryProgress = 0;
        });
    }
    QList<QByteArray> records;
    for (int slot = 0; slot < total; ++slot) {
        const ReadEepromRcMqttResponse reply =
            co_await relay.sendCommand(ReadEepromRcMqttRequest{.id = deviceId, .slot = slot});
        records.append(reply.data);
        if (self)
            self->update([slot](State &s) { s.importMemoryProgress = slot + 1; });
    }
    co_return records;
}

QCoro::Task<QList<Remote>> Bloc_::decodeImported(QList<Remote> found, QList<QByteArray> records)
{
    const RemoteCodec &codec = serviceLocator().get<RemoteCodec>();
    QList<Remote> set;
    const auto addOnce = [&set](const Remote &remote) {
        if (!set.contains(remote))
            set.append(remote);
    };
    for (const Remote &remote : found)
        addOnce(remote);
    int undecodable = 0;
    for (const QByteArray &record : records) {
        std::optional<Remote> remote;
        QString failure;
        bool empty = false;
        QCoro::Task<Remote> decoding = decodeRemote(record, {.hasSlotIndex = true, .keepRecordChannel = true});
        try {
            empty = codec.isEmptyData(record);
            if (!empty)
                remote = co_await std::move(decoding);
        } catch (const CustomException &error) {
            failure = error.message();
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        if (remote) {
            addOnce(*remote);
        } else if (!empty) {
            // One line per import, not per slot; the record holds a code.
            ++undecodable;
            if (undecodable == 1)
                qCWarning(lcMemoryConfiguration).noquote() << "A memory slot could not be read:" << failure;
        }
    }
    if (undecodable > 1)
        qCWarning(lcMemoryConfiguration) << undecodable << "memory slots could not be read";
    co_return set;
}

// Password and status bytes

QCoro::Task<QString> Bloc_::readPassword(ConnectionType path, QString deviceId, bool isConnected)
{
    const User user = co_await serviceLocator().get<UserService>().findMe();
    if (user.role == Role::administrator || !isConnected)
        co_return QString();
    const MemoryCodec &codec = serviceLocator().get<MemoryCodec>();
    std::optional<QString> password;
    if (path == ConnectionType::bluetooth) {
        password = codec.parsePassword(
            co_await serviceLocator().get<BluetoothService>().readCharacteristic(deviceId, Type::eePassword));
    } else {
        const GetRcPasswordMqttResponse reply =
            co_await serviceLocator().get<MqttService>().sendCommand(GetRcPasswordMqttRequest(deviceId));
        QList<int> units;
        for (const QChar unit : reply.password)
            units.append(unit.unicode());
        password = codec.parsePassword(units);
    }
    co_return password.value_or(QString());
}

QCoro::Task<> Bloc_::onRequestPassword()
{
    Self self(this);
    update([](State &s) { s.requestPasswordStatus = RequestPasswordStatus::inProgress; });
    std::optional<QString> password;
    QCoro::Task<> work = ErrorUtils::runWithErrorHandling(
        storeResult(readPassword(state().connectionType, state().deviceId, state().isConnected), &password),
        [self](const CustomException &error, const ApiError *) {
            if (!self)
                return;
            self->update([&error](State &s) {
                s.requestPasswordStatus = RequestPasswordStatus::failure;
                // An import waiting for the password ends with it.
                if (s.importMemoryStatus == ImportMemoryStatus::inProgress)
                    s.importMemoryStatus = ImportMemoryStatus::failure;
                s.error = error.clone();
            });
        });
    co_await std::move(work);
    if (!self || !password)
        co_return;
    update([&password](State &s) {
        s.requestPasswordStatus = RequestPasswordStatus::success;
        s.retrievedPassword = std::move(password);
    });
}

QCoro::Task<> Bloc_::onFetchEeType()
{
    Self self(this);
    update([](State &s) { s.fetchEeTypeStatus = FetchEeTypeStatus::inProgress; });
    std::optional<QByteArray> status;
    QCoro::Task<> work = ErrorUtils::runWithErrorHandling(
        storeResult(readStatusBytes(state().connectionType, state().deviceId), &status),
        [self](const CustomException &error, const ApiError *) {
            if (!self)
                return;
            self->update([&error](State &s) {
                s.fetchEeTypeStatus = FetchEeTypeStatus::failure;
                s.error = error.clone();
            });
        });
    co_await std::move(work);
    if (!self || !status)
        co_return;
    try {
        if (status->isEmpty())
            throw BluetoothOperationFailure(QStringLiteral("Failed to read eeType characteristic."));
        const int size = serviceLocator().get<MemoryCodec>().parseSize(*status);
        const auto byte = [&status](int i) { return static_cast<quint8>(status->at(i)); };
        const bool attached = (byte(0) != 0 && byte(1) == 0) || byte(1) == 1;
        update([size, attached](State &s) {
            s.fetchEeTypeStatus = FetchEeTypeStatus::success;
            s.eeTypeValue = size;
            s.isConnected = attached;
        });
    } catch (const CustomException &error) {
        update([&error](State &s) {
            s.fetchEeTypeStatus = FetchEeTypeStatus::failure;
            s.error = error.clone();
        });
    }
}

// Virtual-remote linking

QCoro::Task<> Bloc_::onStartVirtualRemoteLinking(QString code)
{
    Self self(this);
    update([](State &s) { s.virtualRemoteLinkingStatus = VirtualRemoteLinkingStatus::inProgress; });
    std::optional<bool> linked;
    QCoro::Task<> work = ErrorUtils::runWithErrorHandling(
        storeResult(linkVirtualRemote(state().deviceId, std::move(code), m_timings.linkAckTimeout), &linked),
        [self](const CustomException &error, const ApiError *) {
            if (!self)
                return;
            self->update([&error](State &s) {
                s.virtualRemoteLinkingStatus = VirtualRemoteLinkingStatus::failure;
                s.error = error.clone();
            });
        });
    co_await std::move(work);
    if (self && linked)
        update([](State &s) { s.virtualRemoteLinkingStatus = VirtualRemoteLinkingStatus::success; });
}

QCoro::Task<bool> Bloc_::linkVirtualRemote(QString deviceId, QString code, std::chrono::milliseconds ackTimeout)
{
    const std::optional<quint32> value = Remote::codeValue(code);
    if (!value)
        throw std::invalid_argument("Remote code is not a valid integer");
    auto run = std::make_shared<SlotRun>();
    QByteArray bytes(3, '\0');
    for (int i = 0; i < 3; ++i)
        bytes[i] = static_cast<char>(*value >> (8 * i) & 0xFF);
    run->requests.append(bytes);
    qCDebug(lcMemoryConfiguration) << "Linking a virtual remote";
    BluetoothExchange exchange = co_await serviceLocator().get<BluetoothService>().openExchange(deviceId);
    co_await exchange.writeNotifySemaphore(BleUtils::Operation(sendingAll(run)), Type::rcSubstitution, ackTimeout);
    co_await exchange.close();
    if (run->replies.isEmpty() || !accepted(run->replies.first()))
        throw BluetoothOperationFailure(QStringLiteral("Invalid ACK"));
    co_return true;
}

// Saving

QCoro::Task<> Bloc_::onSaveMemoryConfiguration(Memory memory, std::optional<QString> password)
{
    Self self(this);
    co_await ScreenWakeLock::instance().enable();
    if (!self)
        co_return;
    update([](State &s) {
        s.saveMemoryConfigurationStatus = SaveMemoryConfigurationStatus::inProgress;
        s.writeToMemoryProgress = 0;
        s.retrievedPassword.reset();
    });
    std::optional<bool> saved;
    QCoro::Task<> work = ErrorUtils::runWithErrorHandling(
        storeResult(saveMemory(self, state(), std::move(memory), std::move(password), m_timings.slotAckTimeout),
                    &saved),
        [self](const CustomException &error, const ApiError *) {
            if (!self)
                return;
            self->update([&error](State &s) {
                s.saveMemoryConfigurationStatus = SaveMemoryConfigurationStatus::failure;
                s.error = error.clone();
                s.writeToMemoryProgress = 0;
            });
        });
    co_await std::move(work);
    if (self && saved) {
        update([](State &s) {
            s.saveMemoryConfigurationStatus = SaveMemoryConfigurationStatus::success;
            s.writeToMemoryProgress = 0;
        });
    }
    co_await ScreenWakeLock::instance().disable();
}

QCoro::Task<bool> Bloc_::saveMemory(Self self, State board, Memory memory, std::optional<QString> password,
                                    std::chrono::milliseconds ackTimeout)
{
    // The board first: a memory the board refused is not stored.
    if (board.isConnected)
        co_await writeMemory(self, board, memory, std::move(password), ackTimeout);
    MemoryService &memories = serviceLocator().get<MemoryService>();
    if (memory.id)
        co_await memories.update(std::move(memory));
    else
        co_await memories.create(std::move(memory));
    co_return true;
}

namespace {
// Every slot of the memory type: the remotes, then cleared slots.
QList<QByteArray> slotRecords(const Memory &memory)
{
    const QList<Remote> remotes = memory.remotes.value_or(QList<Remote>());
    std::optional<int> defaultOrder;
    std::optional<int> defaultChannel;
    const auto physical =
        std::find_if(remotes.cbegin(), remotes.cend(), [](const Remote &r) { return r.type != RemoteType::virtual_; });
    // Without a physical remote the codec's own defaults stand in.
    if (physical != remotes.cend() && physical->remoteButtons) {
        if (physical->remoteButtons->isEmpty())
            throw std::invalid_argument("The first physical remote has no button");
        defaultOrder = physical->remoteButtons->first().order;
        defaultChannel = physical->remoteButtons->first().channel;
    }
    const RemoteCodec &codec = serviceLocator().get<RemoteCodec>();
    QList<QByteArray> records;
    for (int slot = 0; slot < memory.memoryType.size; ++slot) {
        records.append(slot < remotes.size()
                           ? codec.encodeRemoteData(slot, remotes.at(slot), defaultOrder, defaultChannel)
                           : MemorySlotRecord::cleared(slot));
    }
    return records;
}

// A save succeeds only when the board took every slot: a refused clearing
// leaves a deleted remote able to open the gate.
void requireSlotsAccepted(const QList<bool> &accepted, qsizetype slotCount)
{
    if (accepted.size() < slotCount || accepted.contains(false))
        throw BluetoothOperationFailure(QStringLiteral("Failed to write all remotes to memory."));
}

struct MemoryWrite {
    QList<QByteArray> records;
    std::function<void(bool accepted)> take;
    QList<bool> accepted;
    // The user chose lock or unlock; "no change" writes neither lock nor password.
    bool lockChanged = false;
    bool lock = false;
    QByteArray passwordBytes;
};

QCoro::Task<> writeOverBluetooth(BluetoothExchange *exchange, std::shared_ptr<MemoryWrite> write,
                                 std::chrono::milliseconds ackTimeout)
{
    auto run = std::make_shared<SlotRun>();
    run->requests = write->records;
    run->onReply = [write](qsizetype, const QByteArray &reply) { write->take(kelvora::accepted(reply)); };
    co_await exchange->writeNotifySemaphore(BleUtils::Operation(sendingAll(run)), Type::eeWrite, ackTimeout);
    requireSlotsAccepted(write->accepted, write->records.size());
    if (!write->lockChanged)
        co_return;
    co_await exchange->writeCharacteristic(Type::eePassword, write->passwordBytes);
    co_await exchange->writeCharacteristic(Type::eeToggleLock, QByteArray(1, write->lock ? 1 : 0));
}
} // namespace

QCoro::Task<> Bloc_::writeMemory(Self self, State board, Memory memory, std::optional<QString> password,
                                 std::chrono::milliseconds ackTimeout)
{
    auto write = std::make_shared<MemoryWrite>();
    write->records = slotRecords(memory);
    write->lockChanged = serviceLocator().get<MemoryConfigurationUtils>().lockChanged;
    write->lock = memory.isBlocked;
    const QString newPassword = password.value_or(QString());
    password.reset();
    write->take = [self, raw = write.get()](bool ok) {
        raw->accepted.append(ok);
        const auto progress = static_cast<int>(raw->accepted.count(true));
        if (ok && self)
            self->update([progress](State &s) { s.writeToMemoryProgress = progress; });
    };

    if (board.connectionType == ConnectionType::bluetooth) {
        // Built before connecting: a password the board cannot hold fails
        // before any slot is written.
        if (write->lockChanged)
            write->passwordBytes = serviceLocator().get<MemoryCodec>().encodePassword(newPassword);
        BluetoothExchange exchange = co_await serviceLocator().get<BluetoothService>().openExchange(board.deviceId);
        QCoro::Task<> writing = exchange.closeAfter(writeOverBluetooth(&exchange, write, ackTimeout));
        co_await std::move(writing);
        co_return;
    }

    MqttService &relay = serviceLocator().get<MqttService>();
    for (const QByteArray &record : write->records) {
        const WriteEepromRcMqttResponse reply =
            co_await relay.sendCommand(WriteEepromRcMqttRequest(board.deviceId, record));
        write->take(reply.success);
    }
    requireSlotsAccepted(write->accepted, write->records.size());
    if (!write->lockChanged)
        co_return;
    co_await relay.sendCommand(SetRcPasswordMqttRequest(board.deviceId, newPassword));
    co_await relay.sendCommand(LockEepromRcMqttRequest{.id = board.deviceId, .lock = write->lock});
}

} // namespace kelvora

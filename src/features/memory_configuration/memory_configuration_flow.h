#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>

#include "core/enums/connection_type.h"
#include "core/utils/device_visit.h"
#include "features/memory_configuration/bloc/memory_configuration_orchestrator_bloc.h"

namespace kelvora {

class ConnectivitySource;
class MemoryTypeService;

// One visit of the memory flow, from the operation choice to the write: owns
// the flow's orchestrator and the memory it edits, and gives its screens the
// services they and their holders use. Its screens share it; it ends with
// the last of them, and a second visit, of this receiver or another, has a
// memory of its own.
class MemoryConfigurationFlow final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoryConfigurationFlow)
public:
    struct Services {
        // None in a build without Bluetooth: it works through the relay only.
        std::shared_ptr<BluetoothService> bluetooth;
        std::shared_ptr<MqttService> mqtt;
        std::shared_ptr<MemoryService> memories;
        std::shared_ptr<MemoryTypeService> memoryTypes;
        std::shared_ptr<RemoteService> remotes;
        std::shared_ptr<SettingsService> settings;
        std::shared_ptr<UserService> users;
        std::shared_ptr<const MemoryCodec> memoryCodec;
        std::shared_ptr<const RemoteCodec> remoteCodec;
        // Notes each memory write while it runs; may be none.
        std::shared_ptr<DeviceWriteJournal> writes;
        // None: the platform's.
        std::shared_ptr<ConnectivitySource> connectivity;
    };

    MemoryConfigurationFlow(QString deviceId, ConnectionType connectionType, bool isConnected, Services services,
                            MemoryConfigurationTimings timings = {}, QObject *parent = nullptr);
    ~MemoryConfigurationFlow() override;

    MemoryConfigurationOrchestratorBloc *orchestrator() const { return m_orchestrator; }
    const std::shared_ptr<MemoryConfigurationDocument> &document() const { return m_document; }
    const Services &services() const { return m_services; }
    // The visit, as its later routes name it.
    const DeviceVisit &visit() const { return m_visit; }

    // The user's default channel of each button.
    QCoro::Task<QMap<int, int>> defaultChannels() const;

    // Each choice of the operation starts afresh: no memory held, nothing
    // found, no operation's status left over.
    void restart();
    // What the signed-in account's write of this receiver that was cut short
    // left to open again.
    enum class KeptWrite {
        // Nothing of it here (or of another account).
        none,
        // Held: the kept remotes and type over the memory as stored now (a
        // receiver holds neither name nor address), or a new memory as kept.
        opened,
        // The kept write's memory was deleted since: nothing is held until the
        // user stores it as new or drops it.
        deletedElsewhere,
    };
    // Afresh, holding what this receiver's write that was cut short under the
    // signed-in account was writing; without a kept write, that account's
    // stored memory `memoryId`.
    QCoro::Task<KeptWrite> openCutShortWrite(std::optional<qint64> memoryId);
    // The name of the kept write's memory, once openCutShortWrite told of it.
    QString cutShortWriteName() const { return m_cutShortName; }
    // Afresh, holding the kept write as a new memory. False when it is gone.
    QCoro::Task<bool> openCutShortWriteAsNew();
    // The user drops the kept write: forgotten with what tells of it.
    QCoro::Task<> dropCutShortWrite();

    // What writing `memory` with that lock choice would do to the signed-in
    // account's kept write of this receiver.
    struct KeptWriteInTheWay {
        enum class Kind {
            // None kept, or this write is of what it holds.
            none,
            // Kept of something else: this write drops it.
            dropped,
            // This write is of it, over a whole memory written since.
            writtenSince,
        };
        Kind kind = Kind::none;
        // The kept write's memory, and when the receiver was written whole since.
        QString name;
        QDateTime since;
    };
    QCoro::Task<KeptWriteInTheWay> keptWriteInTheWay(Memory memory, bool lockChanged);
    // A write of the memory `name` to this receiver, in the user's words.
    QString writeText(const QString &name) const;

private:
    Services m_services;
    DeviceVisit m_visit;
    std::shared_ptr<MemoryConfigurationDocument> m_document;
    MemoryConfigurationOrchestratorBloc *m_orchestrator;
    QString m_cutShortName;
};

} // namespace kelvora

#pragma once

#include <optional>

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include "core/config/build_variant.h"
#include "core/enums/connection_type.h"
#include "core/exceptions/custom_exception.h"

namespace kelvora {

// The write could not be noted before it started, so it was not started.
KELVORA_EXCEPTION_CLASS(DeviceWriteNotRecordedFailure, "failures.device_write_not_recorded", true);

// One write to a receiver memory or a board that leaves it holding part of a
// change when it is cut short.
struct DeviceWrite {
    enum class Kind { memory, board, firmware };

    Kind kind = Kind::memory;
    ConnectionType connectionType = ConnectionType::bluetooth;
    // The Bluetooth address, or the gateway on the relay path.
    QString deviceId;
    // What the user knows it by: the memory's name, the board model's, the firmware file's.
    QString name;
    // A memory that is stored already, to open it again.
    std::optional<qint64> memoryId;
    // The e-mail of the account that wrote; what it wrote is told to it alone.
    QString account;
    QDateTime startedAt;

    // Both write one receiver's memory under one account: one kept write.
    bool sameMemoryWrite(const DeviceWrite &other) const;

    QJsonObject toJson() const;
    static std::optional<DeviceWrite> fromJson(const QJsonObject &json);
    bool operator==(const DeviceWrite &) const = default;
};

// What a device write changes, in the user's words. Through the relay a
// memory goes to whatever receiver is behind the gateway when it is written.
QString deviceWriteText(const DeviceWrite &write);

// The device writes of this run, kept in a small file that is written (and
// synced) before each write starts and again when it ends. A write the run
// did not see end, because the process crashed or the user left while it ran,
// stays in the file; the next run reads it as unfinished until the user has
// been told.
class DeviceWriteJournal final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceWriteJournal)
public:
    // Held for as long as the write runs; dropping it ends the write.
    class Mark {
    public:
        Mark() = default;
        Mark(Mark &&other) noexcept;
        Mark &operator=(Mark &&other) noexcept;
        Mark(const Mark &) = delete;
        Mark &operator=(const Mark &) = delete;
        ~Mark();

        // The write failed with part of it on the device and what it was
        // for not stored: it no longer runs, but it stays in the file, so that
        // the next start tells of it as of one cut short.
        void leaveUnfinished();

    private:
        friend class DeviceWriteJournal;
        Mark(DeviceWriteJournal *journal, qint64 id) : m_journal(journal), m_id(id) {}
        DeviceWriteJournal *m_journal = nullptr;
        qint64 m_id = 0;
    };

    // The build's own file in the application-support folder.
    static QString defaultPath(BuildVariant variant);

    // Reads what an earlier run left unfinished in the file at `path`.
    explicit DeviceWriteJournal(QString path, QObject *parent = nullptr);
    ~DeviceWriteJournal() override;

    // Notes the write in the file before it starts (throws
    // DeviceWriteNotRecordedFailure when it cannot); the write ends with the mark.
    Mark begin(DeviceWrite write);
    // As above; none when the caller has no journal.
    static Mark begin(DeviceWriteJournal *journal, DeviceWrite write);

    QList<DeviceWrite> running() const;
    bool isWriting() const { return !m_running.isEmpty(); }
    // The user leaves while writes run: from now on nothing clears them from
    // the file, so the next start tells what they may have left behind.
    void leaveWhileWriting();

    // The writes an earlier run did not see end, oldest first.
    const QList<DeviceWrite> &unfinished() const { return m_unfinished; }
    // The user has been told of this one.
    void forgetUnfinished(const DeviceWrite &write);
    // The receiver's memory was written whole and stored under the account,
    // or the user dropped what was kept of it: what an earlier write of it
    // there left is settled.
    void settleMemoryWrites(ConnectionType connectionType, const QString &deviceId, const QString &account);

    QString path() const { return m_path; }

signals:
    void runningChanged();

private:
    void end(qint64 id);
    void leave(qint64 id);
    void save() const;

    QString m_path;
    QList<DeviceWrite> m_unfinished;
    // Writes of this run that failed part way: kept for the next start.
    QList<DeviceWrite> m_left;
    QList<QPair<qint64, DeviceWrite>> m_running;
    qint64 m_nextId = 1;
    bool m_leaving = false;
};

} // namespace kelvora

/*
 * Notes device writes in a JSON file, so that a run which ends in the middle of a write leaves a
 * trace the next run can report. DeviceWrite converts to and from one JSON object. The journal
 * keeps three lists: writes read back as unfinished, writes of this run left part way, and running
 * writes keyed by id; save writes all three as one "writes" array through QSaveFile. begin saves
 * before it hands out a Mark, whose destructor or move-assignment calls end, while leaveUnfinished
 * calls leave; after leaveWhileWriting both return early, so running writes stay in the file.
 */
#include "services/device_write_journal.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

#include "core/enums/enum_text.h"
#include "core/extensions/string_extensions.h"

namespace kelvora {

namespace {
// The order must match DeviceWrite::Kind: toJson indexes this array by the enum value and fromJson
// casts the found index back.
const std::array<const char *, 3> kindNames{"memory", "board", "firmware"};

QJsonArray toArray(const QList<DeviceWrite> &writes)
{
    QJsonArray array;
    for (const DeviceWrite &write : writes)
        array.append(write.toJson());
    return array;
}
} // namespace

QString deviceWriteText(const DeviceWrite &write)
{
    // Indexed by Kind as well, so it keeps the same order as kindNames.
    static const QString keys[] = {QStringLiteral("miscellaneous.device_writes.memory"),
                                   QStringLiteral("miscellaneous.device_writes.board"),
                                   QStringLiteral("miscellaneous.device_writes.firmware")};
    // A memory write over the internet goes by relay and gets its own text: kind memory with
    // connectionType internet takes memory_relay, while with bluetooth it takes keys[0].
    const bool relayedMemory =
        write.kind == DeviceWrite::Kind::memory && write.connectionType == ConnectionType::internet;
    return kelvora::tr(relayedMemory ? QStringLiteral("miscellaneous.device_writes.memory_relay")
                                     : keys[static_cast<int>(write.kind)],
                       {{QStringLiteral("name"), write.name}, {QStringLiteral("device"), write.deviceId}});
}

QJsonObject DeviceWrite::toJson() const
{
    // startedAt is written as UTC in ISO form, so fromJson reads back the same instant whatever
    // this machine's time zone.
    QJsonObject json{
        {QStringLiteral("kind"), QString::fromLatin1(kindNames[static_cast<std::size_t>(kind)])},
        {QStringLiteral("connectionType"), enumName(connectionType)},
        {QStringLiteral("deviceId"), deviceId},
        {QStringLiteral("name"), name},
        {QStringLiteral("startedAt"), startedAt.toUTC().toString(Qt::ISODate)},
    };
    // Optional fields are written only when set; fromJson reads a missing memoryId as none and a
    // missing account as empty.
    if (memoryId)
        json.insert(QStringLiteral("memoryId"), *memoryId);
    if (!account.isEmpty())
        json.insert(QStringLiteral("account"), account);
    return json;
}

std::optional<DeviceWrite> DeviceWrite::fromJson(const QJsonObject &json)
{
    DeviceWrite write;
    const QString kind = json.value(QStringLiteral("kind")).toString();
    const auto found = std::find_if(kindNames.begin(), kindNames.end(),
                                    [&kind](const char *name) { return kind == QLatin1String(name); });
    // An unknown kind, or an unknown connection type below, drops the whole record, and the
    // constructor then skips it.
    if (found == kindNames.end())
        return std::nullopt;
    write.kind = static_cast<Kind>(found - kindNames.begin());
    try {
        write.connectionType = enumFromName<ConnectionType>(json.value(QStringLiteral("connectionType")).toString());
    } catch (const EnumParseError &) {
        return std::nullopt;
    }
    write.deviceId = json.value(QStringLiteral("deviceId")).toString();
    write.name = json.value(QStringLiteral("name")).toString();
    // Only a JSON number counts as a memory id; any other value leaves it empty.
    if (json.value(QStringLiteral("memoryId")).isDouble())
        write.memoryId = json.value(QStringLiteral("memoryId")).toInteger();
    write.account = json.value(QStringLiteral("account")).toString();
    // A missing or malformed startedAt gives an invalid QDateTime, and the record is kept all the
    // same.
    write.startedAt = QDateTime::fromString(json.value(QStringLiteral("startedAt")).toString(), Qt::ISODate);
    return write;
}

bool DeviceWrite::sameMemoryWrite(const DeviceWrite &other) const
{
    // Name and memoryId are not compared, so writes of two different memories to one receiver
    // under one account count as one kept write.
    return kind == Kind::memory && other.kind == Kind::memory && connectionType == other.connectionType &&
           deviceId == other.deviceId && account == other.account;
}

// The source loses its journal pointer, so only one Mark ends the write.
DeviceWriteJournal::Mark::Mark(Mark &&other) noexcept
    : m_journal(std::exchange(other.m_journal, nullptr)), m_id(other.m_id)
{
}

DeviceWriteJournal::Mark &DeviceWriteJournal::Mark::operator=(Mark &&other) noexcept
{
    if (this != &other) {
        // The write this Mark held is ended first, just as dropping the Mark would end it.
        if (m_journal)
            m_journal->end(m_id);
        m_journal = std::exchange(other.m_journal, nullptr);
        m_id = other.m_id;
    }
    return *this;
}

DeviceWriteJournal::Mark::~Mark()
{
    if (m_journal)
        m_journal->end(m_id);
}

void DeviceWriteJournal::Mark::leaveUnfinished()
{
    // Clearing the pointer first keeps the destructor from ending the write a second time; leave
    // ends it itself.
    if (m_journal)
        std::exchange(m_journal, nullptr)->leave(m_id);
}

QString DeviceWriteJournal::defaultPath(BuildVariant variant)
{
    // Each build variant has its own file, so neither build reads the other's writes.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(variant == BuildVariant::previous ? QStringLiteral("device_writes_previous.json")
                                                    : QStringLiteral("device_writes.json"));
}

DeviceWriteJournal::DeviceWriteJournal(QString path, QObject *parent) : QObject(parent), m_path(std::move(path))
{
    QFile file(m_path);
    // A missing or unreadable file leaves the unfinished list empty; no file is created until the
    // first save.
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A file that does not read (cut off by the crash it reports) tells nothing usable.
    const QJsonArray writes =
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("writes")).toArray();
    // Running and left writes of the earlier run both come back as unfinished; board and firmware
    // writes never match sameMemoryWrite, so each of them is kept.
    for (const QJsonValue &value : writes) {
        const std::optional<DeviceWrite> write = DeviceWrite::fromJson(value.toObject());
        // One receiver keeps one write an account may resume: told once, as the first cut.
        if (write && std::none_of(m_unfinished.cbegin(), m_unfinished.cend(),
                                  [&write](const DeviceWrite &told) { return told.sameMemoryWrite(*write); }))
            m_unfinished.append(*write);
    }
}

// Marks that outlive the journal end nothing: they hold a plain pointer, so the
// journal must outlive every write, as the application's does.
DeviceWriteJournal::~DeviceWriteJournal() = default;

DeviceWriteJournal::Mark DeviceWriteJournal::begin(DeviceWrite write)
{
    // A startedAt the caller set is kept; otherwise this machine's local time is used.
    if (!write.startedAt.isValid())
        write.startedAt = QDateTime::currentDateTime();
    const qint64 id = m_nextId++;
    // The write joins the running list before the save, so it is in the file before the device is
    // touched; if the save throws, it is taken out again and the failure reaches the caller.
    m_running.append({id, std::move(write)});
    try {
        save();
    } catch (...) {
        m_running.removeLast();
        throw;
    }
    // The signal comes only after a save that succeeded.
    emit runningChanged();
    return Mark(this, id);
}

DeviceWriteJournal::Mark DeviceWriteJournal::begin(DeviceWriteJournal *journal, DeviceWrite write)
{
    return journal ? journal->begin(std::move(write)) : Mark();
}

QList<DeviceWrite> DeviceWriteJournal::running() const
{
    QList<DeviceWrite> writes;
    for (const auto &[id, write] : m_running)
        writes.append(write);
    return writes;
}

void DeviceWriteJournal::leaveWhileWriting()
{
    m_leaving = true;
}

void DeviceWriteJournal::forgetUnfinished(const DeviceWrite &write)
{
    // removeOne compares whole records with operator==, so only an exact copy from unfinished() is
    // removed; when none matches, nothing is saved.
    if (!m_unfinished.removeOne(write))
        return;
    try {
        save();
    } catch (const std::exception &) {
        // Told again at the next start: better than not at all.
    }
}

void DeviceWriteJournal::settleMemoryWrites(ConnectionType connectionType, const QString &deviceId,
                                            const QString &account)
{
    const DeviceWrite written{
        .kind = DeviceWrite::Kind::memory, .connectionType = connectionType, .deviceId = deviceId, .account = account};
    const auto settled = [&written](const DeviceWrite &write) { return write.sameMemoryWrite(written); };
    // Matching memory writes leave both lists; the file is rewritten only when at least one went.
    if (m_unfinished.removeIf(settled) + m_left.removeIf(settled) == 0)
        return;
    try {
        save();
    } catch (const std::exception &) {
        // Told again at the next start, and found written: better than not at all.
    }
}

void DeviceWriteJournal::end(qint64 id)
{
    // After leaveWhileWriting the write stays in the running list and in the file, and
    // runningChanged is not emitted.
    if (m_leaving)
        return;
    m_running.removeIf([id](const auto &entry) { return entry.first == id; });
    try {
        save();
    } catch (const std::exception &) {
        // The write ran to its end; a record left behind only makes the next start ask once too often.
    }
    emit runningChanged();
}

void DeviceWriteJournal::leave(qint64 id)
{
    // Leaving keeps every running write in the file already.
    if (m_leaving)
        return;
    const auto told = [](const QList<DeviceWrite> &writes, const DeviceWrite &write) {
        return std::any_of(writes.cbegin(), writes.cend(),
                           [&write](const DeviceWrite &kept) { return kept.sameMemoryWrite(write); });
    };
    // Only the entry with this id is copied, and only if neither list already holds its kept
    // write; end then drops it from the running list and saves, so the file keeps it through
    // m_left.
    for (const auto &[runningId, write] : std::as_const(m_running)) {
        // A second cut of one kept write is the same thing to tell.
        if (runningId == id && !told(m_unfinished, write) && !told(m_left, write))
            m_left.append(write);
    }
    end(id);
}

void DeviceWriteJournal::save() const
{
    // Carried-over writes come first and this run's after, which is the order the next start reads
    // them back in.
    QList<DeviceWrite> writes = m_unfinished;
    writes.append(m_left);
    writes.append(running());
    // With nothing to record and no file yet, none is made; an existing file is rewritten even
    // when empty, so that a finished write leaves it.
    if (writes.isEmpty() && !QFileInfo::exists(m_path))
        return;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    const QByteArray json = QJsonDocument(QJsonObject{{QStringLiteral("writes"), toArray(writes)}}).toJson();
    // QSaveFile syncs the file to the disk before it takes the name.
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
        throw DeviceWriteNotRecordedFailure(
            QStringLiteral("Cannot note the device write in %1: %2").arg(m_path, file.errorString()));
}

} // namespace kelvora

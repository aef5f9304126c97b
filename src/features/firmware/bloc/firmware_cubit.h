#pragma once

#include <memory>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include "core/exceptions/custom_exception.h"
#include "core/presentation/bloc/live_holder.h"
#include "core/presentation/bloc/state_holder.h"
#include "models/entities/file_system_entry.h"

namespace kelvora {

enum class FirmwareStatus { initial, loading, success, failure };

struct FirmwareState {
    FirmwareStatus status = FirmwareStatus::initial;
    QList<FileSystemEntry> entries;
    FailurePtr error;

    bool operator==(const FirmwareState &other) const
    {
        // Entries compare by path and type; a download changes only the id.
        if (status != other.status || error != other.error || entries.size() != other.entries.size())
            return false;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (!(entries.at(i) == other.entries.at(i)) || entries.at(i).id != other.entries.at(i).id)
                return false;
        }
        return true;
    }
};

class FirmwareService;

// One level of the firmware tree for a list screen.
class FirmwareCubit final : public Cubit<FirmwareState> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirmwareCubit)
public:
    explicit FirmwareCubit(std::shared_ptr<FirmwareService> firmware, QObject *parent = nullptr);

    // The level at `path` (the root when empty).
    void findAll(QString path = QString());

private:
    static QCoro::Task<> load(LiveHolder<FirmwareCubit> self, std::shared_ptr<FirmwareService> firmware, QString path);

    std::shared_ptr<FirmwareService> m_firmware;
};

} // namespace kelvora

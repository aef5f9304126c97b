/*
 * Loads one level of the firmware tree into the cubit's state. findAll starts a detached task that
 * emits loading, then either failure with a clone of the error or success with the listed entries.
 * The task reaches the cubit only through a LiveHolder, which it reopens before every emission, so
 * a cubit gone in the meantime receives nothing. The fetch writes into a shared optional that
 * stays empty when the fetch throws; after the error handler has run, that is how the task tells
 * success from failure.
 */
#include "features/firmware/bloc/firmware_cubit.h"

#include <memory>

#include "core/utils/async.h"
#include "core/utils/error_utils.h"
#include "services/firmware_service.h"

namespace kelvora {

namespace {
// The fetch is its own coroutine so the error handler can catch what findAll throws. The shared
// optional outlives it and carries the result back to load.
QCoro::Task<> fetchInto(std::shared_ptr<FirmwareService> firmware, QString path,
                        std::shared_ptr<std::optional<QList<FileSystemEntry>>> into)
{
    *into = co_await firmware->findAll(std::move(path));
}
} // namespace

FirmwareCubit::FirmwareCubit(std::shared_ptr<FirmwareService> firmware, QObject *parent)
    : Cubit<FirmwareState>(FirmwareState{}, parent), m_firmware(std::move(firmware))
{
}

void FirmwareCubit::findAll(QString path)
{
    // findAll returns at once. Nothing queues the loads, so two calls can run side by side, and
    // whichever finishes later emits last.
    runDetached(load(LiveHolder<FirmwareCubit>(this, lateStatesRefused()), m_firmware, std::move(path)));
}

QCoro::Task<> FirmwareCubit::load(LiveHolder<FirmwareCubit> self, std::shared_ptr<FirmwareService> firmware,
                                  QString path)
{
    // Each emission starts from the current state, so entries already listed stay in place while
    // the new level loads.
    if (FirmwareCubit *holder = self.open()) {
        FirmwareState loading = holder->state();
        loading.status = FirmwareStatus::loading;
        holder->safeEmit(std::move(loading));
    }
    auto entries = std::make_shared<std::optional<QList<FileSystemEntry>>>();
    co_await ErrorUtils::runWithErrorHandling(fetchInto(std::move(firmware), std::move(path), entries),
                                              [&self](const CustomException &error, const ApiError *) {
                                                  FirmwareCubit *holder = self.open();
                                                  if (!holder)
                                                      return;
                                                  FirmwareState failed = holder->state();
                                                  failed.status = FirmwareStatus::failure;
                                                  failed.error = error.clone();
                                                  holder->safeEmit(std::move(failed));
                                              });
    // An empty optional means the fetch threw and the handler already emitted failure, or skipped
    // it because the cubit was gone.
    if (!entries->has_value())
        co_return;
    if (FirmwareCubit *holder = self.open()) {
        FirmwareState done = holder->state();
        done.status = FirmwareStatus::success;
        done.entries = std::move(**entries);
        holder->safeEmit(std::move(done));
    }
}

} // namespace kelvora

/*
 * Loads one level of the firmware tree, looking up its FirmwareService in the service locator on
 * each fetch rather than holding one. findAll starts a detached load that emits loading, then runs
 * the fetch under the error handler, which emits failure. Success, with the entries, is emitted
 * only when the fetch filled the shared optional and the cubit still lives. A QPointer tracks the
 * cubit, and both the failure step and the success step check it.
 */
#include "features/firmware/cubits/firmware_cubit.h"

#include <memory>

#include "core/di/service_locator.h"
#include "core/utils/async.h"
#include "core/utils/error_utils.h"
#include "services/firmware_service.h"

namespace kelvora {

namespace {
QCoro::Task<> fetchInto(QString path, std::shared_ptr<std::optional<QList<FileSystemEntry>>> into)
{
    // The service is looked up when the fetch starts, not when the cubit is built.
    QCoro::Task<QList<FileSystemEntry>> listing = serviceLocator().get<FirmwareService>().findAll(std::move(path));
    *into = co_await std::move(listing);
}
} // namespace

FirmwareCubit::FirmwareCubit(QObject *parent) : Cubit<FirmwareState>(FirmwareState{}, parent) {}

void FirmwareCubit::findAll(QString path)
{
    runDetached(load(QPointer<FirmwareCubit>(this), std::move(path)));
}

QCoro::Task<> FirmwareCubit::load(QPointer<FirmwareCubit> self, QString path)
{
    FirmwareState loading = self->state();
    loading.status = FirmwareStatus::loading;
    self->safeEmit(std::move(loading));
    auto entries = std::make_shared<std::optional<QList<FileSystemEntry>>>();
    // The error handler captures only the QPointer and returns without emitting when the cubit is
    // gone.
    QCoro::Task<> work = ErrorUtils::runWithErrorHandling(fetchInto(std::move(path), entries),
                                                          [self](const CustomException &error, const ApiError *) {
                                                              if (!self)
                                                                  return;
                                                              FirmwareState failed = self->state();
                                                              failed.status = FirmwareStatus::failure;
                                                              failed.error = error.clone();
                                                              self->safeEmit(std::move(failed));
                                                          });
    co_await std::move(work);
    // An empty optional means fetchInto threw and the handler has already dealt with the failure.
    if (self && entries->has_value()) {
        FirmwareState done = self->state();
        done.status = FirmwareStatus::success;
        done.entries = std::move(**entries);
        self->safeEmit(std::move(done));
    }
}

} // namespace kelvora

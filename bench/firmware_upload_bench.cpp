// Upload of a 4,000-record firmware file through the firmware orchestrator
// over the device link, against the simulated board whose every request
// takes a fixed round trip. The orchestrator should add almost nothing: the
// upload stays near the sum of its exchanges' round trips as the platform's
// timers kept them.
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "bench_args.h"
#include "core/database/app_database.h"
#include "core/di/service_locator.h"
#include "core/utils/firmware_folder.h"
#include "features/firmware/bloc/firmware_orchestrator_bloc.h"
#include "features/firmware/utils/firmware_codec.h"
#include "released_container.h"
#include "repositories/file_system_repository/file_system_repository.h"
#include "services/firmware_service.h"
#include "support/fake_screen_wake_lock.h"
#include "support/run_task.h"
#include "support/simulated_bluetooth.h"
#include "support/simulated_firmware.h"

using namespace kelvora;

namespace {

// Data records of 16 bytes with their checksums, then the end record.
QByteArray image(int recordCount)
{
    QByteArray text;
    // Writes recordCount - 1 data records, so with the end record the file holds recordCount
    // lines; a count of 0 or 1 gives the end record alone.
    for (int i = 0; i + 1 < recordCount; ++i) {
        QByteArray bytes;
        // Each record starts with its length (16), a two-byte address high byte first, and type 0;
        // for i = 20 the address is 320, giving bytes 0x01 and 0x40.
        bytes.append(char(16));
        bytes.append(char((i * 16) >> 8 & 0xFF));
        bytes.append(char(i * 16 & 0xFF));
        bytes.append(char(0));
        // Payload byte b of record i is (i + b) mod 256, so each record's data differs from the
        // last.
        for (int b = 0; b < 16; ++b)
            bytes.append(char((i + b) & 0xFF));
        // The checksum is the two's complement of the byte sum, so all bytes including it add to 0
        // mod 256; a sum of 0x37 gives 0xC9.
        quint8 sum = 0;
        for (const char byte : bytes)
            sum = quint8(sum + quint8(byte));
        bytes.append(char(quint8(-sum)));
        // Each record is written as ':' and uppercase hex, ending in CRLF.
        text += ':' + bytes.toHex().toUpper() + "\r\n";
    }
    return text + ":00000001FF\r\n";
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // HOME is set to a throwaway directory before the application object is made, so the run works
    // under it rather than the user's real home.
    qputenv("HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    // Line buffering lets each result line appear at once even when output is piped.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const bench::ReleasedContainer released;
    const bench::Args args(argc, argv);
    const int roundTripMs = args.number(1, args.size(5, 1));
    // The record count has no argument of its own: 4000, or 50 under "--quick".
    const int recordCount = args.size(4000, 50);

    QDir().mkpath(FirmwareFolder::path());
    QFile file(FirmwareFolder::path() + QStringLiteral("/BENCH_FW.hex"));
    // If the file cannot be written, the run stops with failure before any service is set up.
    if (!file.open(QIODevice::WriteOnly) || file.write(image(recordCount)) < 0)
        return 1;
    file.close();

    serviceLocator().registerLazySingleton<FirmwareCodec>([] { return std::make_shared<FirmwareCodec>(); });
    ScreenWakeLock::setInstance(std::make_shared<test::FakeScreenWakeLock>());
    test::SimulatedBluetooth ble;
    test::SimulatedFirmware firmware(*ble.board);
    ble.board->setRoundTrip(std::chrono::milliseconds(roundTripMs));

    // The file is downloaded already: on disk and recorded, so nothing is fetched.
    const auto db = std::make_shared<AppDatabase>(home.filePath(QStringLiteral("bench.sqlite")));
    test::runTask(FileSystemRepository::offline(*db).save(QStringLiteral("BENCH_FW.hex")));
    FirmwareOrchestratorBloc bloc(ConnectionType::bluetooth, ble.deviceId(),
                                  {.bluetooth = ble.service,
                                   .firmware = std::make_shared<FirmwareService>(db, nullptr),
                                   .codec = serviceLocator().getShared<FirmwareCodec>()});
    // The board's radio time is read just before the event, so only the upload's round trips are
    // counted.
    const auto radioBefore = ble.board->radioTime();
    QElapsedTimer clock;
    clock.start();
    bloc.add(UploadFirmwareRequested{QStringLiteral("BENCH_FW.hex")});
    const bool ended = test::waitUntil(
        [&] {
            const FirmwareUploadStatus status = bloc.state().firmwareUploadStatus;
            return status == FirmwareUploadStatus::success || status == FirmwareUploadStatus::failure;
        },
        std::chrono::minutes(30));
    const double total = clock.nsecsElapsed() / 1e6;
    // A run that times out is reported as failed, even if the board was still taking records.
    const bool uploaded = ended && bloc.state().firmwareUploadStatus == FirmwareUploadStatus::success;
    const double radio = (ble.board->radioTime() - radioBefore).count() / 1e6;
    // The board's count of loaded records shows how far the upload got, which helps when it
    // failed.
    std::printf("records %d  round trip %d ms  upload %s  board took %lld records\n", recordCount, roundTripMs,
                uploaded ? "succeeded" : "failed", static_cast<long long>(firmware.content().loaded.size()));
    std::printf("upload  total %9.1f ms  round trips as timed %9.1f ms  ratio %.4f\n", total, radio, total / radio);
    return uploaded ? 0 : 1;
}

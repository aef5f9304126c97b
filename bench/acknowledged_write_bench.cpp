// 1,000 acknowledged writes through the device link against the simulated
// board, whose every request takes a fixed round trip. The link should add
// almost nothing: the total stays within 1.05 times the sum of round trips,
// counted as the platform's timers actually kept them (a 5 ms timer lasts
// nearer 5.8 ms here), and beside the nominal sum for reference.
#include <cstdio>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "bench_args.h"
#include "core/di/service_locator.h"
#include "services/bluetooth/ble_utils.h"
#include "support/run_task.h"
#include "support/simulated_bluetooth.h"

using namespace kelvora;

namespace {

struct Run {
    int writes;
    int acknowledged = 0;
};

QCoro::Task<> writeAll(std::shared_ptr<Run> run, BleUtils::Send send)
{
    for (int i = 0; i < run->writes; ++i) {
        const QByteArray record(8, static_cast<char>(i));
        const QByteArray ack = co_await send(record);
        if (!ack.isEmpty() && ack.at(0) == 0)
            ++run->acknowledged;
    }
}

struct Figures {
    double total;
    double radio;
    bool complete;
};

Figures measure(std::chrono::milliseconds roundTrip, int writes)
{
    serviceLocator().reset();
    test::SimulatedBluetooth ble;
    ble.board->setRoundTrip(roundTrip);
    const QString id = ble.deviceId();
    test::runTask(ble.service->connect(id));
    test::runTask(ble.service->discoverServices(id));

    auto run = std::make_shared<Run>(Run{writes});
    const BleUtils::Operation operation = [run](BleUtils::Send send) { return writeAll(run, std::move(send)); };
    const auto radioBefore = ble.board->radioTime();
    QElapsedTimer clock;
    clock.start();
    test::runTask(BleUtils::writeNotifySemaphore(ble.service, operation, BluetoothCharacteristicType::eeWrite, id),
                  std::chrono::minutes(10));
    const double elapsed = clock.nsecsElapsed() / 1e6;
    const double radio = (ble.board->radioTime() - radioBefore).count() / 1e6;
    test::runTask(ble.service->disconnect(id));
    serviceLocator().reset();
    if (run->acknowledged != writes)
        std::fprintf(stderr, "only %d of %d writes acknowledged\n", run->acknowledged, writes);
    return {elapsed, radio, run->acknowledged == writes};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::Args args(argc, argv);
    const int roundTripMs = args.number(1, args.size(5, 1));
    const int writes = args.number(2, args.size(1000, 20));

    const Figures bare = measure(std::chrono::milliseconds(0), writes);
    const Figures timed = measure(std::chrono::milliseconds(roundTripMs), writes);
    // Each write is one round trip; enabling and disabling notifications add two.
    const double nominal = static_cast<double>(writes + 2) * roundTripMs;
    std::printf("writes %d  round trip %d ms\n", writes, roundTripMs);
    std::printf("without round trips: %.1f ms in all, %.4f ms per write\n", bare.total, bare.total / writes);
    std::printf("total %.1f ms  round trips as timed %.1f ms  ratio %.4f\n", timed.total, timed.radio,
                timed.total / timed.radio);
    std::printf("nominal round trips %.1f ms  ratio %.4f\n", nominal, timed.total / nominal);
    // The figures are for reading; only writes that went unanswered fail the run.
    return bare.complete && timed.complete ? 0 : 1;
}

// A full configuration read and write of a two-bank board through the board
// configuration orchestrator over the device link, against the simulated
// board whose every request takes a fixed round trip. The orchestrator should
// add almost nothing: each phase stays near the sum of its requests' round
// trips as the platform's timers kept them.
#include <cstdio>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>

#include "bench_args.h"
#include "core/database/app_database.h"
#include "core/di/service_locator.h"
#include "core/network/api_client.h"
#include "features/control_boards_configuration/bloc/board_configuration_orchestrator_bloc.h"
#include "features/control_boards_configuration/utils/board_configuration_document.h"
#include "features/control_boards_configuration/utils/hex_configuration_codec.h"
#include "models/api/dto/control_board_model_api_dto.h"
#include "models/record_fixtures.h"
#include "released_container.h"
#include "services/control_board_model_service.h"
#include "support/fake_screen_wake_lock.h"
#include "support/json_support.h"
#include "support/run_task.h"
#include "support/simulated_bluetooth.h"

using namespace kelvora;
using State = BoardConfigurationOrchestratorState;

namespace {

// One write piece each: the simulated board keeps the last piece of a longer
// write as its value, which the check before the next write would refuse.
constexpr int bankBytes = 254;

struct Figures {
    double total = 0;
    double radio = 0;
};

template <class Done>
void timed(test::SimulatedBoard &board, BoardConfigurationOrchestratorBloc &bloc,
           BoardConfigurationOrchestratorEvent event, Done done, Figures &sum)
{
    const auto radioBefore = board.radioTime();
    QElapsedTimer clock;
    clock.start();
    bloc.add(std::move(event));
    if (!test::waitUntil([&] { return done(bloc.state()); }, std::chrono::minutes(2)))
        std::fprintf(stderr, "the operation did not end\n");
    sum.total += clock.nsecsElapsed() / 1e6;
    sum.radio += (board.radioTime() - radioBefore).count() / 1e6;
}

void report(const char *what, const Figures &f, int runs)
{
    std::printf("%-6s total %8.1f ms  round trips as timed %8.1f ms  ratio %.4f\n", what, f.total / runs,
                f.radio / runs, f.total / f.radio);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const bench::Args args(argc, argv);
    const int roundTripMs = args.number(1, args.size(20, 2));
    const int runs = args.size(5, 1);
    QTemporaryDir dir;
    const bench::ReleasedContainer released;
    ServiceLocator &locator = serviceLocator();
    locator.registerSingleton(std::make_shared<AppDatabase>(dir.filePath(QStringLiteral("bench.sqlite"))));
    locator.registerLazySingleton<ControlBoardModelService>(
        [] { return std::make_shared<ControlBoardModelService>(serviceLocator().getShared<AppDatabase>(), nullptr); });
    locator.registerLazySingleton<HexConfigurationCodec>([] { return std::make_shared<HexConfigurationCodec>(); });
    ScreenWakeLock::setInstance(std::make_shared<test::FakeScreenWakeLock>());
    test::SimulatedBluetooth ble;
    QByteArray bank1(bankBytes, '\0');
    QByteArray bank2(bankBytes, '\0');
    for (int i = 0; i < bankBytes; ++i) {
        bank1[i] = static_cast<char>(i);
        bank2[i] = static_cast<char>(255 - i);
    }
    ble.board->setValue(BluetoothCharacteristicType::cbParameters, bank1);
    ble.board->setValue(BluetoothCharacteristicType::cbParametersM2, bank2);
    const QJsonObject model = test::jsonObject(test::modelJson());
    test::runTask(locator.get<ControlBoardModelService>().pullOne(ControlBoardModelApiDTO::fromJson(model)));

    ble.board->setRoundTrip(std::chrono::milliseconds(roundTripMs));
    ControlBoardInfo info;
    info.boardId = model.value(QStringLiteral("externalCode")).toString();
    // Reading and writing the board's banks use the link, the models and the document only.
    BoardConfigurationOrchestratorBloc::Services services;
    services.bluetooth = ble.service;
    services.models = locator.getShared<ControlBoardModelService>();
    services.document = std::make_shared<BoardConfigurationDocument>();
    BoardConfigurationOrchestratorBloc bloc(info, info.boardId, ConnectionType::bluetooth, ble.deviceId(),
                                            std::move(services));
    Figures read;
    Figures written;
    int failures = 0;
    for (int run = 0; run < runs; ++run) {
        timed(
            *ble.board, bloc, ConfigurationRequested{},
            [](const State &s) {
                return s.readStatus == ConfigurationReadStatus::success ||
                       s.readStatus == ConfigurationReadStatus::failure;
            },
            read);
        failures += bloc.state().readStatus == ConfigurationReadStatus::failure;
        timed(
            *ble.board, bloc, SaveParametersRequested{},
            [](const State &s) {
                return s.writeStatus == ConfigurationWriteStatus::success ||
                       s.writeStatus == ConfigurationWriteStatus::failure;
            },
            written);
        failures += bloc.state().writeStatus == ConfigurationWriteStatus::failure;
    }
    std::printf("two banks of %d bytes  round trip %d ms  runs %d  failures %d\n", bankBytes, roundTripMs, runs,
                failures);
    report("read", read, runs);
    report("write", written, runs);
    Figures both{read.total + written.total, read.radio + written.radio};
    report("both", both, runs);
    // The database's thread is stopped while the application still runs.
    locator.reset();
    return failures == 0 ? 0 : 1;
}

// Import and save of a 1,000-slot receiver memory through the memory
// orchestrator over the device link, against the simulated board whose every
// request takes a fixed round trip. The orchestrator should add almost
// nothing: each phase stays near the sum of its exchanges' round trips as the
// platform's timers kept them.
#include <cstdio>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>

#include "bench_args.h"
#include "core/database/app_database.h"
#include "core/di/service_locator.h"
#include "core/network/api_client.h"
#include "core/storage/secure_storage_service.h"
#include "features/memory_configuration/bloc/memory_configuration_orchestrator_bloc.h"
#include "features/memory_configuration/memory_configuration_document.h"
#include "features/memory_configuration/utils/memory_codec.h"
#include "features/memory_configuration/utils/memory_slot_record.h"
#include "features/memory_configuration/utils/remote_codec.h"
#include "memory_services.h"
#include "models/record_fixtures.h"
#include "released_container.h"
#include "services/app_service.h"
#include "services/memory_service.h"
#include "services/memory_type_service.h"
#include "services/mqtt_service.h"
#include "services/remote_button_service.h"
#include "services/remote_service.h"
#include "services/settings_service.h"
#include "services/user_service.h"
#include "support/fake_screen_wake_lock.h"
#include "support/json_support.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"
#include "support/simulated_bluetooth.h"
#include "support/simulated_receiver_memory.h"

using namespace kelvora;
using State = MemoryConfigurationOrchestratorState;

namespace {

// A phase's wall time and the board's radio time over the same phase, both in milliseconds; report
// divides the first by the second.
struct Figures {
    double total;
    double radio;
};

// Runs one orchestrator operation and waits up to ten minutes for done to accept the state. The
// radio time is read before the clock starts and the event is added, so every exchange the event
// causes falls inside the difference. When the wait runs out, the message goes to stderr and the
// figures measured so far are still returned.
template <class Done>
Figures timed(test::SimulatedBoard &board, MemoryConfigurationOrchestratorBloc &bloc,
              MemoryConfigurationOrchestratorEvent event, Done done)
{
    const auto radioBefore = board.radioTime();
    QElapsedTimer clock;
    clock.start();
    bloc.add(std::move(event));
    if (!test::waitUntil([&] { return done(bloc.state()); }, std::chrono::minutes(10)))
        std::fprintf(stderr, "the operation did not end\n");
    return {clock.nsecsElapsed() / 1e6, (board.radioTime() - radioBefore).count() / 1e6};
}

void report(const char *what, const Figures &f)
{
    // A ratio of 1.0000 means the phase took only its round trips: 5200 ms total over 5000 ms of
    // radio gives 1.0400. With no radio time, the double division prints inf or nan.
    std::printf("%-7s total %9.1f ms  round trips as timed %9.1f ms  ratio %.4f\n", what, f.total, f.radio,
                f.total / f.radio);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Line-buffered stdout so the import line appears as soon as it is printed, even when output
    // is piped, before the save begins.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const bench::Args args(argc, argv);
    const int roundTripMs = args.number(1, args.size(5, 1));
    const int slotCount = args.size(1000, 30);
    QTemporaryDir dir;
    // Declared after app and dir, so it is destroyed before them; bloc, document and ble, declared
    // later, are destroyed before it.
    const bench::ReleasedContainer released;
    ServiceLocator &locator = serviceLocator();
    // The signed-in account and the remotes' default channels (none written:
    // the built-in ones) come from a store in memory, with no keyring.
    const auto storage = std::make_shared<SecureStorageService>(std::make_shared<test::MemorySecureStore>());
    const auto appService = std::make_shared<AppService>(storage);
    bench::registerMemoryServices(dir.filePath(QStringLiteral("bench.sqlite")), appService);
    // Lazy singletons: the codecs are made on the first getShared, when the bloc below is built.
    locator.registerLazySingleton<MemoryCodec>([] { return std::make_shared<MemoryCodec>(); });
    locator.registerLazySingleton<RemoteCodec>([] { return std::make_shared<RemoteCodec>(); });
    ScreenWakeLock::setInstance(std::make_shared<test::FakeScreenWakeLock>());
    test::SimulatedBluetooth ble;
    // The status bytes announce the memory's size by its code.
    char sizeCode = 0;
    // Picks, among codes 1, 8, 16 and 64, the one whose MemoryCodec::slotCount equals slotCount;
    // when none does, sizeCode stays 0. The status is sizeCode followed by two zero bytes.
    for (const char code : {1, 8, 16, 64})
        if (MemoryCodec::slotCount(code) == slotCount)
            sizeCode = code;
    test::SimulatedReceiverMemory memory(*ble.board, slotCount, QByteArray(1, sizeCode) + QByteArray(2, '\0'));
    // Slot 7, for example, holds the record built from 7, 100007, 4, 1 and 7.
    for (int slot = 0; slot < slotCount; ++slot)
        memory.setSlot(slot, MemorySlotRecord{slot, static_cast<quint32>(100000 + slot), 4, 1, slot}.toBytes());

    const QJsonObject user = test::jsonObject(test::kUserJson);
    // The user is pulled into the database first; its id is kept for the memory saved later, and
    // its email becomes the current user through appService, which the users' service was given.
    const qint64 userId = test::runTask(locator.get<UserService>().pullOne(UserApiDTO::fromJson(user)));
    test::runTask(appService->setCurrentUserEmail(user.value(QStringLiteral("email")).toString()));
    QJsonObject type = test::jsonObject(test::kMemoryTypeJson);
    // The memory type's size is set to slotCount so that findOneBySize(slotCount) finds this type
    // for the save.
    type.insert(QStringLiteral("size"), slotCount);
    test::runTask(locator.get<MemoryTypeService>().pullOne(MemoryTypeApiDTO::fromJson(type)));

    // Set just before the bloc is made; timed reads radio time as differences, so anything earlier
    // is left out of the figures.
    ble.board->setRoundTrip(std::chrono::milliseconds(roundTripMs));
    auto document = std::make_shared<MemoryConfigurationDocument>(
        MemoryConfigurationDocument::Sources{locator.getShared<MemoryTypeService>(), locator.getShared<UserService>()});
    MemoryConfigurationOrchestratorBloc bloc(ble.deviceId(), ConnectionType::bluetooth, true,
                                             {.bluetooth = locator.getShared<BluetoothService>(),
                                              .mqtt = std::make_shared<MqttService>(nullptr),
                                              .memories = locator.getShared<MemoryService>(),
                                              .remotes = locator.getShared<RemoteService>(),
                                              .settings = std::make_shared<SettingsService>(storage),
                                              .users = locator.getShared<UserService>(),
                                              .memoryCodec = locator.getShared<MemoryCodec>(),
                                              .remoteCodec = locator.getShared<RemoteCodec>(),
                                              .document = document});
    // Either outcome ends the wait; success is checked just after.
    const Figures imported = timed(*ble.board, bloc, StartMemoryImportOperation{}, [](const State &s) {
        return s.importMemoryStatus == ImportMemoryStatus::success ||
               s.importMemoryStatus == ImportMemoryStatus::failure;
    });
    // Read right after the import, before the save can change the state.
    const int found = static_cast<int>(bloc.state().foundRemotes.size());
    report("import", imported);
    // A failed import ends the run with status 1 and no save; the message falls back to "no reason
    // given" when the state holds no error.
    if (bloc.state().importMemoryStatus != ImportMemoryStatus::success) {
        const FailurePtr error = bloc.state().error;
        std::fprintf(stderr, "the import failed: %s\n", error ? qPrintable(error->message()) : "no reason given");
        return 1;
    }

    // The memory saved is built from the imported remotes, the type found by size and the pulled
    // user's id and email.
    Memory toSave;
    toSave.name = QStringLiteral("Bench");
    toSave.memoryType = test::runTask(locator.get<MemoryTypeService>().findOneBySize(slotCount));
    toSave.user.id = userId;
    toSave.user.email = user.value(QStringLiteral("email")).toString();
    toSave.remotes = bloc.state().foundRemotes;
    const Figures saved =
        timed(*ble.board, bloc, SaveMemoryConfigurationRequested{toSave, std::nullopt}, [](const State &s) {
            return s.saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::success ||
                   s.saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::failure;
        });
    std::printf("slotCount %d  round trip %d ms  remotes imported %d  save %s\n", slotCount, roundTripMs, found,
                bloc.state().saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::success ? "stored"
                                                                                                     : "failed");
    report("save", saved);
    // Status 0 only when the save succeeded; the import's success was already required above.
    const bool stored = bloc.state().saveMemoryConfigurationStatus == SaveMemoryConfigurationStatus::success;
    return stored ? 0 : 1;
}

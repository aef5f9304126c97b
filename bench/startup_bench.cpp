// Start-up against a bare Qt window, in the same run: the time from process
// start to the first frame that shows the first screen's content, and to the
// end of the process once that window closes, and the peak resident memory,
// median of N runs of each, alternating. Also the floor of any start whose
// first screen depends on the stored login: the bare window shown after one
// keychain read (bare_keyring_window). The application runs from a copy of the build with its own
// home folder, against the cloud double, on this session bus with an unlocked
// keyring (one is started when the bus has none). Run it on a bus of its own:
//   dbus-run-session -- build/bench/startup_bench [runs]
// Offscreen by default; QT_QPA_PLATFORM=xcb under X (xvfb-run for a headless one).
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "bench_args.h"
#include "support/keyring_daemon.h"

namespace {

struct Timing {
    double firstFrameMs = -1;
    double processMs = -1;
    double peakMiB = -1;
};

struct Series {
    std::vector<double> firstFrame;
    std::vector<double> process;
    std::vector<double> peak;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo &entry : source.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir() ? !copyTree(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

// The process's peak resident memory so far (VmHWM), or -1 once it is gone.
double peakMiBOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return -1;
}

// The application must start quietly; the yardstick's platform notes are its own.
Timing runOnce(const QString &program, const QProcessEnvironment &env, bool quiet)
{
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    Timing timing;
    if (!process.waitForStarted(10000))
        return timing;
    const qint64 pid = process.processId();
    while (process.state() != QProcess::NotRunning) {
        // The high-water mark only grows: its last reading before the end is the peak, give or
        // take the few milliseconds of the exit.
        timing.peakMiB = std::max(timing.peakMiB, peakMiBOf(pid));
        if (!process.canReadLine() && !process.waitForReadyRead(5))
            continue;
        while (process.canReadLine()) {
            if (process.readLine().startsWith("first-frame-ms") && timing.firstFrameMs < 0)
                timing.firstFrameMs = clock.nsecsElapsed() / 1e6;
        }
    }
    timing.processMs = clock.nsecsElapsed() / 1e6;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s ended with %d: %s\n", qPrintable(program), process.exitCode(),
                     process.readAllStandardError().constData());
        return {};
    }
    const QByteArray noise = process.readAllStandardError();
    if (quiet && !noise.isEmpty())
        std::fprintf(stderr, "%s printed: %s\n", qPrintable(program), noise.constData());
    return timing;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const kelvora::bench::Args args(argc, argv);
    const int runs = args.number(1, args.size(10, 1));
    const QDir benchDir(QCoreApplication::applicationDirPath());
    const QString bin = benchDir.filePath(QStringLiteral("../bin"));
    const QString bare = benchDir.filePath(QStringLiteral("bare_window"));
    const QString floorWindow = benchDir.filePath(QStringLiteral("bare_keyring_window"));
    const QString cloudServer = benchDir.filePath(QStringLiteral("../tests/cloud_double_server"));

    QString error;
    if (!kelvora::test::KeyringDaemon::ensureRunning(&error)) {
        std::fprintf(stderr, "no keyring: %s\n", qPrintable(error));
        return 1;
    }

    QTemporaryDir root;
    const QString assets = root.filePath(QStringLiteral("release/data/zandrel_assets"));
    QProcess cloud;
    cloud.start(cloudServer, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--translations"),
                              bin + QStringLiteral("/data/zandrel_assets/translations")});
    QString baseUrl;
    if (cloud.waitForStarted(5000) && cloud.waitForReadyRead(5000)) {
        const auto match = QRegularExpression(QStringLiteral("listening on (\\S+)")).match(cloud.readLine());
        baseUrl = match.captured(1);
    }
    if (baseUrl.isEmpty()) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(cloudServer));
        return 1;
    }

    // A release layout of its own, so that the settings are the benchmark's.
    QDir().mkpath(root.filePath(QStringLiteral("release/data")));
    QFile::copy(bin + QStringLiteral("/kelvora"), root.filePath(QStringLiteral("release/kelvora")));
    QFile::copy(bin + QStringLiteral("/data/app.so"), root.filePath(QStringLiteral("release/data/app.so")));
    copyTree(bin + QStringLiteral("/data/zandrel_assets/translations"), assets + QStringLiteral("/translations"));
    QFile env(assets + QStringLiteral("/.env"));
    if (!env.open(QIODevice::WriteOnly))
        return 1;
    env.write("BASE_URL=" + baseUrl.toUtf8() + "\n");
    env.close();

    // The same home every run: after the first, a returning user's start.
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       environment.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")));
    environment.insert(QStringLiteral("KELVORA_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    for (const char *folder : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        environment.remove(QString::fromLatin1(folder));
    QDir().mkpath(root.filePath(QStringLiteral("run")));
    QFile::setPermissions(root.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));

    const QString host = root.filePath(QStringLiteral("release/kelvora"));
    // One of each first, unmeasured: the first start creates the database and the caches.
    runOnce(host, environment, true);
    runOnce(bare, environment, false);
    runOnce(floorWindow, environment, false);
    Series application, yardstick, floor;
    for (int i = 0; i < runs; ++i) {
        const Timing a = runOnce(host, environment, true);
        const Timing b = runOnce(bare, environment, false);
        const Timing f = runOnce(floorWindow, environment, false);
        if (a.firstFrameMs < 0 || b.firstFrameMs < 0 || f.firstFrameMs < 0) {
            std::fprintf(stderr, "run %d: no first frame\n", i);
            return 1;
        }
        application.firstFrame.push_back(a.firstFrameMs);
        application.process.push_back(a.processMs);
        application.peak.push_back(a.peakMiB);
        yardstick.firstFrame.push_back(b.firstFrameMs);
        yardstick.process.push_back(b.processMs);
        yardstick.peak.push_back(b.peakMiB);
        floor.firstFrame.push_back(f.firstFrameMs);
    }
    cloud.terminate();
    cloud.waitForFinished(3000);

    const double appFrame = median(application.firstFrame), bareFrame = median(yardstick.firstFrame);
    const double floorFrame = median(floor.firstFrame);
    const double appProcess = median(application.process), bareProcess = median(yardstick.process);
    std::printf("platform %s, median of %d runs each\n",
                qPrintable(environment.value(QStringLiteral("QT_QPA_PLATFORM"))), runs);
    std::printf("first content frame  application %.1f ms  bare window %.1f ms  ratio %.2f\n", appFrame, bareFrame,
                appFrame / bareFrame);
    std::printf("keyring floor        one keychain read  %.1f ms  bare window %.1f ms  ratio %.2f\n", floorFrame,
                bareFrame, floorFrame / bareFrame);
    std::printf("whole process        application %.1f ms  bare window %.1f ms  ratio %.2f\n", appProcess, bareProcess,
                appProcess / bareProcess);
    const double appPeak = median(application.peak), barePeak = median(yardstick.peak);
    std::printf("peak memory          application %.1f MiB  bare window %.1f MiB  ratio %.2f\n", appPeak, barePeak,
                appPeak / barePeak);
    return 0;
}

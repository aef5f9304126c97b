// Time from process start to the main window's first frame, over repeated runs
// of the real host on the offscreen platform.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString host = args.value(1, QCoreApplication::applicationDirPath() + "/../bin/kelvora");
    const int runs = args.value(2, "20").toInt();

    // A runtime folder of its own, so that a running instance does not take the starts over.
    QTemporaryDir runtime;
    std::vector<double> totals;
    for (int i = 0; i < runs; ++i) {
        QProcess process;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", env.value("QT_QPA_PLATFORM", "offscreen"));
        env.insert("KELVORA_EXIT_AFTER_FIRST_FRAME", "1");
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        process.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        process.start(host, {});
        if (!process.waitForStarted(10000)) {
            std::fprintf(stderr, "cannot start %s\n", qPrintable(host));
            return 1;
        }
        double elapsed = -1;
        while (process.state() != QProcess::NotRunning || process.canReadLine()) {
            if (process.canReadLine() || process.waitForReadyRead(100)) {
                const QByteArray line = process.readLine();
                if (line.startsWith("first-frame-ms")) {
                    elapsed = timer.nsecsElapsed() / 1e6;
                    break;
                }
            }
        }
        process.waitForFinished(10000);
        if (elapsed < 0) {
            std::fprintf(stderr, "run %d: no first frame (exit %d): %s\n", i, process.exitCode(),
                         process.readAllStandardError().constData());
            return 1;
        }
        totals.push_back(elapsed);
    }
    std::sort(totals.begin(), totals.end());
    std::printf("runs %zu  min %.1f ms  median %.1f ms  max %.1f ms\n", totals.size(), totals.front(),
                totals[totals.size() / 2], totals.back());
    return 0;
}

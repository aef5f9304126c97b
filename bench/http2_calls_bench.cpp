// Many small calls through ApiClient, at most W of them under way at once,
// every answer held back "--latency MS" (20 by default) as a network's round
// trip would: against the cloud double (HTTP/1.1, plain http on this machine,
// as full_pull_bench uses it) and against the HTTP/2 double (over TLS, the
// client's HTTP/2 option on). Over
// HTTP/1.1 the network layer opens at most six connections to a host, each
// carrying one call at a time; over HTTP/2 one connection carries them all.
// Qt leaves Nagle's algorithm on, so over HTTP/2 a request written while an
// earlier one is unacknowledged waits for that acknowledgement: the HTTP/2
// double runs twice, acknowledging with the kernel's usual delay and at once.
// The servers answer from a thread of their own. Reports the time of each
// run and the bound it is held to: calls x round trip / calls in flight.
#include <cstdio>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QThread>

#include "bench_args.h"
#include "core/network/api_client.h"
#include "core/network/network_access.h"
#include "support/cloud_double.h"
#include "support/http2_tls_server.h"
#include "support/run_task.h"
#include "support/self_signed_https_server.h"

using namespace kelvora;

namespace {

QCoro::Task<> worker(ApiClient &client, int &next, int count)
{
    while (next < count) {
        const int id = next++;
        co_await client.get(QStringLiteral("/items/%1").arg(id));
    }
}

// Milliseconds for count calls, window of them at a time.
qint64 run(const QString &baseUrl, int count, int window)
{
    networkAccessManager().clearConnectionCache(); // every run opens its own connections
    ApiClient client({baseUrl, std::chrono::seconds(30), std::chrono::milliseconds(0), std::chrono::seconds(30), true});
    QElapsedTimer clock;
    clock.start();
    int next = 0;
    std::vector<QCoro::Task<>> workers;
    for (int i = 0; i < window; ++i)
        workers.push_back(worker(client, next, count));
    for (auto &task : workers)
        test::runTask(std::move(task), std::chrono::minutes(10));
    return clock.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::Args args(argc, argv);
    const int count = args.size(2000, 60);
    const int latencyMs = args.option(QStringLiteral("latency"), 20);
    const auto latency = std::chrono::milliseconds(latencyMs);
    std::setvbuf(stdout, nullptr, _IONBF, 0);

    QThread serverThread;
    serverThread.start();
    QObject anchor;
    anchor.moveToThread(&serverThread);
    test::CloudDouble *cloud = nullptr;
    test::Http2TlsServer *h2 = nullptr;
    test::Http2TlsServer *h2AtOnce = nullptr;
    bool started = false;
    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            cloud = new test::CloudDouble;
            cloud->setLatency(latency);
            cloud->addRoute("GET", "/items/{id}", [](const test::CloudRequest &request) {
                return test::CloudResponse::json(QJsonObject{{"id", request.params.value("id")}});
            });
            h2 = new test::Http2TlsServer;
            h2->setLatency(latency);
            h2AtOnce = new test::Http2TlsServer;
            h2AtOnce->setLatency(latency);
            h2AtOnce->acknowledgeAtOnce();
            started = cloud->start() && h2->start() && h2AtOnce->start();
        },
        Qt::BlockingQueuedConnection);
    if (!started) {
        std::fprintf(stderr, "the servers did not start\n");
        return 1;
    }
    const test::TrustedSelfSignedCertificate trust;

    std::printf("%d calls, every answer held back %d ms; times in ms, (bound)\n", count, latencyMs);
    std::printf("window  HTTP/1.1         HTTP/2, ACK delayed  HTTP/2, ACK at once\n");
    for (const int window : {6, 12, 32, 100}) {
        const qint64 http1 = run(cloud->baseUrl(), count, window);
        const qint64 http2 = run(h2->baseUrl(), count, window);
        const qint64 http2AtOnce = run(h2AtOnce->baseUrl(), count, window);
        const qint64 bound1 = qint64(count) * latencyMs / std::min(window, 6);
        const qint64 bound2 = qint64(count) * latencyMs / window;
        std::printf("%6d  %6lld (%6lld)  %6lld (%6lld)      %6lld (%6lld)\n", window, static_cast<long long>(http1),
                    static_cast<long long>(bound1), static_cast<long long>(http2), static_cast<long long>(bound2),
                    static_cast<long long>(http2AtOnce), static_cast<long long>(bound2));
    }
    std::printf("HTTP/2 connections opened: %d and %d (one a run)\n", h2->connectionCount(),
                h2AtOnce->connectionCount());

    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            delete h2AtOnce;
            delete h2;
            delete cloud;
        },
        Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return 0;
}

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>

#include "core/localization/translations.h"
#include "core/localization/translations_loader.h"
#include "core/network/api_client.h"
#include "support/cloud_double.h"
#include "support/run_task.h"

namespace kelvora {
namespace {

using namespace std::chrono_literals;
using test::CloudDouble;
using test::CloudFault;
using test::CloudRequest;
using test::CloudResponse;

// Sends raw bytes and gives back everything the server wrote until it closed.
QByteArray exchange(quint16 port, const QByteArray &bytes)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(socket.waitForConnected(2000));
    socket.write(bytes);
    QByteArray answer;
    // Bytes are collected inside the wait condition because the socket is only polled there; the
    // final readAll picks up anything that arrived together with the close.
    test::waitUntil([&] {
        answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    });
    return answer + socket.readAll();
}

TEST(CloudDoubleTest, ServesSeededTranslationsAndLocales)
{
    CloudDouble cloud;
    ASSERT_TRUE(cloud.start());
    // The double listens on a port picked at start, so the port is nonzero.
    EXPECT_NE(cloud.port(), 0);
    cloud.state().seed(QJsonObject{
        {"translations", QJsonObject{{"it", QJsonObject{{"failures", QJsonObject{{"unknown", "Errore"}}}}}}},
        {"locales", QJsonArray{QJsonObject{{"code", "it"}, {"name", "Italiano"}, {"isDefault", true}}}},
    });
    ApiClient client({cloud.baseUrl(), 2s, 0ms, 2s});

    EXPECT_EQ(test::runTask(client.get("/translations/it")).data["failures"]["unknown"], "Errore");
    try {
        test::runTask(client.get("/translations/de"));
        ADD_FAILURE() << "an unknown language was served";
    } catch (const ApiError &error) {
        // A language with no seeded table comes back as a 404, raised as ApiError.
        EXPECT_EQ(error.statusCode(), 404);
    }
    EXPECT_EQ(test::runTask(client.get("/i18n/locales")).data, QJsonValue(cloud.state().locales));

    // Changes to the state after start are served on the next request, with no need to seed again.
    cloud.state().translations.insert("en", QJsonObject{{"a", "b"}});
    EXPECT_EQ(test::runTask(client.get("/translations/en")).data, QJsonValue(QJsonObject{{"a", "b"}}));
}

TEST(CloudDoubleTest, LogsRequestsAndAppliesFaultsToMatchingRoutesOnly)
{
    CloudDouble cloud;
    ASSERT_TRUE(cloud.start());
    // The {id} and {remote} segments are captured into request.params by name.
    cloud.addRoute("PUT", "/memories/{id}/remotes/{remote}", [](const CloudRequest &request) {
        return CloudResponse::json(QJsonObject{{"id", request.params["id"]}, {"remote", request.params["remote"]}});
    });

    // Keep-alive: several requests on one connection, answered in order.
    const QByteArray answer = exchange(cloud.port(), "PUT /memories/m1/remotes/r2?x=1&y=a+b HTTP/1.1\r\n"
                                                     "Host: 127.0.0.1\r\nX-Test: yes\r\nContent-Length: 7\r\n\r\n"
                                                     "{\"a\":1}"
                                                     "GET /nowhere HTTP/1.1\r\nConnection: close\r\n\r\n");
    // On one connection the PUT's answer comes first, the unknown GET's 404 after it.
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(answer.contains(R"({"id":"m1","remote":"r2"})"));
    EXPECT_TRUE(answer.contains("HTTP/1.1 404 Not Found\r\n"));

    ASSERT_EQ(cloud.requests().size(), 2);
    const CloudRequest &logged = cloud.requests().first();
    EXPECT_EQ(logged.method, "PUT");
    EXPECT_EQ(logged.path, "/memories/m1/remotes/r2");
    // In the query, + decodes to a space; the header lookup ignores case, since X-Test was sent.
    EXPECT_EQ(logged.queryValue("y"), "a b");
    EXPECT_EQ(logged.header("x-test"), "yes");
    EXPECT_EQ(logged.json(), QJsonValue(QJsonObject{{"a", 1}}));
    // An unmatched path is still logged.
    EXPECT_EQ(cloud.requestsTo("GET", "/nowhere").size(), 1);

    // A fault on one concrete path, for one call; other paths are untouched.
    cloud.setFault("PUT", "/memories/m1/remotes/r2", {.status = 503, .times = 1});
    const QByteArray put = "PUT /memories/m1/remotes/r2 HTTP/1.1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    const QByteArray other = "PUT /memories/m9/remotes/r2 HTTP/1.1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    // The other path is untouched; the first matching PUT uses up the fault's single time and gets
    // 503, so the next one gets 200.
    EXPECT_TRUE(exchange(cloud.port(), other).startsWith("HTTP/1.1 200"));
    EXPECT_TRUE(exchange(cloud.port(), put).startsWith("HTTP/1.1 503"));
    EXPECT_TRUE(exchange(cloud.port(), put).startsWith("HTTP/1.1 200"));

    // A cut-off answer announces more than it sends.
    cloud.setFault("PUT", "/memories/{id}/remotes/{remote}", {.cutOff = true});
    const QByteArray cut = exchange(cloud.port(), put);
    // 25 is the length of {"id":"m1","remote":"r2"}; the header is sent but the body stops short
    // of its end.
    EXPECT_TRUE(cut.contains("Content-Length: 25"));
    EXPECT_FALSE(cut.contains(R"("r2"})"));
    // Faults are removed before the double stops.
    cloud.clearFaults();

    cloud.stop();
    EXPECT_FALSE(cloud.isRunning());
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, 1);
    EXPECT_FALSE(socket.waitForConnected(500));
}

// Every text key of a board model's settings: what its screens show for parameters, DIP
// switches, outputs and their options, inputs and trimmers.
void collectTextKeys(const QJsonValue &value, QStringList &keys)
{
    // Arrays recurse into each item.
    if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            collectTextKeys(item, keys);
        return;
    }
    const QJsonObject object = value.toObject();
    // An object with both short and long is a text entry: its non-empty keys are taken and its
    // other members are not searched.
    if (object.contains("short") && object.contains("long")) {
        for (const char *length : {"short", "long"})
            if (const QString key = object.value(QLatin1String(length)).toString(); !key.isEmpty())
                keys.append(key);
        return;
    }
    // Any other object recurses into every member; scalars turn into empty objects and add
    // nothing.
    for (const QJsonValue &item : object)
        collectTextKeys(item, keys);
}

// scripts/run --demo: the double as the demo starts it tells how to sign in and how to open
// the board, and serves the demo's board model with its texts in both languages, beside the
// application's own.
TEST(CloudDoubleServerTest, TheDemoPrintsTheAccountAndTheBoardPinAndServesTheModelsTexts)
{
    const QString source = qEnvironmentVariable("KELVORA_SOURCE_DIR");
    QProcess server;
    // Port 0, then two seed files, as the demo starts the server.
    server.start(qEnvironmentVariable("KELVORA_BINARY_DIR") + "/tests/cloud_double_server",
                 {"--port", "0", "--translations", source + "/assets/translations", "--seed",
                  source + "/tests/support/tools/internet_walk_seed.json", "--seed",
                  source + "/tests/support/tools/demo_seed.json"});
    ASSERT_TRUE(server.waitForStarted());
    QString output;
    // Output arrives in chunks, so it is gathered until both the listening line and its
    // translations part have been printed.
    ASSERT_TRUE(test::waitUntil([&] {
        output += QString::fromUtf8(server.readAllStandardOutput());
        return output.contains("Cloud double listening on ") && output.contains(" (translations");
    })) << output.toStdString();
    EXPECT_TRUE(output.contains("Account: ada@example.com / Walkthrough1!\n")) << output.toStdString();
    EXPECT_TRUE(output.contains("Board PIN: 123456 (the board behind GW-0005)\n")) << output.toStdString();
    // The base URL is the first run of non-space characters after the listening text.
    const QString baseUrl = QRegularExpression("Cloud double listening on (\\S+)").match(output).captured(1);
    ASSERT_FALSE(baseUrl.isEmpty());

    QFile seedFile(source + "/tests/support/tools/internet_walk_seed.json");
    ASSERT_TRUE(seedFile.open(QIODevice::ReadOnly));
    QStringList keys;
    collectTextKeys(QJsonDocument::fromJson(seedFile.readAll())["controlBoardModels"][0]["settings"], keys);
    // At least 10 keys, so the checks below cannot pass on an empty or near-empty list.
    ASSERT_GE(keys.size(), 10);

    auto client = std::make_shared<ApiClient>(ApiClientOptions{baseUrl, 2s, 0ms, 2s});
    const TranslationsLoader loader(nullptr, client);
    QHash<QString, QStringList> texts;
    // For each language the remote table is fetched and installed; a text equal to its key counts
    // as missing.
    for (const QString tag : {"it", "en"}) {
        const std::optional<QJsonObject> table = test::runTask(loader.fetchRemote(tag));
        ASSERT_TRUE(table) << tag.toStdString();
        Translations::instance().setTable(tag, *table);
        EXPECT_EQ(Translations::instance().translate("miscellaneous.buttons.retry"), tag == "it" ? "Riprova" : "Retry")
            << "the application's own texts are still served";
        for (const QString &key : std::as_const(keys)) {
            const QString text = Translations::instance().translate(key);
            EXPECT_NE(text, key) << tag.toStdString() << " has no text for " << key.toStdString();
            texts[tag].append(text);
        }
    }
    // The installed table is cleared, so it does not stay in the shared Translations instance.
    Translations::instance().setTable({}, {});
    for (qsizetype i = 0; i < keys.size(); ++i)
        EXPECT_NE(texts["it"].value(i), texts["en"].value(i)) << keys[i].toStdString() << " is not in Italian";
    server.kill();
    server.waitForFinished();
}

} // namespace
} // namespace kelvora

// Runs the cloud double on its own, so the application can be pointed at it
// by hand: BASE_URL=http://127.0.0.1:<port> in assets/.env.

#include <csignal>
#include <cstdio>

#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTimer>

#include "support/cloud_double.h"
#include "support/cloud_relay.h"

namespace {

// A self-pipe: the signal handler writes to index 1, and the event loop watches index 0.
int signalPipe[2] = {-1, -1};

// Writes only one byte, a step that is allowed inside a signal handler; the quitting itself
// happens later in the event loop.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// Sets *error if the file cannot be opened or does not hold a JSON object, such as a parse failure
// or a top-level array, and then returns an empty object. Callers test error and not emptiness,
// because a file holding {} is valid and leaves error untouched.
QJsonObject readJson(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject())
        *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                              : QStringLiteral("not a JSON object");
    return document.object();
}

// "accounts": [{"email", "password"}]: accounts that can sign in at once. Each is printed:
// these are the double's own made-up accounts, there to be typed in.
void addAccounts(kelvora::test::CloudDouble &cloud, const QJsonArray &accounts)
{
    // An entry that is not an object becomes an empty object, so it adds an account with empty
    // email and password.
    for (const QJsonValue &entry : accounts) {
        const QJsonObject account = entry.toObject();
        const QString email = account.value(QStringLiteral("email")).toString();
        const QString password = account.value(QStringLiteral("password")).toString();
        cloud.state().auth.addAccount(email, password);
        std::printf("Account: %s / %s\n", qPrintable(email), qPrintable(password));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cloud_double_server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The cloud double as a standalone HTTP server on 127.0.0.1."));
    parser.addHelpOption();
    // Without -p the server listens on 8080; 0 lets the system choose a free port, which the
    // start-up line then shows in the base URL.
    const QCommandLineOption portOption({"p", "port"}, QStringLiteral("Port to listen on (0: any free port)."),
                                        QStringLiteral("port"), QStringLiteral("8080"));
    const QCommandLineOption translationsOption({"t", "translations"},
                                                QStringLiteral("Folder of <tag>.json translation tables to serve."),
                                                QStringLiteral("dir"), QStringLiteral("assets/translations"));
    const QCommandLineOption seedOption(
        {"s", "seed"},
        QStringLiteral("JSON file with more state (repeatable; a later file's lists replace an earlier one's): "
                       "{\"translations\", \"locales\", \"users\", "
                       "\"controlBoardModels\", \"gateways\", \"controlBoardEntries\", "
                       "\"memoryTypes\", \"remotes\", \"memories\", \"firmware\" ({path: text}), "
                       "\"currentUser\", \"relay\" ([{\"gatewayId\", \"status\": [bytes], "
                       "\"boardInfo\": hex, \"password\"}]: boards behind gateways), "
                       "\"accounts\" ([{\"email\", \"password\"}])}; \"translations\" ({tag: {key: text}}) join the "
                       "served tables."),
        QStringLiteral("file"));
    parser.addOptions({portOption, translationsOption, seedOption});
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // toUInt fails on a negative or non-numeric value, and anything above 65535 cannot be a port;
    // both end the program with status 2 before anything starts.
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "Invalid port: %s\n", qPrintable(parser.value(portOption)));
        return 2;
    }

    kelvora::test::CloudDouble cloud;
    // Applied before any seed file, so a seed that carries "locales" replaces these two.
    cloud.state().seed(QJsonObject{
        {"locales", QJsonArray{QJsonObject{{"code", "it"}, {"name", "Italiano"}, {"isDefault", true}},
                               QJsonObject{{"code", "en"}, {"name", "English"}, {"isDefault", false}}}},
    });

    const QDir tables(parser.value(translationsOption));
    // Only *.json files are read. A table that cannot be read is reported and skipped, unlike a
    // seed file, whose failure ends the program with status 2.
    for (const QString &name : tables.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QString error;
        const QJsonObject table = readJson(tables.filePath(name), &error);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "Skipping %s: %s\n", qPrintable(tables.filePath(name)), qPrintable(error));
            continue;
        }
        // Keyed by the name without its last extension: "it.json" becomes "it" and "en.US.json"
        // becomes "en.US"; a table loaded later under the same name replaces the earlier one.
        cloud.state().translations.insert(QFileInfo(name).completeBaseName(), table);
    }
    // Seed files are applied in the order given on the command line, each with its accounts and
    // relay boards.
    for (const QString &seedFile : parser.values(seedOption)) {
        QString error;
        const QJsonObject seed = readJson(seedFile, &error);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "Cannot read %s: %s\n", qPrintable(seedFile), qPrintable(error));
            return 2;
        }
        cloud.state().seed(seed);
        addAccounts(cloud, seed.value(QStringLiteral("accounts")).toArray());
        const QJsonArray relay = seed.value(QStringLiteral("relay")).toArray();
        // attachSeeded returns how many boards it attached, and the line is printed only when
        // there is at least one.
        if (const int boards = cloud.relay().attachSeeded(relay))
            std::printf("Relay: %d simulated board(s) behind gateways\n", boards);
        // What a board asks for before its configuration opens.
        for (const QJsonValue &board : relay) {
            const QString pin = board[QStringLiteral("password")].toString();
            if (!pin.isEmpty())
                std::printf("Board PIN: %s (the board behind %s)\n", qPrintable(pin),
                            qPrintable(board[QStringLiteral("gatewayId")].toString()));
        }
    }

    // Fails if the port is taken or cannot be bound; the program ends with status 1.
    if (!cloud.start(quint16(port))) {
        std::fprintf(stderr, "Cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("Cloud double listening on %s (translations: %s)\n", qPrintable(cloud.baseUrl()),
                qPrintable(QStringList(cloud.state().translations.keys()).join(u',')));
    std::fflush(stdout);

    // One line per request; header values are left out (they may carry tokens).
    qsizetype shown = 0;
    QTimer reporter;
    QObject::connect(&reporter, &QTimer::timeout, &app, [&cloud, &shown] {
        const auto &log = cloud.requests();
        // Each tick prints only the entries added since the last one: with five entries and shown
        // at 3, entries 3 and 4 are printed and shown becomes 5.
        for (; shown < log.size(); ++shown)
            std::printf("%s %s%s%s\n", log[shown].method.constData(), qPrintable(log[shown].path),
                        log[shown].query.isEmpty() ? "" : "?", qPrintable(log[shown].query.toString()));
        std::fflush(stdout);
    });
    reporter.start(200);

    // Ctrl-C and kill end the event loop, so the server closes cleanly.
    if (::pipe(signalPipe) != 0)
        return 1;
    QSocketNotifier stopper(signalPipe[0], QSocketNotifier::Read);
    // Quitting happens here, in the event loop, after the handler has written its byte, which ends
    // app.exec() below.
    QObject::connect(&stopper, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // Returns after a signal quits the loop; the stop message follows.
    const int result = app.exec();
    std::printf("Cloud double stopped\n");
    return result;
}

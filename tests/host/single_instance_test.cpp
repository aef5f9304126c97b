/*
 * Exercises SingleInstance within one process, at a socket path in the temporary folder. A first
 * object claims the path and listens. A later claim, run on another thread so that this thread's
 * events can serve the first, either hands its arguments over, which the first emits as
 * argumentsReceived, or reports busy or unguarded. Raw peers built with frame() check that
 * malformed, oversized or silent connections are hung up on, with no delivery and no
 * acknowledgement. Every test calls claim before listen.
 */
#include <gtest/gtest.h>

#include <future>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include "single_instance.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora::host {
namespace {

// Builds a message the way a peer sends it: four magic bytes, the payload length as a big-endian
// 32-bit number, then the payload. For example, a 29-byte payload gives 4 + 4 + 29 = 37 bytes.
QByteArray frame(const QByteArray &payload, const QByteArray &magic = "KLV1")
{
    quint32 length = qToBigEndian(static_cast<quint32>(payload.size()));
    return magic + QByteArray(reinterpret_cast<const char *>(&length), sizeof(length)) + payload;
}

// The application's waits, shortened; each case still waits past them.
const SingleInstance::Waits shortWaits{.notice = std::chrono::milliseconds(300),
                                       .silentPeer = std::chrono::milliseconds(500)};

class SingleInstanceTest : public test::KelvoraTest {
protected:
    QString socketPath() const { return tempPath("kelvora.instance"); }

    // Keeps the event loop of this thread running while another start claims.
    SingleInstance::Claim claimElsewhere(const std::vector<std::string> &arguments, QString path = {},
                                         std::chrono::milliseconds patience = std::chrono::minutes(1))
    {
        if (path.isEmpty())
            path = socketPath();
        // The first instance lives on this thread and answers through its events. Waiting with
        // waitUntil lets it accept and reply, and get() is called only once the result is ready.
        auto result = std::async(std::launch::async, [path, arguments, patience] {
            SingleInstance later(path, patience);
            return later.claim(arguments);
        });
        EXPECT_TRUE(
            test::waitUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                            std::chrono::seconds(20)));
        return result.get();
    }

    // Sends raw bytes as a peer would and tells whether the instance hung up.
    bool hungUpAfter(const QByteArray &bytes, std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        QLocalSocket peer;
        peer.connectToServer(socketPath());
        // A refused message is recognised by the hang-up, not by a reply, so this returns true
        // only if the instance closes the connection within the timeout.
        EXPECT_TRUE(peer.waitForConnected(2000));
        peer.write(bytes);
        peer.flush();
        const bool hungUp = test::waitUntil([&] { return peer.state() == QLocalSocket::UnconnectedState; }, timeout);
        EXPECT_TRUE(peer.readAll().isEmpty()) << "a refused message must not be acknowledged";
        return hungUp;
    }
};

TEST_F(SingleInstanceTest, LaterStartHandsItsArgumentsOverAndTheFirstGetsThemAsSent)
{
    SingleInstance first(socketPath());
    ASSERT_EQ(first.claim({}), SingleInstance::Claim::first);
    ASSERT_TRUE(first.listen());
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);

    // An empty argument and non-ASCII bytes must arrive byte for byte and in order.
    EXPECT_EQ(claimElsewhere({"kelvora://reset-password?code=A1", "\xC3\xA9", ""}), SingleInstance::Claim::handedOver);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.at(0).at(0).value<QList<QByteArray>>(),
              (QList<QByteArray>{"kelvora://reset-password?code=A1", "\xC3\xA9", ""}));
}

TEST_F(SingleInstanceTest, TwoStartsAtOnceDoNotBothBecomeFirst)
{
    SingleInstance first(socketPath());
    ASSERT_EQ(first.claim({}), SingleInstance::Claim::first);
    // The later start waits for the first to listen, then hands over.
    auto later = std::async(std::launch::async, [path = socketPath()] {
        SingleInstance second(path);
        return second.claim({"kelvora://email-confirmed"});
    });
    // After 500 ms the later start must still be waiting, because the first has claimed but does
    // not yet listen; becoming first or giving up would end it sooner.
    EXPECT_EQ(later.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    ASSERT_TRUE(first.listen());
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);
    ASSERT_TRUE(test::waitUntil([&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                std::chrono::seconds(20)));
    EXPECT_EQ(later.get(), SingleInstance::Claim::handedOver);
    EXPECT_EQ(received.size(), 1);
}

// A start that comes up slowly (past the notice, after which a later start
// used to give up and run unguarded) is waited for; one that never comes up
// makes the later start end, never run beside it.
TEST_F(SingleInstanceTest, ALaterStartWaitsForASlowFirstAndNeverRunsUnguardedBesideIt)
{
    const struct {
        const char *name;
        std::chrono::milliseconds patience;
        std::chrono::milliseconds firstListensAfter; // 0: never
        SingleInstance::Claim expected;
    } cases[] = {
        {"slow first", std::chrono::seconds(20), 2 * shortWaits.notice, SingleInstance::Claim::handedOver},
        {"stuck first", std::chrono::milliseconds(400), std::chrono::milliseconds(0), SingleInstance::Claim::busy},
    };
    // The slow first listens after 2 × 300 ms = 600 ms, well inside the 20 s patience, so the
    // later start hands over. The stuck first never listens, so after 400 ms of patience the later
    // start reports busy rather than running unguarded.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes any socket file left by the previous case before the next first claims.
        QFile::remove(socketPath());
        SingleInstance first(socketPath());
        ASSERT_EQ(first.claim({}), SingleInstance::Claim::first);
        auto later = std::async(std::launch::async, [path = socketPath(), patience = c.patience] {
            SingleInstance second(path, patience, shortWaits);
            return second.claim({"kelvora://email-confirmed"});
        });
        if (c.firstListensAfter.count() > 0) {
            // The delay is the case: the second keeps trying while the first is slow.
            QTest::qWait(static_cast<int>(c.firstListensAfter.count()));
            ASSERT_TRUE(first.listen());
        }
        ASSERT_TRUE(
            test::waitUntil([&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                            std::chrono::seconds(30)));
        EXPECT_EQ(later.get(), c.expected);
        // Closing releases the claim, so the next case can become first at the same path.
        first.close();
    }
}

// A runtime folder so deep that the socket's path does not fit the
// platform's socket address still keeps one instance.
TEST_F(SingleInstanceTest, ASocketPathTooLongForThePlatformStillKeepsOneInstance)
{
    const QString folder = tempPath(QString(120, QLatin1Char('r')));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/kelvora.instance";
    SingleInstance first(path);
    ASSERT_EQ(first.claim({}), SingleInstance::Claim::first);
    ASSERT_TRUE(first.listen());
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);

    EXPECT_EQ(claimElsewhere({"kelvora://email-confirmed"}, path), SingleInstance::Claim::handedOver);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.at(0).at(0).value<QList<QByteArray>>(), QList<QByteArray>{"kelvora://email-confirmed"});
}

// One that cannot serve at all keeps its claim: later starts end instead of
// running beside it.
TEST_F(SingleInstanceTest, AFirstThatCannotListenKeepsItsClaimSoLaterStartsEnd)
{
    // With a folder in the way, listen fails, yet claim has already returned first. The later
    // start is therefore refused as busy within its 400 ms.
    ASSERT_TRUE(QDir().mkpath(socketPath())); // a folder where the socket belongs
    SingleInstance first(socketPath());
    ASSERT_EQ(first.claim({}), SingleInstance::Claim::first);
    EXPECT_FALSE(first.listen());
    EXPECT_EQ(claimElsewhere({"kelvora://email-confirmed"}, socketPath(), std::chrono::milliseconds(400)),
              SingleInstance::Claim::busy);
}

TEST_F(SingleInstanceTest, WithoutARuntimeFolderTheStartGoesOnAlone)
{
    // An empty path gives nothing to claim: the start runs without protection, and listen has
    // nothing to open.
    SingleInstance instance{QString()};
    EXPECT_EQ(instance.claim({"kelvora://email-confirmed"}), SingleInstance::Claim::unguarded);
    EXPECT_FALSE(instance.listen());
}

TEST_F(SingleInstanceTest, RefusesMalformedOrOversizedMessagesWithoutDeliveringThem)
{
    SingleInstance first(socketPath(), std::chrono::minutes(1), shortWaits);
    ASSERT_EQ(first.claim({}), SingleInstance::Claim::first);
    ASSERT_TRUE(first.listen());
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);

    QJsonArray tooMany;
    // Using <= builds maxArguments + 1 elements, one over the limit, just as the oversized payload
    // is maxMessageBytes + 1 bytes.
    for (int i = 0; i <= SingleInstance::maxArguments; ++i)
        tooMany.append("kelvora://email-confirmed");
    const QByteArray valid = QJsonDocument(QJsonArray{"kelvora://email-confirmed"}).toJson(QJsonDocument::Compact);
    QByteArray oversized = frame(QByteArray(SingleInstance::maxMessageBytes + 1, 'x'));

    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"other magic", frame(valid, "HTTP")},
        {"announced length over the bound", frame({}).left(4) + QByteArray("\x7f\xff\xff\xff", 4)},
        {"payload over the bound", oversized},
        {"not JSON", frame("kelvora://email-confirmed")},
        {"not an array", frame(R"({"link":"kelvora://email-confirmed"})")},
        {"an element that is not a string", frame(R"(["kelvora://email-confirmed", 1])")},
        {"too many arguments", frame(QJsonDocument(tooMany).toJson(QJsonDocument::Compact))},
        {"more than one message", frame(valid) + frame(valid)},
    };
    // Each case opens a new connection, and hungUpAfter also requires that nothing was written
    // back.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(hungUpAfter(c.bytes));
    }
    // A peer that says nothing is dropped too.
    EXPECT_TRUE(hungUpAfter({}, 4 * shortWaits.silentPeer));
    // The silent peer is given 4 × 500 ms = 2 s to be dropped after the shortened silentPeer wait.
    // No refused message may be emitted, including a valid frame followed by a second one.
    EXPECT_EQ(received.size(), 0);

    // The instance still serves a well-formed hand-over afterwards.
    EXPECT_EQ(claimElsewhere({"kelvora://email-confirmed"}), SingleInstance::Claim::handedOver);
    EXPECT_EQ(received.size(), 1);
}

TEST_F(SingleInstanceTest, MessageArrivingInPiecesIsAssembled)
{
    SingleInstance first(socketPath());
    ASSERT_EQ(first.claim({}), SingleInstance::Claim::first);
    ASSERT_TRUE(first.listen());
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);

    const QByteArray message = frame(R"(["kelvora://email-confirmed"])");
    QLocalSocket peer;
    peer.connectToServer(socketPath());
    ASSERT_TRUE(peer.waitForConnected(2000));
    // The 37-byte frame goes out in 13 writes of 3 bytes, the last of one byte, so even the length
    // field is split across two writes.
    for (qsizetype at = 0; at < message.size(); at += 3) {
        peer.write(message.mid(at, 3));
        peer.flush();
        QTest::qWait(5); // apart, so the frame arrives in pieces
    }
    ASSERT_TRUE(test::waitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received.at(0).at(0).value<QList<QByteArray>>(), QList<QByteArray>{"kelvora://email-confirmed"});
    ASSERT_TRUE(test::waitUntil([&] { return peer.bytesAvailable() > 0; }));
    // After delivery the instance acknowledges with a single byte of value 1, the reply that a
    // refused message must never get.
    EXPECT_EQ(peer.read(1), QByteArray(1, '\x01'));
}

} // namespace
} // namespace kelvora::host

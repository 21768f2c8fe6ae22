/*
 * Checks how a device is identified and how its ping and usage reports are sent. A reporter takes
 * its identity from a fake, keeps a fallback identifier in the shared settings and posts JSON to a
 * fake server. Sending is asynchronous: ping and reportUsage return whether a report was started,
 * and reportFinished later delivers the path and status. Tests therefore attach a signal spy
 * before sending and let the event loop run until the signal arrives.
 */
#include "cloud/DeviceUsageReporter.h"
#include "FixedDeviceIdentity.h"
#include "platform/UserDefaults.h"
#include "support/FakeHttpServer.h"
#include "support/TestServices.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Anchored at both ends and limited to upper-case hex digits, so a braced or lower-case UUID does
// not match.
const QRegularExpression uuidShape("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");

// Holds what a reporter needs but not the reporter itself, because tests use different server
// addresses and often change the identity or the settings first.
class Reporter : public ::testing::Test {
protected:
    TestServices services_{AppServices::Layer::features};

    UserDefaults& defaults = UserDefaults::shared();
    FixedDeviceIdentity identity;
    FakeHttpServer server;
};

} // namespace

TEST_F(Reporter, FingerprintIsTheSystemIdentifierWhenItIsUuidShaped) {
    DeviceUsageReporter reporter(identity, defaults, QUrl(), services_.http());
    EXPECT_EQ(reporter.deviceFingerprint(), *identity.machine);
    // The fingerprint has been obtained once already, so a later change of the machine identifier
    // must not alter what this reporter returns.
    identity.machine = "changed later";
    EXPECT_EQ(reporter.deviceFingerprint(), "0D3C2B1A-9F8E-4D7C-A6B5-112233445566");
    // An identifier that comes from the system is not copied into the settings; that key is
    // reserved for the fallback.
    EXPECT_FALSE(defaults.contains(DeviceUsageReporter::fallbackIdentifierKey));
}

TEST_F(Reporter, AnythingElseFallsBackToOneStoredRandomIdentifier) {
    struct Case {
        const char* name;
        std::optional<QString> machine;
        std::optional<QString> stored;
        bool keepsStored;
    };
    // The stored value has to pass the shape check as well: a proper one is kept, while
    // "../../etc" is replaced by a new identifier.
    const QList<Case> cases = {
        {"no identifier", std::nullopt, std::nullopt, false},
        {"not uuid shaped", QString("1234-not-a-uuid"), std::nullopt, false},
        {"braced uuid", QString("{0D3C2B1A-9F8E-4D7C-A6B5-112233445566}"), std::nullopt, false},
        {"stored fallback", std::nullopt, QString("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE"), true},
        {"stored garbage", QString("x"), QString("../../etc"), false},
    };
    for (const Case& c : cases) {
        identity.machine = c.machine;
        // Each pass writes or removes the key, since the identifier saved by the previous pass
        // would otherwise be picked up as a stored fallback.
        if (c.stored)
            defaults.setValue(DeviceUsageReporter::fallbackIdentifierKey, *c.stored);
        else
            defaults.remove(DeviceUsageReporter::fallbackIdentifierKey);
        DeviceUsageReporter first(identity, defaults, QUrl(), services_.http());
        const QString fingerprint = first.deviceFingerprint();
        EXPECT_TRUE(uuidShape.match(fingerprint).hasMatch()) << c.name << ": " << fingerprint.toStdString();
        if (c.keepsStored) {
            EXPECT_EQ(fingerprint, *c.stored) << c.name;
        }
        EXPECT_EQ(defaults.stringValue(DeviceUsageReporter::fallbackIdentifierKey), fingerprint) << c.name;
        // The next process reads the same identifier back.
        EXPECT_EQ(DeviceUsageReporter(identity, defaults, QUrl(), services_.http()).deviceFingerprint(),
                  fingerprint)
            << c.name;
    }
}

TEST_F(Reporter, PingAndUsageBodiesGoToTheServer) {
    // The base address has a path and a trailing slash, so the check covers joining: "/base/" and
    // the ping endpoint must give "/base/api/device/ping" without a doubled slash.
    DeviceUsageReporter reporter(identity, defaults, server.url("/base/"), services_.http());
    QSignalSpy finished(&reporter, &DeviceUsageReporter::reportFinished);
    server.setDefaultReply(FakeHttpReply::json(200, "{}"));
    ASSERT_TRUE(reporter.ping());
    ASSERT_TRUE(reporter.reportUsage(1));
    ASSERT_TRUE(server.waitForRequests(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 2; }, 5000));

    // Keyed by path because the two requests run at the same time and may arrive in either order.
    QHash<QByteArray, QJsonObject> bodies;
    for (const FakeHttpRequest& sent : server.requests()) {
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.header("Content-Type"), "application/json");
        EXPECT_EQ(sent.header("Authorization"), QByteArray());
        bodies.insert(sent.path(), QJsonDocument::fromJson(sent.body).object());
    }
    // Whole objects are compared, so a field added to the body fails the test just as a missing
    // one does.
    EXPECT_EQ(bodies.value("/base/api/device/ping"), (QJsonObject{{"appId", 1},
                                                                  {"fingerprint", *identity.machine},
                                                                  {"deviceName", "studio-desk"},
                                                                  {"os", "Linux"},
                                                                  {"model", "PC"}}));
    EXPECT_EQ(bodies.value("/base/api/device/usage"),
              (QJsonObject{{"appId", 1},
                           {"fingerprint", *identity.machine},
                           {"amount", 1},
                           {"appVersion", DeviceUsageReporter::appVersionString()}}));
}

TEST_F(Reporter, FailuresEndQuietlyAndNothingIsRetried) {
    DeviceUsageReporter reporter(identity, defaults, server.url("/"), services_.http());
    QSignalSpy finished(&reporter, &DeviceUsageReporter::reportFinished);
    server.enqueue(FakeHttpReply::text(503, "busy"));
    ASSERT_TRUE(reporter.ping());
    ASSERT_TRUE(finished.wait(5000));
    // The signal carries the endpoint path and the HTTP status; an error status ends the report
    // like any other.
    EXPECT_EQ(finished.takeFirst(), (QVariantList{"/api/device/ping", 503}));

    server.setDefaultReply(FakeHttpReply::drop());
    ASSERT_TRUE(reporter.reportUsage(1));
    ASSERT_TRUE(finished.wait(5000));
    // Status 0 stands for an exchange that got no HTTP reply at all.
    EXPECT_EQ(finished.takeFirst(), (QVariantList{"/api/device/usage", 0}));
    // Counted after the signal, not assumed to be 2, because Qt itself may re-send a dropped
    // request once. From here on the number must stay the same.
    const qsizetype sent = server.requests().size();
    EXPECT_FALSE(finished.wait(300));
    EXPECT_EQ(server.requests().size(), sent);
}

TEST_F(Reporter, WithoutAnAcceptableServerNothingIsSent) {
    // An empty address, plain http to a remote host, and a scheme other than http even on loopback
    // all leave the reporter unconfigured, so both calls return false.
    for (const QUrl& address : {QUrl(), QUrl("http://reports.example.com"), QUrl("ftp://127.0.0.1/")}) {
        DeviceUsageReporter reporter(identity, defaults, address, services_.http());
        EXPECT_FALSE(reporter.isConfigured()) << address.toString().toStdString();
        EXPECT_FALSE(reporter.ping());
        EXPECT_FALSE(reporter.reportUsage(1));
    }
    EXPECT_FALSE(server.waitForRequests(1, 200));
}

TEST_F(Reporter, NameAndVersionFallBack) {
    identity.name = "  ";
    // A name made of blanks counts as missing.
    EXPECT_EQ(DeviceUsageReporter(identity, defaults, QUrl(), services_.http()).deviceName(), "Unknown PC");
    // The build number is appended to the version as a last component. An empty version becomes
    // 1.0 and an empty build becomes 1, so two empty strings give "v1.0.1".
    EXPECT_EQ(DeviceUsageReporter::appVersionString("2.3", "41"), "v2.3.41");
    EXPECT_EQ(DeviceUsageReporter::appVersionString("1.2", ""), "v1.2.1");
    EXPECT_EQ(DeviceUsageReporter::appVersionString("", ""), "v1.0.1");
}

TEST_F(Reporter, AReplyArrivingAfterTheReporterIsGoneIsDropped) {
    FakeHttpReply slow = FakeHttpReply::json(200, "{}");
    // Long enough for the reporter to be destroyed after the server has the request but before the
    // reply is sent.
    slow.delayMs = 200;
    server.setDefaultReply(slow);
    {
        DeviceUsageReporter gone(identity, defaults, server.url("/"), services_.http());
        ASSERT_TRUE(gone.reportUsage(1));
        ASSERT_TRUE(server.waitForRequests(1));
    }
    // The late reply must not reach the destroyed reporter; a new one still hears its own.
    DeviceUsageReporter reporter(identity, defaults, server.url("/"), services_.http());
    QSignalSpy finished(&reporter, &DeviceUsageReporter::reportFinished);
    // Waits past the 200 ms delay with the event loop running, so the late reply is really
    // delivered before the new reporter sends anything.
    QTest::qWait(400);
    ASSERT_TRUE(reporter.reportUsage(1));
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(finished.takeFirst(), (QVariantList{"/api/device/usage", 200}));
    // One signal for one report: a second would mean that the earlier reply had reached this
    // reporter.
    EXPECT_FALSE(finished.wait(300));
}

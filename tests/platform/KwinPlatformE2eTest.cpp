// The Wayland layer against a headless KWin: the active window as KWin's script reports it, the
// clipboard through data-control while a Wayland window has the focus, and the shortcut session with
// KDE's portal.
#include "capture/KeyboardShortcutService.h"
#include "platform/ApplicationId.h"
#include "platform/UserDefaults.h"
#include "platform/portal/DesktopPortal.h"
#include "platform/portal/KwinFrontmostApplication.h"
#include "platform/portal/PortalHotkeyRegistrar.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wlroots/WaylandPasteboard.h"

#include "support/DesktopHelpers.h"
#include "support/KwinSession.h"
#include "support/RunningProgram.h"
#include "support/TextTarget.h"

#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The test process inside a cgroup named as a desktop's launcher names an application's scope
// (app-<id>-<n>.scope in the user's systemd instance): a portal without a host registry takes the
// application id from there. Back where it was, and the directories made for it gone, with the object.
class ApplicationScope {
public:
    ~ApplicationScope() {
        if (!original_.isEmpty())
            writeProcess(original_);
        for (auto it = created_.crbegin(); it != created_.crend(); ++it)
            QDir().rmdir(*it);
    }

    // Why the process cannot enter one here; nothing once it is inside.
    std::optional<QString> enter() {
        const QString hierarchy = unifiedHierarchy();
        if (hierarchy.isEmpty())
            return QStringLiteral("no cgroup2 hierarchy is mounted");
        QFile own(QStringLiteral("/proc/self/cgroup"));
        if (!own.open(QIODevice::ReadOnly))
            return QStringLiteral("/proc/self/cgroup is unreadable");
        for (const QByteArray& line : own.readAll().split('\n'))
            if (line.startsWith("0::"))
                original_ = hierarchy + QString::fromUtf8(line.mid(3));
        if (original_.isEmpty())
            return QStringLiteral("the process is in no cgroup2 group");
        const QString uid = QString::number(getuid());
        QString path = hierarchy;
        for (const QString& part :
             {QStringLiteral("user.slice"), QStringLiteral("user-%1.slice").arg(uid),
              QStringLiteral("user@%1.service").arg(uid), QStringLiteral("app.slice"),
              QStringLiteral("app-%1-%2.scope").arg(ApplicationId::value).arg(getpid())}) {
            path += '/' + part;
            if (QDir(path).exists())
                continue;
            if (!QDir().mkdir(path))
                return QStringLiteral("the cgroup tree at %1 is not writable").arg(hierarchy);
            created_.append(path);
        }
        if (!writeProcess(path))
            return QStringLiteral("%1 takes no process").arg(path);
        return std::nullopt;
    }

private:
    // Where libsystemd reads a process's unit from, in the hybrid layout as in the unified one.
    static QString unifiedHierarchy() {
        QFile mounts(QStringLiteral("/proc/self/mountinfo"));
        if (!mounts.open(QIODevice::ReadOnly))
            return {};
        for (const QByteArray& line : mounts.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            const qsizetype separator = fields.indexOf("-");
            if (separator > 4 && fields.value(separator + 1) == "cgroup2")
                return QString::fromUtf8(fields.at(4));
        }
        return {};
    }

    static bool writeProcess(const QString& group) {
        QFile procs(group + QStringLiteral("/cgroup.procs"));
        return procs.open(QIODevice::WriteOnly) && procs.write(QByteArray::number(getpid())) > 0 &&
               procs.flush();
    }

    QString original_;
    QStringList created_;
};

class KwinPlatform : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto reason = KwinSession::missing())
            GTEST_SKIP() << reason->toStdString();
        ASSERT_TRUE(kwin.start());
    }

    // A Qt text window of its own on KWin, with the keyboard focus.
    bool startWaylandWindow(TextTarget& window) {
        qputenv("QT_QPA_PLATFORM", "wayland");
        const bool started = window.start();
        qunsetenv("QT_QPA_PLATFORM");
        return started;
    }

    QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        return kwin.bus().call(message, QDBus::Block, 5000);
    }

    QDBusMessage callKwin(const QString& path, const QString& interface, const QString& method,
                          const QVariantList& arguments = {}) {
        return call("org.kde.KWin", path, interface, method, arguments);
    }

    KwinSession kwin;
};

TEST_F(KwinPlatform, KwinsScriptReportsEachActiveWindowAndGoesWithTheObject) {
    {
        KwinFrontmostApplication front(kwin.bus());
        ASSERT_TRUE(front.isLoaded());
        int changes = 0;
        front.observeActivation([&] { ++changes; });

        // Only KWin may say which window is active: another client's report, sent before any window
        // exists, is not taken.
        QDBusConnection forger = QDBusConnection::connectToBus(kwin.busAddress(), "forger");
        QDBusMessage forged =
            QDBusMessage::createMethodCall(kwin.bus().baseService(), KwinFrontmostApplication::objectPath,
                                           "corvellan.ActiveWindow", "activeWindowChanged");
        forged.setArguments({"forged", "forged", "forged", "forged", "1"});
        ASSERT_TRUE(forger.send(forged));

        TextTarget window;
        ASSERT_TRUE(startWaylandWindow(window));
        ASSERT_TRUE(RunningProgram::until([&] { return front.current().has_value(); }, 15000));
        const ApplicationInfo info = *front.current();
        EXPECT_EQ(info.name, "text-target");
        EXPECT_EQ(info.desktopFileName, "text-target");
        EXPECT_GT(info.processId, 0);
        EXPECT_TRUE(info.executablePath.endsWith("/text-target")) << info.executablePath.toStdString();
        EXPECT_GE(changes, 1);
        QDBusConnection::disconnectFromBus("forger");
    }
    const QDBusMessage loaded = callKwin("/Scripting", "org.kde.kwin.Scripting", "isScriptLoaded",
                                         {QString::fromLatin1(KwinFrontmostApplication::scriptName)});
    ASSERT_EQ(loaded.type(), QDBusMessage::ReplyMessage);
    EXPECT_FALSE(loaded.arguments().value(0).toBool()) << "the script is unloaded with the object";
}

TEST_F(KwinPlatform, TheClipboardIsSetAndPutBackThroughDataControlWhileAWaylandWindowHasTheFocus) {
    TextTarget window;
    ASSERT_TRUE(startWaylandWindow(window));
    WaylandConnection* connection = WaylandConnection::instance();
    ASSERT_NE(connection, nullptr);
    ASSERT_NE(connection->dataControl(), WaylandConnection::DataControl::none);
    WaylandPasteboard pasteboard(connection);

    // The user's clipboard, from another client; wl-copy stays to serve it.
    ASSERT_TRUE(runProgram("sh", {"-c", "wl-copy -t text/html \"$0\" >/dev/null 2>&1", "<i>the user's</i>"})
                    .succeeded());
    ASSERT_TRUE(RunningProgram::until(
        [&] {
            const auto contents = pasteboard.contents();
            return contents && !contents->isEmpty();
        },
        5000));
    const auto saved = pasteboard.contents();
    ASSERT_TRUE(saved.has_value());

    pasteboard.setText("Dictated — é");
    EXPECT_EQ(wlPaste({"-n"}), "Dictated — é");
    EXPECT_TRUE(pasteboard.textWasFetched());
    pasteboard.setContents(*saved);
    EXPECT_EQ(wlPaste({"-n", "-t", "text/html"}), "<i>the user's</i>");
}

// KDE's portal (Plasma 5.27) binds no key itself: it accepts the shortcuts and opens System Settings, where
// the user assigns one to a kglobalaccel component named after the application id and the session's token.
// Assigned there before this start (an assignment while the session is open crashes KDE's portal 5.27.5),
// the key's press reaches the program's session as Activated.
TEST_F(KwinPlatform, AKeyAssignedInSystemSettingsPressesTheShortcutThroughKdesPortal) {
    ApplicationScope scope;
    if (const auto reason = scope.enter())
        GTEST_SKIP() << "the program cannot run in an application scope here: " << reason->toStdString();

    const QString name = QString::fromLatin1(KeyboardShortcutService::holdToRecord);
    const QString component =
        QString::fromLatin1(ApplicationId::value) + QString::fromLatin1(PortalHotkeyRegistrar::sessionToken);
    const QStringList action{component, name, "Corvellan", "Dictate"};
    const QString kglobalaccel = QStringLiteral("org.kde.kglobalaccel");
    const QString accelInterface = QStringLiteral("org.kde.KGlobalAccel");
    ASSERT_EQ(call(kglobalaccel, "/kglobalaccel", accelInterface, "doRegister", {action}).type(),
              QDBusMessage::ReplyMessage);
    const QList<int> keys{QKeyCombination(Qt::MetaModifier, Qt::Key_Period).toCombined()};
    ASSERT_EQ(call(kglobalaccel, "/kglobalaccel", accelInterface, "setForeignShortcut",
                   {action, QVariant::fromValue(keys)})
                  .type(),
              QDBusMessage::ReplyMessage);

    // A connection of the process in the scope: the portal reads a caller's scope when it first calls.
    const QString connectionName = QStringLiteral("scoped");
    QTemporaryDir settings;
    {
        DesktopPortal portal(QDBusConnection::connectToBus(kwin.busAddress(), connectionName),
                             QString::fromLatin1(ApplicationId::value));
        ASSERT_GT(portal.version(QStringLiteral("org.freedesktop.portal.GlobalShortcuts")), 0u);
        UserDefaults defaults(settings.filePath("corvellan.conf"));
        PortalHotkeyRegistrar registrar(defaults, portal);
        registrar.setShortcut(name, KeyCombination::holdToRecordDefault());
        int presses = 0;
        registrar.setKeyDownAction(name, [&] { ++presses; });
        ASSERT_TRUE(registrar.enable({name}).has_value());
        std::optional<std::optional<QString>> consent;
        registrar.requestConsent([&](std::optional<QString> refusal) { consent = std::move(refusal); });
        ASSERT_TRUE(RunningProgram::until([&] { return consent.has_value(); }, 20000))
            << "the portal did not answer the binding";
        ASSERT_FALSE(consent->has_value()) << consent->value().toStdString();

        const QDBusMessage found =
            call(kglobalaccel, "/kglobalaccel", accelInterface, "getComponent", {component});
        ASSERT_EQ(found.type(), QDBusMessage::ReplyMessage) << found.errorMessage().toStdString();
        const QString path = qvariant_cast<QDBusObjectPath>(found.arguments().value(0)).path();
        ASSERT_EQ(call(kglobalaccel, path, "org.kde.kglobalaccel.Component", "invokeShortcut", {name}).type(),
                  QDBusMessage::ReplyMessage);
        ASSERT_TRUE(RunningProgram::until([&] { return presses > 0; }, 10000))
            << "kglobalaccel's press did not reach the program";
        EXPECT_EQ(presses, 1);
    }
    QDBusConnection::disconnectFromBus(connectionName);
}

} // namespace

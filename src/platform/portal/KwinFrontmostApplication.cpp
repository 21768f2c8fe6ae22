#include "platform/portal/KwinFrontmostApplication.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QFileInfo>
#include <QMutexLocker>

namespace {

constexpr auto kwinService = "org.kde.KWin";
constexpr auto kwinScriptingPath = "/Scripting";
constexpr auto kwinScriptingInterface = "org.kde.kwin.Scripting";
// How often, and how many times, a restarted KWin is offered the script.
constexpr int reloadIntervalMs = 500;
constexpr int reloadAttemptLimit = 20;

QDBusMessage callKwinScripting(const QDBusConnection& bus, const QString& method,
                               const QVariantList& arguments) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kwinService, kwinScriptingPath, kwinScriptingInterface, method);
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, 2000);
}

// A JavaScript string literal for text that comes from the bus (names and paths hold no quotes, but
// nothing is assumed).
QString javascriptString(const QString& text) {
    QString literal = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            literal += u'\\';
        if (c.unicode() < 0x20)
            literal += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
        else
            literal += c;
    }
    return literal + u'"';
}

} // namespace

bool KwinFrontmostApplication::isRunning(const QDBusConnection& bus) {
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kwinService).value();
}

QString KwinFrontmostApplication::script(const QString& service, const QString& path) {
    // KWin 6 names the signal and property after windows, KWin 5 after clients.
    return QStringLiteral(
               R"(function text(value) { return value === undefined || value === null ? "" : String(value); }
function report(window) {
    callDBus(%1, %2, "corvellan.ActiveWindow", "activeWindowChanged",
             window ? text(window.desktopFileName) : "", window ? text(window.resourceClass) : "",
             window ? text(window.resourceName) : "", window ? text(window.caption) : "",
             window ? text(window.pid) : "");
}
(workspace.windowActivated || workspace.clientActivated).connect(report);
report(workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient);
)")
        .arg(javascriptString(service), javascriptString(path));
}

KwinFrontmostApplication::KwinFrontmostApplication(QDBusConnection bus) : bus_(std::move(bus)) {
    loaded_ = load();
    if (!loaded_)
        return;
    // A KWin that restarts (a crash, a new version) has a new unique name and none of the old one's
    // scripts: the new one is followed and given the script again.
    auto* watcher = new QDBusServiceWatcher(QString::fromLatin1(kwinService), bus_,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) { followKwin(newOwner); });
    reload_.setInterval(reloadIntervalMs);
    connect(&reload_, &QTimer::timeout, this, [this] {
        if (loadScript() || ++reloadAttempts_ >= reloadAttemptLimit)
            reload_.stop();
    });
}

void KwinFrontmostApplication::followKwin(const QString& owner) {
    reload_.stop();
    {
        QMutexLocker lock(&mutex_);
        kwinOwner_ = owner;
    }
    // What the old KWin said is void; the new one tells once its script runs.
    setCurrent(std::nullopt);
    if (owner.isEmpty())
        return;
    reloadAttempts_ = 0;
    // A KWin that has just taken its name serves its scripting object a moment later.
    reload_.start();
}

KwinFrontmostApplication::~KwinFrontmostApplication() {
    if (loaded_)
        callKwinScripting(bus_, QStringLiteral("unloadScript"), {QString::fromLatin1(scriptName)});
    bus_.unregisterObject(objectPath);
}

bool KwinFrontmostApplication::load() {
    if (!bus_.interface())
        return false;
    kwinOwner_ = bus_.interface()->serviceOwner(kwinService).value();
    if (kwinOwner_.isEmpty() ||
        !bus_.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots))
        return false;
    const QByteArray source = script(bus_.baseService(), objectPath).toUtf8();
    // KWin reads the file when the script starts; it stays for this object's life.
    if (!file_.open() || file_.write(source) != source.size() || !file_.flush())
        return false;
    return loadScript();
}

bool KwinFrontmostApplication::loadScript() {
    // A script of an earlier run that ended without unloading it would keep the name taken.
    callKwinScripting(bus_, QStringLiteral("unloadScript"), {QString::fromLatin1(scriptName)});
    const QDBusMessage id =
        callKwinScripting(bus_, QStringLiteral("loadScript"),
                          {QFileInfo(file_).absoluteFilePath(), QString::fromLatin1(scriptName)});
    if (id.type() != QDBusMessage::ReplyMessage || id.arguments().value(0).toInt() < 0)
        return false;
    return callKwinScripting(bus_, QStringLiteral("start"), {}).type() == QDBusMessage::ReplyMessage;
}

std::optional<ApplicationInfo> KwinFrontmostApplication::current() const {
    QMutexLocker lock(&mutex_);
    return current_;
}

void KwinFrontmostApplication::observeActivation(std::function<void()> changed) {
    changed_ = std::move(changed);
}

void KwinFrontmostApplication::activeWindowChanged(const QString& desktopFileName,
                                                   const QString& resourceClass, const QString& resourceName,
                                                   const QString& caption, const QString& processId) {
    if (!calledFromDBus())
        return;
    {
        QMutexLocker lock(&mutex_);
        if (message().service() != kwinOwner_)
            return;
    }
    std::optional<ApplicationInfo> info;
    if (!resourceClass.isEmpty() || !desktopFileName.isEmpty()) {
        info.emplace();
        info->name = resourceClass;
        info->identifier = resourceName.isEmpty() ? resourceClass : resourceName;
        info->windowTitle = caption;
        info->desktopFileName = desktopFileName;
        info->processId = processId.toLongLong();
        if (info->processId > 0)
            info->executablePath =
                QFileInfo(QStringLiteral("/proc/%1/exe").arg(info->processId)).symLinkTarget();
    }
    setCurrent(std::move(info));
}

void KwinFrontmostApplication::setCurrent(std::optional<ApplicationInfo> info) {
    {
        QMutexLocker lock(&mutex_);
        if (current_ == info)
            return;
        current_ = std::move(info);
    }
    if (changed_)
        changed_();
}

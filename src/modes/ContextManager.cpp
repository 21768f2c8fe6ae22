/*
 * Works out the front application and, for a browser, the website it shows, and passes the pair on
 * in a signal. updateContext() gathers the pair on the calling thread, returns it and queues
 * publish(), which stores it and emits the signal on the object's own thread. An activation takes
 * the same path from a worker thread but settles for the window title, whereas a direct call can
 * ask for the page's address.
 */
#include "modes/ContextManager.h"

#include "modes/DesktopApplications.h"
#include "platform/Accessibility.h"
#include "platform/FrontmostApplication.h"
#include "platform/WebBrowsers.h"

#include <QRegularExpression>
#include <QtConcurrent>

ContextManager::ContextManager(FrontmostApplication& frontmost, DesktopApplications& applications,
                               Accessibility* accessibility, QObject* parent)
    : QObject(parent), frontmost_(frontmost), applications_(applications), accessibility_(accessibility) {
    frontmost_.observeActivation([this] { handleAppActivation(); });
}

ContextManager::~ContextManager() {
    // The callback set in the constructor captures this, so an empty one takes its place before
    // the object goes.
    frontmost_.observeActivation({});
}

QString ContextManager::appName(const ApplicationInfo& application,
                                const std::optional<DesktopEntry>& entry) {
    return entry ? entry->name : application.name;
}

bool ContextManager::isBrowser(const ApplicationInfo& application, const std::optional<DesktopEntry>& entry) {
    if (entry &&
        (WebBrowsers::isBrowserName(entry->desktopId) || WebBrowsers::isBrowserName(entry->startupWMClass)))
        return true;
    return WebBrowsers::isBrowserName(application.name) ||
           WebBrowsers::isBrowserName(application.identifier) ||
           WebBrowsers::isBrowserName(application.applicationId);
}

QString ContextManager::hostFromTitle(const QString& title) {
    static const QRegularExpression address(QStringLiteral("https?://([^/\\s]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression domain(QStringLiteral("([a-zA-Z0-9.-]+\\.[a-zA-Z]{2,})"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (const QRegularExpression* pattern : {&address, &domain}) {
        const QRegularExpressionMatch match = pattern->match(title);
        if (match.hasMatch() && match.capturedLength(1) > 0)
            return match.captured(1);
    }
    return {};
}

ModeContext ContextManager::updateContext(Website website) {
    ModeContext context;
    if (const std::optional<ApplicationInfo> application = frontmost_.current()) {
        const std::optional<DesktopEntry> entry = applications_.entryFor(*application);
        context.app = appName(*application, entry);
        if (isBrowser(*application, entry)) {
            if (website == Website::fromPage && pagesWanted_ && accessibility_ && application->processId > 0)
                context.website = accessibility_->browserPageAddress(application->processId);
            // Also reached when the page was asked for but gave no address.
            if (context.website.isEmpty())
                context.website = hostFromTitle(application->windowTitle);
        }
    }
    // Queued even when the caller is on this object's thread, so currentApp() and currentWebsite()
    // still give the previous pair when this method returns.
    QMetaObject::invokeMethod(
        this, [this, context] { publish(context); }, Qt::QueuedConnection);
    return context;
}

void ContextManager::handleAppActivation() {
    (void)QtConcurrent::run([this] { updateContext(Website::fromTitle); });
}

void ContextManager::setPageAddressesWanted(bool wanted) {
    pagesWanted_ = wanted;
    // The optional starts empty and so equals neither true nor false: the first call is passed on
    // even when it says false, and later ones only when the value changes.
    if (launchersWanted_ == wanted || !accessibility_)
        return;
    launchersWanted_ = wanted;
    accessibility_->setBrowserAddressesWanted(wanted);
}

void ContextManager::publish(const ModeContext& context) {
    current_ = context;
    Q_EMIT contextChanged(context);
}

#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

#include <optional>

class DesktopApplications;
class FrontmostApplication;
struct ApplicationInfo;
struct DesktopEntry;

// Where the user dictates: the front application's name and, in a browser, the site of its front tab.
struct ModeContext {
    QString app;
    QString website;

    bool operator==(const ModeContext&) const = default;
};

// Finds the front application and website on demand and publishes the latest pair for screens. The app
// text is the name of the application's desktop entry, else its window class; a browser's site is the
// host its window title shows.
class ContextManager : public QObject {
    Q_OBJECT
public:
    static ContextManager& shared();

    ContextManager(FrontmostApplication& frontmost, DesktopApplications& applications,
                   QObject* parent = nullptr);
    ~ContextManager() override;

    // Any thread; the pair is also published on this object's thread.
    ModeContext updateContext();
    // Called on activation of another window: updates on a worker.
    void handleAppActivation();

    // GUI thread.
    QString currentApp() const { return current_.app; }
    QString currentWebsite() const { return current_.website; }

    // The app text for a front application (with its entry when it has one).
    static QString appName(const ApplicationInfo& application, const std::optional<DesktopEntry>& entry);
    static bool isBrowser(const ApplicationInfo& application, const std::optional<DesktopEntry>& entry);
    // The host of the first address in a title, else the first word shaped like a domain; empty when none.
    static QString hostFromTitle(const QString& title);

Q_SIGNALS:
    void contextChanged(const ModeContext& context);

private:
    void publish(const ModeContext& context);

    FrontmostApplication& frontmost_;
    DesktopApplications& applications_;
    ModeContext current_;
};

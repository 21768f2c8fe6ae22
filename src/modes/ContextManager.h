#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <optional>

class Accessibility;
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
// text is the name of the application's desktop entry, else its window class. A browser's site is the
// address of its page as its accessibility tree tells it, read only while a style names a website and
// only when asked with the address (a dictation's mode, the Styles screen); else, or when the browser
// tells none, the host its window title shows.
class ContextManager : public QObject {
    Q_OBJECT
public:
    ContextManager(FrontmostApplication& frontmost, DesktopApplications& applications,
                   Accessibility* accessibility = nullptr, QObject* parent = nullptr);
    ~ContextManager() override;

    enum class Website { fromPage, fromTitle };
    // Any thread; the pair is also published on this object's thread.
    ModeContext updateContext(Website website = Website::fromPage);
    // Called on activation of another window: updates on a worker, from the title.
    void handleAppActivation();
    // Whether any style names a website: only then are pages read, and browsers started to tell them.
    void setPageAddressesWanted(bool wanted);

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
    Accessibility* accessibility_;
    std::atomic<bool> pagesWanted_ = false;
    std::optional<bool> launchersWanted_;
    ModeContext current_;
};

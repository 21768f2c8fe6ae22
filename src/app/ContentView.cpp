#include "app/ContentView.h"

#include "app/Sidebar.h"
#include "app/SidebarRow.h"
#include "core/Notifications.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "ui/ThemedBackground.h"

#include <QVBoxLayout>

namespace {

// The band under the window's own title and menu bar that the sidebar reaches up into. It is the page's
// background: a lighter strip there would only look like a second, empty title bar.
constexpr int titleStripHeight = 28;
constexpr int sideMargin = 22;
constexpr int sidebarWidth = 175;
constexpr int sidebarHeight = 600;
constexpr int sidebarLift = 40;

} // namespace

ContentView::ContentView(DictationCoordinator& coordinator, ScreenFactories screens, QWidget* parent)
    : QWidget(parent), coordinator_(coordinator), screens_(std::move(screens)) {
    setMinimumSize(contentSize);
    background_ = new ThemedSurface(BackgroundStyle::page, 0, this);
    content_ = new QWidget(this);
    auto* contentLayout = new QVBoxLayout(content_);
    contentLayout->setContentsMargins(10, 12, 10, 22);
    sidebar_ = new Sidebar(this);
    for (SidebarTab tab : SidebarTabs::allCases())
        sidebar_->setTabEnabled(tab, screens_.contains(tab));
    connect(sidebar_, &Sidebar::tabClicked, this, &ContentView::selectTab);
    connect(sidebar_, &Sidebar::toggleTheme, this, [this] {
        UserDefaults& defaults = UserDefaults::shared();
        const QString key = QString::fromLatin1(Theme::selectedThemeKey);
        defaults.setValue(key, !defaults.boolValue(key, true));
        applyTheme();
    });
    applyTheme();
    setSelectedTab(SidebarTab::activity);
    layoutChildren();
}

ColorScheme ContentView::colorScheme() const {
    return Theme::selectedScheme();
}

QWidget* ContentView::currentScreen() const {
    return built_.value(selectedTab_, nullptr);
}

void ContentView::selectTab(SidebarTab tab) {
    setSelectedTab(tab);
    if (tab == SidebarTab::help)
        NotificationCenter::shared().post(Notifications::refreshHelpView);
}

void ContentView::setSelectedTab(SidebarTab tab) {
    selectedTab_ = tab;
    sidebar_->setSelectedTab(tab);
    // A screen that opens anew on each visit goes when another tab is chosen.
    for (auto it = built_.begin(); it != built_.end();) {
        if (it.key() != tab && it.value()->property("rebuildOnReturn").toBool()) {
            it.value()->hide();
            it.value()->deleteLater();
            it = built_.erase(it);
        } else {
            it.value()->setVisible(it.key() == tab);
            ++it;
        }
    }
    if (!built_.contains(tab) && screens_.contains(tab)) {
        QWidget* screen = screens_.value(tab)(content_);
        if (screen) {
            built_.insert(tab, screen);
            content_->layout()->addWidget(screen);
            screen->show();
        }
    }
    Q_EMIT selectedTabChanged(tab);
}

void ContentView::applyTheme() {
    // The whole content follows the stored theme, whatever the desktop's appearance.
    Theme::setScheme(this, Theme::selectedScheme());
    // The menu bar, menus and dialogs are the standard widgets': they follow through the palette.
    Theme::applyToApplication(Theme::selectedScheme());
    sidebar_->refreshTheme();
    for (QWidget* child : findChildren<QWidget*>())
        child->update();
}

void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (observing_)
        return;
    observing_ = true;
    NotificationCenter::shared().addObserver(
        Notifications::navigateToTab, this, [this](const Notification& notification) {
            const auto tab = SidebarTabs::fromObject(notification.object);
            // A tab whose screen is not built yet cannot be shown.
            if (tab && screens_.contains(*tab))
                setSelectedTab(*tab);
        });
}

void ContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void ContentView::layoutChildren() {
    const int w = width();
    const int h = height();
    background_->setGeometry(0, 0, w, h);
    // The sidebar sits at the foot of the area under the strip and reaches up over the strip.
    const int areaTop = titleStripHeight;
    const int areaHeight = h - areaTop;
    const int laidOutHeight = sidebarHeight - sidebarLift;
    const int laidOutTop = areaTop + (areaHeight - laidOutHeight) / 2;
    sidebar_->setGeometry(sideMargin, laidOutTop - sidebarLift, sidebarWidth, sidebarHeight);
    const int contentLeft = sideMargin + sidebarWidth;
    content_->setGeometry(contentLeft, areaTop, w - contentLeft - sideMargin, areaHeight);
    sidebar_->raise();
}

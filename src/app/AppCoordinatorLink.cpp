/*
 * Turns the session coordinator's signals into actions of the shell: state changes are re-emitted
 * as the base class's own signal, while window and screen requests go to the registered handler
 * and the sidebar.
 */
#include "app/AppCoordinatorLink.h"

#include "app/OpenMainWindowHandler.h"
#include "app/SidebarTab.h"
#include "session/AppCoordinator.h"

namespace {

// Settings leaves the switch and shares the final return, so it opens the localTranscription tab.
SidebarTab tabFor(DictationScreen screen) {
    switch (screen) {
    case DictationScreen::notes:
        return SidebarTab::notesV4;
    case DictationScreen::tasks:
        return SidebarTab::tasks;
    case DictationScreen::tools:
        return SidebarTab::tools;
    case DictationScreen::settings:
        break;
    }
    return SidebarTab::localTranscription;
}

} // namespace

AppCoordinatorLink::AppCoordinatorLink(std::unique_ptr<AppCoordinator> coordinator, QObject* parent)
    : DictationCoordinator(parent), coordinator_(std::move(coordinator)) {
    connect(coordinator_.get(), &AppCoordinator::appStateChanged, this,
            &DictationCoordinator::appStateChanged);
    // The handler is looked up at each request, so one registered later still works; with none
    // set, nothing happens.
    connect(coordinator_.get(), &AppCoordinator::mainWindowRequested, this, [] {
        if (const auto& openMainWindow = openMainWindowHandler())
            openMainWindow();
    });
    connect(coordinator_.get(), &AppCoordinator::screenRequested, this,
            [](DictationScreen screen) { SidebarTabs::navigate(tabFor(screen)); });
}

// Defined here because unique_ptr needs the complete AppCoordinator type to delete it.
AppCoordinatorLink::~AppCoordinatorLink() = default;

AppState AppCoordinatorLink::appState() const {
    return coordinator_->appState();
}

void AppCoordinatorLink::reregisterHotkeys() {
    coordinator_->reregisterHotkeys();
}

#include "app/AppCoordinatorLink.h"

#include "session/AppCoordinator.h"

AppCoordinatorLink::AppCoordinatorLink(std::unique_ptr<AppCoordinator> coordinator, QObject* parent)
    : DictationCoordinator(parent), coordinator_(std::move(coordinator)) {
    connect(coordinator_.get(), &AppCoordinator::appStateChanged, this,
            &DictationCoordinator::appStateChanged);
}

AppCoordinatorLink::~AppCoordinatorLink() = default;

AppState AppCoordinatorLink::appState() const {
    return coordinator_->appState();
}

void AppCoordinatorLink::reregisterHotkeys() {
    coordinator_->reregisterHotkeys();
}

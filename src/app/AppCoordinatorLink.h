#pragma once

#include "app/DictationCoordinator.h"

#include <memory>

class AppCoordinator;

// The dictation session's coordinator as the shell holds it: owns it for the life of the process and
// passes its state and the hotkey re-registration through.
class AppCoordinatorLink final : public DictationCoordinator {
    Q_OBJECT
public:
    explicit AppCoordinatorLink(std::unique_ptr<AppCoordinator> coordinator, QObject* parent = nullptr);
    ~AppCoordinatorLink() override;

    AppState appState() const override;
    void reregisterHotkeys() override;

    AppCoordinator& coordinator() { return *coordinator_; }

private:
    std::unique_ptr<AppCoordinator> coordinator_;
};

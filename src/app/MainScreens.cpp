#include "app/MainScreens.h"

namespace MainScreens {

ScreenFactories factories(DictationCoordinator& coordinator) {
    Q_UNUSED(coordinator);
    // No tab's screen is built yet: activity, notes, tasks, tools, import, history, settings and hub come
    // with their subsystems.
    return {};
}

} // namespace MainScreens

#include "app/AppCoordinatorLink.h"
#include "app/AppServices.h"
#include "app/CorvellanApp.h"
#include "modes/ModeSelectionCoordinator.h"
#include "platform/Clock.h"
#include "platform/KeyNames.h"
#include "platform/RunningInstance.h"
#include "platform/SingleInstanceLock.h"
#include "session/AppCoordinator.h"
#include "session/LiveDictation.h"
#include "storage/DataFolder.h"
#include "ui/AccessibleRadioButtons.h"
#include "ui/AccessibleScrollAreas.h"
#include "ui/FocusedWheel.h"
#include "ui/Theme.h"
#include "ui/TransparentTextViews.h"

#include "platform/Icons.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QThread>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Corvellan");
    QApplication::setOrganizationName("Corvellan");
    QApplication::setApplicationVersion(CORVELLAN_VERSION);
    QApplication::setDesktopFileName("corvellan");
    // The program lives in the tray: closing the window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    // One instance per user. A second one leaves before it touches the preferences, the database or a
    // model, and says nothing; it only asks the running one to bring its window back. An instance that
    // is still starting has no listener yet, so the request is tried for a short while.
    auto instance = SingleInstanceLock::acquire();
    if (!instance && instance.error() == SingleInstanceLock::Failure::heldByAnotherInstance) {
        for (int attempt = 0;
             attempt < 10 && !RunningInstance::askToShow(RunningInstance::socketPath(), 1000); ++attempt)
            QThread::msleep(200);
        return 0;
    }

    QApplication::setWindowIcon(Icons::applicationIcon());
    TransparentTextViews::install(app);
    AccessibleScrollAreas::install();
    AccessibleRadioButtons::install();
    FocusedWheel::install(app);
    KeyNames::install(app);

    // Every service, made once in layer order; it goes before the application object, in reverse order.
    AppServices services;
    Theme::applyToApplication(Theme::selectedScheme());

    // The shell makes the one dictation coordinator once its window is set up.
    CorvellanApp corvellan(AppDelegate::Dependencies{
        services.defaults(), Clock::system(), services.hotkeys(), services.pasteboard(),
        DictationCoordinator::Factory{
            [] { return std::make_unique<AppCoordinatorLink>(LiveDictation::makeCoordinator()); }},
        &ModeSelectionCoordinator::shared(), QDir(DataFolder::path()).filePath("recordings")});
    corvellan.launch();

    RunningInstance::Listener secondLaunch;
    QObject::connect(&secondLaunch, &RunningInstance::Listener::showRequested, &corvellan,
                     [&corvellan] { corvellan.delegate().showMainWindow(); });
    if (instance)
        secondLaunch.listen(RunningInstance::socketPath());
    return QApplication::exec();
}

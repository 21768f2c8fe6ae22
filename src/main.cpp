#include "app/AppCoordinatorLink.h"
#include "app/AppServices.h"
#include "app/CommandLine.h"
#include "app/CorvellanApp.h"
#include "app/DatabaseRecoveryAlert.h"
#include "app/InstanceCommands.h"
#include "modes/ModeSelectionCoordinator.h"
#include "platform/ApplicationId.h"
#include "platform/Clock.h"
#include "platform/DisplaySession.h"
#include "platform/KeyNames.h"
#include "platform/ProcessExit.h"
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

namespace {

int run(int argc, char* argv[]) {
    if (CommandLine::needsNoDisplay(argc, argv)) {
        QCoreApplication launch(argc, argv);
        QCoreApplication::setApplicationName("Corvellan");
        return CommandLine::handle(QCoreApplication::arguments().mid(1)).value_or(1);
    }
    const bool throughXWayland = DisplaySession::chooseXWaylandForOwnWindows();
    QApplication app(argc, argv);
    // Programs started from here choose their own platform.
    if (throughXWayland)
        qunsetenv("QT_QPA_PLATFORM");
    QApplication::setApplicationName("Corvellan");
    QApplication::setOrganizationName("Corvellan");
    QApplication::setApplicationVersion(CORVELLAN_VERSION);
    QApplication::setDesktopFileName(ApplicationId::value);
    // The program lives in the tray: closing the window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    // The toolkit has taken its own options out of the arguments by now.
    if (const auto exitCode = CommandLine::handle(QApplication::arguments().mid(1)))
        return *exitCode;

    // One instance per user. A second one leaves before it touches the preferences, the database or a
    // model, and says nothing; it only asks the running one to bring its window back. An instance that
    // is still starting has no listener yet, so the request is tried for a short while.
    auto instance = SingleInstanceLock::acquire();
    if (!instance && instance.error() == SingleInstanceLock::Failure::heldByAnotherInstance) {
        for (int attempt = 0; attempt < 10 && !RunningInstance::send(RunningInstance::socketPath(),
                                                                     RunningInstance::Request::show, 1000);
             ++attempt)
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
    // A database that cannot be opened for a passing reason (in use, a full disk, read-only) is left as it
    // is; the user retries once the cause is gone, or quits.
    AppServices services(AppServices::Layer::all, nullptr, DatabaseRecoveryAlert::askRetry);
    if (services.databaseGivenUp())
        return 0;
    Theme::applyToApplication(Theme::selectedScheme());

    // The shell makes the one dictation coordinator once its window is set up.
    CorvellanApp corvellan(AppDelegate::Dependencies{
        services.defaults(), Clock::system(), services.hotkeys(), services.pasteboard(),
        DictationCoordinator::Factory{
            [] { return std::make_unique<AppCoordinatorLink>(LiveDictation::makeCoordinator()); }},
        &ModeSelectionCoordinator::shared(), QDir(DataFolder::path()).filePath("recordings")});
    corvellan.launch();

    RunningInstance::Listener secondLaunch;
    InstanceCommands commands(
        services.hotkeys(), [&corvellan] { return corvellan.delegate().coordinator(); },
        [&corvellan] { corvellan.delegate().showMainWindow(); });
    QObject::connect(&secondLaunch, &RunningInstance::Listener::requested, &commands,
                     &InstanceCommands::perform);
    if (instance)
        secondLaunch.listen(RunningInstance::socketPath());
    return QApplication::exec();
}

} // namespace

int main(int argc, char* argv[]) {
    endProcess(run(argc, argv));
}

#include "app/AppCoordinatorLink.h"
#include "app/AppServices.h"
#include "app/CommandLine.h"
#include "app/CorvellanApp.h"
#include "app/DatabaseRecoveryAlert.h"
#include "app/InstanceCommands.h"
#include "app/StartProblems.h"
#include "platform/ApplicationId.h"
#include "platform/Clock.h"
#include "platform/DisplaySession.h"
#include "platform/KeyNames.h"
#include "platform/PrivateTemporaryFolder.h"
#include "platform/ProcessExit.h"
#include "platform/QuitSignals.h"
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

#include <cstdio>

namespace {

int run(int argc, char* argv[]) {
    if (CommandLine::needsNoDisplay(argc, argv)) {
        QCoreApplication launch(argc, argv);
        QCoreApplication::setApplicationName("Corvellan");
        return CommandLine::handle(QCoreApplication::arguments().mid(1)).value_or(1);
    }
    const bool throughXWayland = DisplaySession::chooseXWaylandForOwnWindows();
    QApplication app(argc, argv);
    // A logout or shutdown quits as the Quit command does; it outlives everything made below.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app, [] { QCoreApplication::exit(0); });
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

    // Files of another user among the program's own (a run through sudo leaves them) are not worked
    // around: the user is told which they are.
    if (const auto foreign = StartProblems::foreignPlaces(StartProblems::privatePlaces())) {
        StartProblems::tell(*foreign);
        return 1;
    }

    // One instance per data folder. A second one leaves before it touches the preferences, the database
    // or a model; it only asks the running one to bring its window back. An instance that is still
    // starting has no listener yet, so the request is tried for a short while.
    const QString dataFolder = DataFolder::path();
    auto instance = SingleInstanceLock::acquire(dataFolder);
    if (!instance && instance.error().kind == SingleInstanceLock::Failure::Kind::heldByAnotherInstance) {
        std::fprintf(stderr, "corvellan: %s\n", qPrintable(StartProblems::lockMessage(instance.error())));
        const QString lockPath = instance.error().path;
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (RunningInstance::send(RunningInstance::holderSocketPath(dataFolder),
                                      RunningInstance::Request::show, 1000))
                return 0;
            // The holder quit meanwhile (or a command only looked at the lock): this one runs after all.
            if (!SingleInstanceLock::isHeld(dataFolder) &&
                (instance = SingleInstanceLock::acquire(dataFolder)))
                break;
            QThread::msleep(200);
        }
        if (!instance && instance.error().kind == SingleInstanceLock::Failure::Kind::heldByAnotherInstance) {
            StartProblems::tell(StartProblems::silentInstanceMessage(lockPath));
            return 1;
        }
    }
    if (!instance) {
        StartProblems::tell(StartProblems::lockMessage(instance.error()));
        return 1;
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
    AppDelegate::Dependencies shell{services.defaults(),
                                    Clock::system(),
                                    services.hotkeys(),
                                    services.pasteboard(),
                                    DictationCoordinator::Factory{[&services] {
                                        return std::make_unique<AppCoordinatorLink>(
                                            LiveDictation::makeCoordinator(services.dictationServices()));
                                    }},
                                    &services.modeSelection(),
                                    QDir(DataFolder::path()).filePath("recordings")};
    CorvellanApp corvellan(services, std::move(shell));
    corvellan.launch();

    RunningInstance::Listener secondLaunch;
    InstanceCommands commands(
        services.hotkeys(), [&corvellan] { return corvellan.delegate().coordinator(); },
        [&corvellan] { corvellan.delegate().showMainWindow(); });
    QObject::connect(&secondLaunch, &RunningInstance::Listener::requested, &commands,
                     &InstanceCommands::perform);
    const QString socket = RunningInstance::socketPath();
    if (auto listening = secondLaunch.listen(socket); listening)
        (*instance)->announce(socket);
    else
        StartProblems::tell(StartProblems::listenMessage(
            socket.isEmpty() ? PrivateTemporaryFolder::location() : socket, listening.error()));
    // A signal that came before any event loop ran is not lost.
    if (QuitSignals::received())
        return 0;
    return QApplication::exec();
}

} // namespace

int main(int argc, char* argv[]) {
    endProcess(run(argc, argv));
}

/*
 * Carries out accessibility requests by passing them on to AtspiDesktop and BrowserLaunchers.
 * Focused-text reads run one at a time on a single-thread pool, and the result is posted back to
 * the application's thread. Page-address lookups run on the calling thread and block it until they
 * finish.
 */
#include "platform/linux/AtspiAccessibility.h"

#include "platform/FrontmostApplication.h"
#include "platform/linux/AtspiDesktop.h"
#include "platform/linux/BrowserLaunchers.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

AtspiAccessibility::AtspiAccessibility(FrontmostApplication& frontmost, std::function<bool()> canPostKeys)
    : frontmost_(frontmost), canPostKeys_(std::move(canPostKeys)) {
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(-1); // AT-SPI stays on the thread that initialised it
}

AtspiAccessibility::~AtspiAccessibility() {
    pool_.waitForDone();
}

void AtspiAccessibility::readFocusedElementText(QObject* context,
                                                std::function<void(std::optional<FocusedElementText>)> done) {
    const auto frontmost = frontmost_.current();
    // Taken before the job is queued, so a later change of front application does not alter the
    // search; 0 searches any application.
    const qint64 pid = frontmost ? frontmost->processId : 0;
    QPointer<QObject> guard(context);
    pool_.start([pid, guard, done = std::move(done)] {
        auto result = AtspiDesktop::focusedElementText(pid);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, result] {
                // If the context was destroyed meanwhile, the result is dropped and done is not
                // called.
                if (guard)
                    done(result);
            },
            Qt::QueuedConnection);
    });
}

QString AtspiAccessibility::browserPageAddress(qint64 processId) {
    return AtspiDesktop::pageAddress(processId);
}

void AtspiAccessibility::setBrowserAddressesWanted(bool wanted) {
    BrowserLaunchers::keepAccessible(wanted);
}

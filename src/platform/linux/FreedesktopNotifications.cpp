/*
 * Sends a desktop notice as an asynchronous D-Bus call to the notification service. The call
 * carries the text, the urgency and the program's icon, both by name and as pixels. The callback
 * learns whether the service answered without an error, not whether the user saw the notice. It
 * runs later from the event loop, also when there is no session bus.
 */
#include "platform/linux/FreedesktopNotifications.h"

#include "platform/Icons.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QImage>
#include <QTimer>

namespace {

constexpr int answerTimeoutMs = 5000;
constexpr int imageSide = 64;

// The program's icon as the "image-data" hint (iiibiiay: width, height, row stride, alpha, bits per
// sample, channels, RGBA bytes), so the notice carries it also when no icon theme has it installed.
QVariant iconImage() {
    const QImage image = Icons::applicationIcon()
                             .pixmap(imageSide, imageSide)
                             .toImage()
                             .convertToFormat(QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    QDBusArgument argument;
    argument.beginStructure();
    // At 64 by 64 pixels, four channels of 8 bits give a row stride of 256 and 16384 bytes of
    // data.
    argument << image.width() << image.height() << int(image.bytesPerLine()) << true << 8 << 4
             << QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    argument.endStructure();
    return QVariant::fromValue(argument);
}

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QObject* parent) : QObject(parent) {}

void FreedesktopNotifications::notify(const DesktopNotice& notice, std::function<void(bool shown)> done) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // With this as the context, the callback is dropped if the object is destroyed first.
        QTimer::singleShot(0, this, [done = std::move(done)] {
            if (done)
                done(false);
        });
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints{
        {QStringLiteral("urgency"), QVariant::fromValue(uchar(notice.urgency))},
        {QStringLiteral("desktop-entry"), QString::fromLatin1(iconName)},
    };
    // Rendered for the first notice and kept for the life of the process. If that gives no image,
    // later notices go without the hint as well.
    static const QVariant image = iconImage();
    if (image.isValid())
        hints.insert(QStringLiteral("image-data"), image);
    // The order is fixed by the Notify method: 0 replaces no earlier notice, the empty list offers
    // no actions and -1 leaves the expiry to the service.
    call << QString::fromLatin1(appName) << uint(0) << QString::fromLatin1(iconName) << notice.title
         << notice.body << QStringList() << hints << int(-1);
    // A service that stays silent for answerTimeoutMs counts as an error.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, answerTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [watcher, done = std::move(done)](QDBusPendingCallWatcher*) {
                const QDBusPendingReply<uint> reply = *watcher;
                watcher->deleteLater();
                if (done)
                    done(!reply.isError());
            });
}

/*
 * Carries one download from URL check to verified file, with the transfer itself done by a child
 * process. start() creates a hidden file and launches the helper, onOutput() turns its report
 * lines into progress signals and keeps the latest other line, and onFinished() reads that line as
 * the verdict, leading to fail() or checkAndFinish(). done_ marks the end of the transfer, whether
 * by success, failure or cancel, and late events test it before acting. A process-wide set of held
 * paths, guarded by a mutex, keeps removeLeftovers() away from files still in use.
 */
#include "models/FileDownload.h"

#include "core/TransportError.h"
#include "core/WhenReady.h"
#include "models/FetchProtocol.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QMutex>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// A transfer's file: "." + a fresh UUID + ".download", so a half-written file is never taken for a model.
QString transferFileName() {
    return QStringLiteral(".") + QUuid::createUuid().toString(QUuid::WithoutBraces) +
           QStringLiteral(".download");
}

// Must accept what transferFileName() makes: a lower-case UUID between the dot and the suffix. The
// pattern is this strict because removeLeftovers() deletes what matches, and a user's own
// ".notes.download" must stay.
bool isTransferFileName(const QString& name) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\.[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\.download$)"));
    return pattern.match(name).hasMatch();
}

// The files of the transfers under way in this program, which removeLeftovers keeps.
struct HeldFiles {
    QMutex mutex;
    QSet<QString> paths;
};

HeldFiles& heldFiles() {
    static HeldFiles held;
    return held;
}

// Paths are stored in absolute form because removeLeftovers() looks them up by absoluteFilePath().
void setHeld(const QString& path, bool held) {
    HeldFiles& files = heldFiles();
    QMutexLocker lock(&files.mutex);
    if (held)
        files.paths.insert(QFileInfo(path).absoluteFilePath());
    else
        files.paths.remove(QFileInfo(path).absoluteFilePath());
}

// The file's SHA-256 in lower-case hex; empty when it cannot be read.
QString sha256Of(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData() reads the device through in blocks, so a large model is not loaded into memory
    // whole.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

// Groups the network layer's codes into the kinds that have a sentence of their own. A code that
// falls to other makes onFinished() show the helper's error text instead, if there is one.
TransportError::Kind transportKind(QNetworkReply::NetworkError error) {
    using K = TransportError::Kind;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return K::cannotConnectToHost;
    case QNetworkReply::RemoteHostClosedError:
        return K::networkConnectionLost;
    case QNetworkReply::HostNotFoundError:
        return K::cannotFindHost;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the transfer timeout aborts this way
        return K::timedOut;
    case QNetworkReply::SslHandshakeFailedError:
        return K::secureConnectionFailed;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return K::notConnectedToInternet;
    default:
        return K::other;
    }
}

} // namespace

FileDownload::FileDownload(const QUrl& url, const QString& targetFolder, std::optional<QString> sha256,
                           QObject* parent)
    : QObject(parent), url_(url), targetFolder_(targetFolder), sha256_(std::move(sha256)) {}

// After a success cancel() leaves the file in place, still under its hidden name. Once the hold is
// released here, removeLeftovers() would take it for an unfinished download, so the receiver of
// finished must move it before this object goes.
FileDownload::~FileDownload() {
    cancel();
    if (held_)
        setHeld(file_.fileName(), false);
}

bool FileDownload::isAllowedURL(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    // The host is parsed as an address and not looked up: a loopback address passes over http,
    // while a host name does not.
    return url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
}

QString FileDownload::fetchProgram() {
#ifdef CORVELLAN_FETCH_PROGRAM_FROM_ENVIRONMENT
    if (const QString named = qEnvironmentVariable("CORVELLAN_FETCH_PROGRAM"); !named.isEmpty())
        return named;
#endif
    const QDir here(QCoreApplication::applicationDirPath());
    const QString name = QString::fromLatin1(FetchProtocol::programName);
    for (const QString& candidate :
         {here.filePath(name), here.filePath(QStringLiteral(CORVELLAN_INSTALLED_HELPER_FOLDER "/") + name)}) {
        if (QFileInfo(candidate).isExecutable())
            return QDir::cleanPath(candidate);
    }
    return {};
}

void FileDownload::start() {
    if (!isAllowedURL(url_)) {
        fail(DomainError{errorDomain, -1, QStringLiteral("Invalid download URL: ") + url_.toString()});
        return;
    }
    const QString program = fetchProgram();
    if (program.isEmpty()) {
        fail(DomainError{errorDomain, -4,
                         QStringLiteral("The download helper %1 is missing.")
                             .arg(QString::fromLatin1(FetchProtocol::programName))});
        return;
    }
    // The result is not needed here: a folder that could not be made shows as a failed open()
    // below, with code -2.
    QDir().mkpath(targetFolder_);
    file_.setFileName(QDir(targetFolder_).filePath(transferFileName()));
    // Registered before the file exists, so a removeLeftovers() on another thread cannot find it
    // on disk without also finding it held.
    setHeld(file_.fileName(), true);
    held_ = true;
    // NewOnly refuses a name already taken. The empty file has to be there before the helper
    // starts, since the helper opens it with ExistingOnly; it is closed again because the helper
    // does the writing.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        fail(DomainError{errorDomain, -2, QStringLiteral("Could not create the download file.")});
        return;
    }
    file_.close();

    helper_ = new QProcess(this);
    // Its warnings land where the program's own do.
    helper_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(helper_, &QProcess::readyReadStandardOutput, this, &FileDownload::onOutput);
    connect(helper_, &QProcess::finished, this, &FileDownload::onFinished);
    // Only FailedToStart is handled, as QProcess emits no finished signal after it. A crash is
    // followed by finished and so ends in onFinished().
    connect(helper_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(DomainError{
                errorDomain, -4,
                QStringLiteral("The download helper could not start: %1.").arg(helper_->errorString())});
    });
    helper_->start(program, {url_.toString(QUrl::FullyEncoded), file_.fileName()});
}

void FileDownload::stopHelper() {
    if (!helper_)
        return;
    // Disconnected before the kill, so the helper's end does not come back as a call to
    // onFinished(). deleteLater() is needed because this can run inside a slot of the helper's own
    // signals.
    helper_->disconnect(this);
    helper_->kill();
    helper_->deleteLater();
    helper_.clear();
}

void FileDownload::cancel() {
    stopHelper();
    // Once done_ is set the file is either gone or handed over to the receiver, so it is not
    // touched again.
    if (!done_) {
        done_ = true;
        file_.remove();
    }
}

void FileDownload::removeLeftovers(const QString& folder) {
    HeldFiles& held = heldFiles();
    // Held across the listing and the removals. A transfer that registers meanwhile waits, and
    // creates its file only after this pass is over.
    QMutexLocker lock(&held.mutex);
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (!isTransferFileName(entry.fileName()) || held.paths.contains(entry.absoluteFilePath()))
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            qInfo().noquote() << "[FileDownload] Removed an unfinished download:" << entry.absoluteFilePath();
    }
}

void FileDownload::onOutput() {
    // A line that never ends would otherwise grow in memory for as long as the helper writes.
    const auto tooLong = [](qsizetype length) { return length > FetchProtocol::maxLineLength; };
    // helper_ is tested on each round because a slot connected to progress may call cancel(),
    // which clears it.
    while (helper_ && (helper_->canReadLine() || tooLong(helper_->bytesAvailable()))) {
        // The extra room lets an overlong line show itself: 1024 bytes with the line end pass,
        // while a longer line comes back above the limit and is refused.
        const QByteArray raw = helper_->readLine(FetchProtocol::maxLineLength + 2);
        if (tooLong(raw.size()) || !raw.endsWith('\n')) {
            fail(DomainError{errorDomain, -4,
                             QStringLiteral("The download helper sent an unreadable report.")});
            return;
        }
        const QByteArray line = raw.trimmed();
        if (line.startsWith("progress ")) {
            // "progress 512 -1" becomes progress(512, -1); a progress line with another number of
            // parts is skipped.
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 3)
                Q_EMIT progress(parts.at(1).toLongLong(), parts.at(2).toLongLong());
        } else if (!line.isEmpty()) {
            // A later line replaces an earlier one, so the verdict is whatever the helper said
            // last.
            outcome_ = line;
        }
    }
}

void FileDownload::onFinished() {
    // The verdict may still sit unread in the pipe when the process ends. Reading it can itself
    // fail the download, hence the test of done_ that follows.
    onOutput();
    if (done_)
        return;
    stopHelper();

    // "word rest": the helper's verdict (see models/FetchMain.cpp).
    const qsizetype space = outcome_.indexOf(' ');
    const QByteArray word = space < 0 ? outcome_ : outcome_.left(space);
    const QString rest = space < 0 ? QString() : QString::fromUtf8(outcome_.mid(space + 1));
    if (word == "status") {
        const int status = rest.toInt();
        // The HTTP status serves as the error code, so a 404 arrives as 404; the failures found by
        // this class use -1 to -4 in the same domain.
        fail(DomainError{errorDomain, status,
                         QStringLiteral("The server answered with HTTP status %1.").arg(status)});
        return;
    }
    if (word == "network") {
        // "network 3 Host not found" has left "3 Host not found" in rest: the gap at 1 gives error
        // 3 and the text "Host not found". Without a gap, left(-1) returns the whole string, so
        // the number is still read.
        const qsizetype gap = rest.indexOf(QLatin1Char(' '));
        const int error = rest.left(gap).toInt();
        const QString errorText = gap < 0 ? QString() : rest.mid(gap + 1);
        const TransportError transport{transportKind(QNetworkReply::NetworkError(error))};
        // Where no sentence of ours fits, the network layer's own words still say why.
        const QString reason = transport.kind == TransportError::Kind::other && !errorText.isEmpty()
                                   ? errorText + QLatin1Char('.')
                                   : transport.description();
        fail(DomainError{QStringLiteral("Network"), error, reason});
        return;
    }
    if (word == "write") {
        // A full disk is the usual cause; the file system says so in its own words.
        fail(DomainError{errorDomain, -2,
                         QStringLiteral("Could not write the downloaded file: %1.").arg(rest)});
        return;
    }
    // Covers an empty outcome too, as when the helper was killed before its verdict. The exit code
    // is not consulted.
    if (word != "done") {
        fail(DomainError{errorDomain, -4,
                         QStringLiteral("The download helper stopped before the transfer ended.")});
        return;
    }
    checkAndFinish();
}

void FileDownload::checkAndFinish() {
    // With no checksum known, the helper's "done" alone decides.
    if (!sha256_) {
        done_ = true;
        Q_EMIT finished(file_.fileName());
        return;
    }
    // Read back from the file itself, off this thread: a model is gigabytes.
    whenReady(this, QtConcurrent::run(sha256Of, file_.fileName()), [this](const QString& digest) {
        if (done_)
            return; // cancelled meanwhile
        // sha256Of() gives lower-case hex, so the expected value is lowered to match. A file that
        // cannot be read gives an empty digest and is reported as a mismatch against a real
        // checksum.
        if (digest != sha256_->toLower()) {
            fail(DomainError{errorDomain, -3,
                             QStringLiteral("The downloaded file does not match its checksum.")});
            return;
        }
        done_ = true;
        Q_EMIT finished(file_.fileName());
    });
}

// The signal comes last, when the helper is detached, done_ is set and the file removed, so a
// receiver that calls cancel() in response finds nothing left to do.
void FileDownload::fail(const DomainError& error) {
    stopHelper();
    done_ = true;
    file_.remove();
    Q_EMIT finished(std::unexpected(error));
}

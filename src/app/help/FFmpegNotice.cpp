/*
 * Runs the ffmpeg program for its version report, derives the version and the licence from it, and
 * supplies the texts and links that tell the user about them. read starts the process and hands
 * its output to fromVersionReport, which needs no process itself. The licence found there selects
 * one row of licenceText, from which the name, the label and the address are all taken, so the
 * three stay in step.
 */
#include "app/help/FFmpegNotice.h"

#include <QProcess>
#include <QRegularExpression>

std::optional<FFmpegNotice> FFmpegNotice::fromVersionReport(const QString& report) {
    // Multiline mode lets ^ match at each line start, so the version is found even when other
    // output comes before it.
    static const QRegularExpression versionLine(QStringLiteral(R"(^ffmpeg version (\S+))"),
                                                QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = versionLine.match(report);
    if (!match.hasMatch())
        return std::nullopt;
    static const QRegularExpression configurationLine(QStringLiteral(R"(^\s*configuration:(.*)$)"),
                                                      QRegularExpression::MultilineOption);
    // Without a configuration line the capture is empty and so is the list, which leads to LGPL
    // 2.1 below.
    const QStringList options =
        configurationLine.match(report).captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The list is searched for whole options, so a longer option that merely begins with this text
    // does not count.
    const bool gpl = options.contains(QLatin1String("--enable-gpl"));
    const bool version3 = options.contains(QLatin1String("--enable-version3"));
    FFmpegNotice notice;
    notice.version = match.captured(1);
    // The two flags are independent: both give GPL 3, --enable-gpl alone GPL 2, --enable-version3
    // alone LGPL 3, and neither LGPL 2.1.
    notice.licence =
        gpl ? (version3 ? Licence::gpl3 : Licence::gpl2) : (version3 ? Licence::lgpl3 : Licence::lgpl21);
    return notice;
}

// Blocks the caller while the program runs, for up to 5 seconds to start and 10 to finish. Failure
// to start, a timeout, a crash, a non-zero exit code and an unrecognised report all give nullopt.
std::optional<FFmpegNotice> FFmpegNotice::read(const QString& program) {
    QProcess process;
    // Error output is merged in, so the report is found on either channel.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {QStringLiteral("-version")});
    if (!process.waitForStarted(5000))
        return std::nullopt;
    if (!process.waitForFinished(10000)) {
        process.kill();
        // Gives the killed process a moment to end before the QProcess is destroyed.
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return fromVersionReport(QString::fromUtf8(process.readAll()));
}

namespace {

struct LicenceText {
    const char* name;
    const char* label;
    const char* url;
};

// The strings are literals, so the returned pointers stay valid for the whole run.
LicenceText licenceText(FFmpegNotice::Licence licence) {
    switch (licence) {
    case FFmpegNotice::Licence::gpl2:
        return {"GNU General Public License (GPL) version 2 or later", "GPL v2",
                "https://www.gnu.org/licenses/old-licenses/gpl-2.0.html"};
    case FFmpegNotice::Licence::gpl3:
        return {"GNU General Public License (GPL) version 3 or later", "GPL v3",
                "https://www.gnu.org/licenses/gpl-3.0.html"};
    case FFmpegNotice::Licence::lgpl3:
        return {"GNU Lesser General Public License (LGPL) version 3 or later", "LGPL v3",
                "https://www.gnu.org/licenses/lgpl-3.0.html"};
    // This case leaves the switch for the return below, which also gives the function a result on
    // every path.
    case FFmpegNotice::Licence::lgpl21:
        break;
    }
    return {"GNU Lesser General Public License (LGPL) version 2.1 or later", "LGPL v2.1",
            "https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html"};
}

} // namespace

QString FFmpegNotice::licenceName() const {
    return QString::fromLatin1(licenceText(licence).name);
}

QString FFmpegNotice::licenceLabel() const {
    return QString::fromLatin1(licenceText(licence).label);
}

QUrl FFmpegNotice::licenceUrl() const {
    return QUrl(QString::fromLatin1(licenceText(licence).url));
}

QString FFmpegNotice::usageParagraph() const {
    return QStringLiteral("Corvellan uses this system's FFmpeg %1 to read and write audio files. It is the "
                          "ffmpeg program installed on your system, not a copy shipped with Corvellan.")
        .arg(version);
}

// Uses the full licence name, not the short label, since the sentence has to read as a statement
// of the terms.
QString FFmpegNotice::licenceParagraph() const {
    return QStringLiteral("This FFmpeg build is licensed under the %1. Source code of FFmpeg releases is "
                          "available at the link below.")
        .arg(licenceName());
}

QString FFmpegNotice::missingParagraph() {
    return QStringLiteral(
        "FFmpeg was not found on this system. Corvellan runs the system's ffmpeg program to "
        "import audio and video files; install it to use that feature.");
}

QString FFmpegNotice::unreadableParagraph() {
    return QStringLiteral(
        "Corvellan runs this system's ffmpeg program to read and write audio files; its version "
        "and licence could not be read.");
}

QString FFmpegNotice::opusParagraph() {
    return QStringLiteral(
        "Corvellan encodes compressed audio archives for History storage and downloads with "
        "libopus, as part of the system's FFmpeg. libopus is licensed under the BSD 3-Clause "
        "License.");
}

namespace AcknowledgmentLinks {

QUrl ffmpegReleases() {
    return QUrl(QStringLiteral("https://ffmpeg.org/releases/"));
}

QUrl opusHome() {
    return QUrl(QStringLiteral("https://opus-codec.org/"));
}

// Shortens an address for display by dropping the leading scheme, 8 characters long, and one
// trailing slash. An address with another scheme keeps it.
QString label(const QUrl& address) {
    QString text = address.toString();
    if (text.startsWith(QLatin1String("https://")))
        text.remove(0, 8);
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

} // namespace AcknowledgmentLinks

#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// What the acknowledgements say about FFmpeg: the system's own program is what runs, so the notice states
// the version and licence of that binary, read from its "-version" report.
struct FFmpegNotice {
    enum class Licence { lgpl21, lgpl3, gpl2, gpl3 };

    QString version; // as the program reports it, e.g. "5.1.6-0+deb12u1"
    Licence licence = Licence::lgpl21;

    bool operator==(const FFmpegNotice&) const = default;

    // Nothing when the report is not an ffmpeg version report.
    static std::optional<FFmpegNotice> fromVersionReport(const QString& report);
    // Runs program -version (blocking; call off the GUI thread); nothing when it cannot be run or read.
    static std::optional<FFmpegNotice> read(const QString& program);

    QString licenceName() const;  // "GNU General Public License (GPL) version 2 or later", ...
    QString licenceLabel() const; // "GPL v2", "LGPL v2.1", ...
    QUrl licenceUrl() const;

    // The card's paragraphs; missing describes a system without ffmpeg.
    QString usageParagraph() const;
    QString licenceParagraph() const;
    static QString missingParagraph();
    static QString unreadableParagraph();
    static QString opusParagraph();
};

// Where the acknowledgement links lead.
namespace AcknowledgmentLinks {
QUrl ffmpegReleases();
QUrl opusHome();
// The address without "https://" and without a trailing slash.
QString label(const QUrl& address);
} // namespace AcknowledgmentLinks

/*
 * Checks FileImport's static helpers, which decide whether a chosen file may be imported and how
 * its working files and note are named. Most checks sit on an edge, such as a size, a length or a
 * character boundary, and compare the complete message or name, so a change of wording breaks them
 * too. Tests that need real files make them in a QTemporaryDir of their own, which takes them away
 * again when the test ends.
 */
#include "filetranscription/FileImport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The file is closed by QFile's destructor, so callers get a path to a finished file. EXPECT is
// used because gtest's ASSERT macros cannot return from a function that has a result.
QString makeFile(const QDir& dir, const QString& name, qint64 size = 16) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_TRUE(file.resize(size)); // sparse: no disk is used for the large ones
    return file.fileName();
}

TEST(FileImport, ValidationRefusesWhatCannotBeImported) {
    QTemporaryDir temp;
    const QDir dir(temp.path());
    ASSERT_TRUE(dir.mkdir("x.wav"));
    // A fifo carries a supported extension here, so it has to be turned down by file type and not
    // by name.
    ASSERT_EQ(mkfifo(dir.filePath("pipe.wav").toLocal8Bit().constData(), 0600), 0);
    struct Case {
        const char* name;
        QUrl url;
        std::optional<QString> expected;
    };
    // The size limit is inclusive: 2147483648 bytes pass. One byte more still rounds down to 2048
    // whole MB, which is why that message shows the same number twice.
    const Case cases[] = {
        {"remote", QUrl("https://example.org/a.mp3"), "That doesn't look like a file on this computer."},
        {"missing", QUrl::fromLocalFile(dir.filePath("gone.mp3")),
         "Can't find gone.mp3 — it may have moved or been deleted."},
        {"folder named like audio", QUrl::fromLocalFile(dir.filePath("x.wav")),
         "x.wav is a folder or bundle, not an audio file."},
        {"fifo named like audio", QUrl::fromLocalFile(dir.filePath("pipe.wav")),
         "pipe.wav isn't a regular file."},
        {"exactly 2 GiB", QUrl::fromLocalFile(makeFile(dir, "big.wav", 2147483648)), std::nullopt},
        {"one byte more", QUrl::fromLocalFile(makeFile(dir, "bigger.wav", 2147483649)),
         "bigger.wav is 2048 MB which exceeds the 2048 MB import limit."},
        {"capital extension", QUrl::fromLocalFile(makeFile(dir, "talk.MP3")), std::nullopt},
        {"audiobook", QUrl::fromLocalFile(makeFile(dir, "book.m4b")),
         "book.m4b isn't a supported audio or video file. Try MP3, WAV, M4A, MP4, MOV, or similar."},
        {"video", QUrl::fromLocalFile(makeFile(dir, "clip.webm")), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileImport::validateFile(c.url), c.expected) << c.name;
}

TEST(FileImport, DurationIsCappedAtTenHours) {
    EXPECT_EQ(FileImport::durationMessage("a.mp3", 36000), std::nullopt);
    // 36061 s is 601 whole minutes, so the message shows a figure above the limit; 36000 s is
    // exactly 600 and passes.
    EXPECT_EQ(FileImport::durationMessage("a.mp3", 36061),
              "a.mp3 is 601 minutes long which exceeds the 600 minute import limit.");
}

TEST(FileImport, BaseNameCutsLongStemsOnACharacterBoundary) {
    EXPECT_EQ(FileImport::baseName("interview.mp4", "ABC"), "import-ABC-interview");
    EXPECT_EQ(FileImport::baseName("a.b.wav", "ABC"), "import-ABC-a.b");
    // 59 two-byte letters and a three-byte one: the latter would pass 120 bytes, so it goes whole.
    const QString stem = QString(59, QChar(0x00E9)) + QChar(0x20AC) + "tail";
    // The letters take 59 * 2 = 118 bytes and the next character would make 121. The cut ends
    // there, although part of "tail" would still fit.
    const QString base = FileImport::baseName(stem + ".mp3", "ABC");
    EXPECT_EQ(base, "import-ABC-" + QString(59, QChar(0x00E9)));
    // A character outside the basic plane (four bytes) is never split in two.
    const QString emoji = QString(29, 'a') + QString::fromUtf8("😀").repeated(30);
    // Dropping 11 characters removes "import-ABC-" and leaves the stem. 29 + 22 * 4 = 117 bytes
    // fit in 120, while a 23rd emoji would need 121.
    const QString cut = FileImport::baseName(emoji + ".wav", "ABC").mid(11);
    EXPECT_LE(cut.toUtf8().size(), 120);
    EXPECT_EQ(cut, QString(29, 'a') + QString::fromUtf8("😀").repeated(22));
}

TEST(FileImport, NoteDescriptionIsTheFirstLineCutToSixtyCharacters) {
    const QString family = QString::fromUtf8("👨‍👩‍👧");
    // The family is three emoji held together by joiners: one visible character but 8 UTF-16
    // units. The limit therefore counts visible characters, and these 60 are 67 units long.
    const QString sixty = QString(59, 'x') + family;
    EXPECT_EQ(FileImport::noteDescription(sixty + "y\nmore"), sixty);
    EXPECT_EQ(FileImport::noteDescription("short\r\nsecond"), "short");
    EXPECT_EQ(FileImport::noteDescription(QString("first") + QChar(0x2028) + "second"), "first");
    // An empty first line gives an empty description; the text below it is not used instead.
    EXPECT_EQ(FileImport::noteDescription("\nbody"), "");
}

TEST(FileImport, StaleWorkingFilesGoButTheRunsOwnAndOthersStay) {
    QTemporaryDir temp;
    const QDir dir(temp.path());
    const QString stale = makeFile(dir, "import-OLD-a.wav");
    const QString mine = makeFile(dir, "import-NEW-b.wav");
    const QString other = makeFile(dir, "dictation.wav");
    // The second argument lists the files to spare. dictation.wav is not in it and still has to
    // survive, so the sweep may not empty the folder.
    FileImport::removeStaleWorkingFiles(dir.path(), {mine});
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(mine));
    EXPECT_TRUE(QFile::exists(other));
}

} // namespace

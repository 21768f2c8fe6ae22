#include "storage/FolderUsage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

void makeFile(const QString& path, qsizetype bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'a'));
}

// The same rules whether the walk stays on one thread (few folders) or shares the folders out (many):
// regular files at any depth, hidden ones too; links, pipes and what links point to are not counted.
TEST(FolderUsage, CountsRegularFilesAtAnyDepthButNoLinksOrPipes) {
    for (const int folders : {3, 300}) {
        QTemporaryDir home;
        const QDir root(home.filePath("recordings"));
        FolderUsage expected;
        for (int i = 0; i < folders; ++i) {
            makeFile(root.filePath(QString("%1/audio.wav").arg(i)), i + 1);
            expected.bytes += i + 1;
            ++expected.files;
        }
        makeFile(root.filePath("top.wav"), 1000);
        makeFile(root.filePath(".hidden/deep/er/keep.wav"), 2000);
        makeFile(root.filePath("0/.partial"), 30);
        expected.bytes += 1000 + 2000 + 30;
        expected.files += 3;

        makeFile(home.filePath("outside/big.bin"), 100000);
        ASSERT_TRUE(QFile::link(home.filePath("outside"), root.filePath("linked-folder")));
        ASSERT_TRUE(QFile::link(home.filePath("outside/big.bin"), root.filePath("1/linked.wav")));
        ASSERT_EQ(mkfifo(QFile::encodeName(root.filePath("2/pipe")).constData(), 0600), 0);

        EXPECT_EQ(folderUsage(root.path()), expected) << folders << " folders";
        EXPECT_EQ(folderUsage(home.filePath("missing")), FolderUsage{});
        EXPECT_EQ(folderUsage(root.filePath("top.wav")), FolderUsage{}) << "a file is no folder";
    }
}

} // namespace

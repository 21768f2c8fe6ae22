// Application icons come from the applications' own desktop entries, read from real files.
#include "modes/DesktopApplications.h"
#include "modes/ModeIcons.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Writes desktop entries and single-colour images to disk, then asks AppIconService for icons by
// application name and reads the centre pixel to see which image was found. FixtureTheme replaces
// the process-wide icon theme while a test runs, so a theme name can be found in the test's own
// folder. Entries and images have to be in place before DesktopApplications and the icon service
// are made. The last test covers the drawn fallback.
void writeImage(const QString& path, QColor colour) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path));
}

QColor centreOf(const QIcon& icon) {
    return icon.pixmap(QSize(32, 32)).toImage().pixelColor(16, 16);
}

// A private icon theme, made current for the test's length.
class FixtureTheme {
public:
    // The old settings are saved in the initialiser list, before the body changes them.
    explicit FixtureTheme(const QString& root)
        : oldPaths_(QIcon::themeSearchPaths()), oldName_(QIcon::themeName()) {
        QDir().mkpath(root + "/fixture");
        QFile index(root + "/fixture/index.theme");
        // Directories must name the subfolder that holds the images, or Qt finds nothing in the
        // theme. Size matches the 48 by 48 images from writeImage.
        if (index.open(QIODevice::WriteOnly))
            index.write("[Icon Theme]\nName=fixture\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\n"
                        "Type=Fixed\n");
        index.close();
        // The search paths are replaced, not extended, which keeps the desktop's installed themes
        // out of the lookup.
        QIcon::setThemeSearchPaths({root});
        QIcon::setThemeName("fixture");
    }
    // Theme settings belong to the whole process, so later tests would inherit them if they were
    // not put back.
    ~FixtureTheme() {
        QIcon::setThemeSearchPaths(oldPaths_);
        QIcon::setThemeName(oldName_);
    }

private:
    QStringList oldPaths_;
    QString oldName_;
};

TEST(AppIcons, AnEntrysIconComesFromItsPathItsThemeNameOrThePixmapsFolderAndIsLeftOutWhenMissing) {
    QTemporaryDir dir;
    // Declared after the folder, so the old theme is back before the folder is deleted.
    FixtureTheme theme(dir.filePath("icons"));
    // This folder lies outside the temporary one, hence the removal at the end of the test.
    const QString pixmaps =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/pixmaps";
    writeImage(dir.filePath("icons/fixture/48x48/apps/redapp.png"), Qt::red);
    writeImage(dir.filePath("blue.png"), Qt::blue);
    writeImage(pixmaps + "/greenapp.png", Qt::green);

    const QString applications = dir.filePath("applications");
    ASSERT_TRUE(QDir().mkpath(applications));
    struct Case {
        const char* name;
        QString icon;
        QColor expected; // invalid: no image of its own
    };
    const QList<Case> cases{{"Themed", "redapp", Qt::red},
                            {"By Path", dir.filePath("blue.png"), Qt::blue},
                            {"Old Style", "greenapp", Qt::green},
                            {"Old Style Named With Its Extension", "greenapp.png", Qt::green},
                            {"Missing", "no-such-icon-anywhere", QColor()},
                            {"Missing File", dir.filePath("gone.png"), QColor()}};
    for (const Case& c : cases) {
        // "By Path" becomes bypath.desktop, while the icon is later asked for as "By Path": the
        // lookup goes by the entry's Name, not its file name.
        QFile entry(applications + "/" + QString(c.name).remove(' ').toLower() + ".desktop");
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=" + QByteArray(c.name) +
                    "\nIcon=" + c.icon.toUtf8() + "\nExec=/bin/true\n");
    }

    DesktopApplications apps({applications});
    AppIconService icons(apps);
    for (const Case& c : cases) {
        const QIcon icon = icons.requestIconIfMissing(c.name);
        if (c.expected.isValid())
            EXPECT_EQ(centreOf(icon), c.expected) << c.name;
        else
            EXPECT_TRUE(icon.isNull()) << c.name;
    }
    QFile::remove(pixmaps + "/greenapp.png");
}

TEST(AppIcons, TheFallbackIsADrawnImage) {
    QTemporaryDir dir;
    FixtureTheme theme(dir.filePath("icons")); // a theme without a generic program icon
    const QImage image = AppIconService::fallbackIcon(Qt::blue).pixmap(QSize(32, 32)).toImage();
    ASSERT_FALSE(image.isNull());
    // An image can exist and still be fully transparent, so pixels with some opacity are counted.
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            drawn += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    }
    EXPECT_GT(drawn, 0);
}

} // namespace

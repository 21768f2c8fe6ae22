/*
 * Checks the text and the message box that tell the user about an unreadable database, once for a
 * file that was set aside and once for one that could not be moved.
 */
#include "app/DatabaseRecoveryAlert.h"
#include "storage/DatabaseManager.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

TEST(DatabaseRecoveryAlert, NamesWhereTheOldFileWentOrWhyItCouldNotBeMovedAndHasANamedOkButton) {
    const DatabaseRecovery moved{.problem = "file is not a database",
                                 .originalPath = "/home/u/.corvellan/app.sqlite3",
                                 .keptAs = "/home/u/.corvellan/app.sqlite3.corrupt-2026-12-17T20-15-03",
                                 .moveError = {}};
    EXPECT_EQ(DatabaseRecoveryAlert::message(moved),
              "Corvellan could not read its database. The old file was kept as "
              "/home/u/.corvellan/app.sqlite3.corrupt-2026-12-17T20-15-03, and a new one was started.");
    const DatabaseRecovery stuck{.problem = "file is not a database",
                                 .originalPath = "/home/u/.corvellan/app.sqlite3",
                                 .keptAs = std::nullopt,
                                 .moveError = "Permission denied"};
    const QString stuckText = DatabaseRecoveryAlert::message(stuck);
    // The blank after the path matters: it shows the original name ends there and is not the start
    // of a longer ".corrupt-" name.
    EXPECT_TRUE(stuckText.contains("/home/u/.corvellan/app.sqlite3 ")) << stuckText.toStdString();
    EXPECT_TRUE(stuckText.contains("Permission denied"));
    EXPECT_TRUE(stuckText.contains("left as it is"));

    // Returns while the box is still open, so the test can go on to look for it among the
    // top-level widgets.
    DatabaseRecoveryAlert::present(moved);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<QMessageBox*>(widget); found && found->isVisible())
                box = found;
        return box != nullptr;
    }));
    EXPECT_EQ(box->text(), DatabaseRecoveryAlert::message(moved));
    const auto buttons = box->buttons();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), "OK");
    EXPECT_EQ(buttons[0]->accessibleName(), "OK");
    // QPointer turns null when its object is destroyed, so the wait below proves that OK deletes
    // the box and does not merely hide it.
    QPointer<QMessageBox> watched = box;
    buttons[0]->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }));
}

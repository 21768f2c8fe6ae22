/*
 * Drives the recorder widget with real key events and checks both directions of its link to the
 * registrar: the stored combination shows up in the field, and a typed one is stored under the
 * same name. The stored combination is not grabbed while the field has focus; the new one is
 * grabbed once focus leaves.
 */
#include "CaptureFixture.h"

#include "capture/ShortcutRecorderView.h"
#include "support/FakeHotkeyRegistrar.h"

#include <QKeySequenceEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

class ShortcutRecorderViewTest : public CaptureFixture {
protected:
    FakeHotkeyRegistrar registrar{defaults};
};

TEST_F(ShortcutRecorderViewTest, ACombinationTypedByTheUserIsStoredUnderTheShortcutsName) {
    const KeyCombination superPeriod{Qt::Key_Period, Qt::MetaModifier};
    const KeyCombination ctrlShiftK{Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier};
    registrar.setShortcut("holdToRecord", superPeriod);
    registrar.enable({"holdToRecord"});
    ShortcutRecorderView view(registrar, "holdToRecord");
    EXPECT_EQ(view.editor()->keySequence().toString(QKeySequence::PortableText), "Meta+.");
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    view.editor()->setFocus();
    QTest::qWait(20);
    EXPECT_FALSE(registrar.isGrabbed(superPeriod)) << "the keys must reach the field, not the old grab";
    QTest::keyClick(view.editor(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    // QKeySequenceEdit ends an edit only after a pause since the last key, so a spy made after the
    // click still catches the signal.
    QSignalSpy finished(view.editor(), &QKeySequenceEdit::editingFinished);
    ASSERT_TRUE(finished.wait(3000));

    EXPECT_EQ(registrar.shortcut("holdToRecord"), std::optional(ctrlShiftK));
    view.editor()->clearFocus();
    QTest::qWait(20);
    EXPECT_TRUE(registrar.isGrabbed(ctrlShiftK));
    EXPECT_FALSE(registrar.isSuspended());
}

} // namespace

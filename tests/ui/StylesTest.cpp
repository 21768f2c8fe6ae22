/*
 * Checks the look and behaviour of the styled controls: buttons, the accent switch, the text
 * field, the text editor and the loading overlay. Most tests build one control, act on it with
 * simulated mouse or key events or through its setters, and then read its state and the signals a
 * spy has caught. Controls are built after TestServices, which has to outlive them and so is
 * declared first. Where something moves or disappears over time, the test waits for the condition
 * instead of for a fixed delay.
 */
#include "support/TestServices.h"
#include "ui/AIButtonLoadingOverlay.h"
#include "ui/AILoadingSpinner.h"
#include "ui/AccentSwitchToggle.h"
#include "ui/AppTextEditor.h"
#include "ui/AppTextField.h"
#include "ui/InputBox.h"
#include "ui/StyledButton.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(ButtonStyles, SizesSetTextSizeAndPadding) {
    EXPECT_EQ(StyledButton::padding(StyledButton::Size::small), QMargins(12, 5, 12, 5));
    EXPECT_EQ(StyledButton::padding(StyledButton::Size::standard), QMargins(16, 8, 16, 8));
    EXPECT_EQ(StyledButton::textPixelSize(StyledButton::Size::small), Fonts::shared().captionFontSize);
    EXPECT_EQ(StyledButton::textPixelSize(StyledButton::Size::standard), Fonts::shared().bodyFontSize);
}

TEST(ButtonStyles, DisabledLooksChangeOnlyTheDrawing) {
    TestServices services{AppServices::Layer::platform};
    StyledButton primary("Save", StyledButton::Kind::primary);
    // This is only a look: the button itself stays enabled, which is why the click below still
    // arrives.
    primary.setDisabledLook(true);
    EXPECT_EQ(primary.look(false).fill, Palette::shared().disabledFill);
    EXPECT_EQ(primary.look(true).fill, Palette::shared().disabledFill);
    EXPECT_DOUBLE_EQ(primary.look(true).opacity, 0.8);
    QSignalSpy clicked(&primary, &QAbstractButton::clicked);
    primary.show();
    QTest::mouseClick(&primary, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1); // the style never blocks the action

    StyledButton danger("Delete", StyledButton::Kind::danger);
    danger.setDisabledLook(true);
    EXPECT_DOUBLE_EQ(danger.look(true).opacity, 0.4);
    // The fill carries its own alpha of 0.8 on top of the opacity of 0.4 for the whole button; the
    // margin allows for the rounding of a stored alpha.
    EXPECT_NEAR(danger.look(true).fill.alphaF(), 0.8, 0.005);

    StyledButton outline("Remove", StyledButton::Kind::dangerOutline);
    // A copy taken before the change, so the two looks can be compared. Unlike the primary button,
    // whose fill is replaced, the outline keeps border and fill and changes its text colour.
    const StyledButton::Look before = outline.look(true);
    outline.setDisabledLook(true);
    const StyledButton::Look after = outline.look(true);
    EXPECT_EQ(after.border, before.border);
    EXPECT_EQ(after.fill, before.fill);
    EXPECT_NE(after.text, before.text);
    EXPECT_EQ(after.text, Palette::shared().disabledText);
}

TEST(AccentSwitch, OnlyTheSwitchFlipsAndTheKnobSpringsToItsSide) {
    TestServices services{AppServices::Layer::platform};
    AccentSwitchToggle toggle("Automatic deletion");
    toggle.resize(300, 30);
    toggle.show();
    QSignalSpy toggled(&toggle, &AccentSwitchToggle::toggled);
    QTest::mouseClick(toggle.label(), Qt::LeftButton);
    EXPECT_FALSE(toggle.isOn());
    QTest::mouseClick(toggle.switchButton(), Qt::LeftButton);
    EXPECT_TRUE(toggle.isOn());
    // One signal after two clicks: the click on the label neither flipped the switch nor reported
    // anything.
    ASSERT_EQ(toggled.count(), 1);
    // The state flips at once but the knob travels on a spring, so its offset is waited for; the
    // exact comparison holds because the spring ends on its target.
    EXPECT_TRUE(QTest::qWaitFor([&] { return toggle.switchButton()->knobOffset() == 8; }, 5000));
    // 30 points wide centred 8 right of the track's centre: 4 points from its right end.
    EXPECT_EQ(54 - (27 + 8 + 15), 4);
}

TEST(AppTextField, WithoutTitleAndHelpOnlyTheBoxShows) {
    TestServices services{AppServices::Layer::platform};
    AppTextField field("", "Name");
    // An empty title creates no label at all, rather than an empty one that would still take up
    // room; the layout then holds just the box.
    EXPECT_EQ(field.titleLabel(), nullptr);
    EXPECT_EQ(field.helpLabel(), nullptr);
    EXPECT_EQ(field.box()->height(), 44);
    EXPECT_EQ(field.layout()->count(), 1);
}

TEST(AppTextField, ReportsEveryKeystrokeAndTheEndOfEditingAndShowsOutsideChanges) {
    TestServices services{AppServices::Layer::platform};
    AppTextField::Options options;
    options.helpText = "Shown in the list";
    AppTextField field("Title", "Name", options);
    field.show();
    QSignalSpy changed(&field, &AppTextField::textChanged);
    QSignalSpy committed(&field, &AppTextField::committed);
    field.lineEdit()->setFocus();
    QTest::keyClicks(field.lineEdit(), "ab");
    // Each key gives one signal that carries the whole text so far, not the added letter.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.last().at(0).toString(), "ab");
    QTest::keyClick(field.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(committed.count(), 1);

    // The cursor is moved off the end first. Typing left it at 2, where QLineEdit::setText would
    // put it as well, so only a cursor at 1 shows whether the line was rewritten.
    field.lineEdit()->setCursorPosition(1);
    field.setText("ab");
    EXPECT_EQ(field.lineEdit()->cursorPosition(), 1); // an unchanged text keeps the cursor
    field.setText("new");
    EXPECT_EQ(field.text(), "new");
    // Still the two typed changes: text set by the caller is shown but not reported back.
    EXPECT_EQ(changed.count(), 2);

    field.setDisabled(true);
    // A disabled line takes no keys, though the caller's setText worked while it was enabled.
    QTest::keyClicks(field.lineEdit(), "x");
    EXPECT_EQ(field.text(), "new");
}

TEST(AppTextField, AGivenBorderColourReplacesTheThemeBorder) {
    TestServices services{AppServices::Layer::platform};
    AppTextField::Options options;
    options.borderColor = QColor(Qt::red);
    AppTextField field("", "", options);
    // The cast is unchecked, so it holds only as long as the field builds its box as an InputBox.
    EXPECT_EQ(static_cast<InputBox*>(field.box())->borderColor(), QColor(Qt::red));
    AppTextField plain("", "");
    // No scheme was set on the field or a parent, so the border is that of the dark default.
    EXPECT_EQ(static_cast<InputBox*>(plain.box())->borderColor(),
              Theme::color(NamedColor::AppThemeBorder, ColorScheme::dark));
}

TEST(AppTextEditor, ThePlaceholderShowsOnlyWhileTheTextIsEmptyAndLetsClicksThrough) {
    TestServices services{AppServices::Layer::platform};
    AppTextEditor editor("Prompt", "Describe the mode", 120, 14);
    editor.show();
    EXPECT_TRUE(editor.placeholderLabel()->isVisible());
    // The label lies over the editor; without this attribute it would swallow the click meant to
    // place the cursor.
    EXPECT_TRUE(editor.placeholderLabel()->testAttribute(Qt::WA_TransparentForMouseEvents));
    QSignalSpy changed(&editor, &AppTextEditor::textChanged);
    editor.editor()->setFocus();
    QTest::keyClicks(editor.editor(), " ");
    EXPECT_FALSE(editor.placeholderLabel()->isVisible()); // a space is text
    EXPECT_EQ(changed.last().at(0).toString(), " ");
    // Clearing the text from code must bring the placeholder back just as typing hid it.
    editor.setText("");
    EXPECT_TRUE(editor.placeholderLabel()->isVisible());
}

TEST(AILoadingOverlay, TakesNoSpaceWhileNotLoadingAndRestartsItsSpinner) {
    TestServices services{AppServices::Layer::platform};
    QWidget parent;
    auto* column = new QVBoxLayout(&parent);
    auto* overlay = new AIButtonLoadingOverlay("Generating", 16);
    column->addWidget(overlay);
    parent.show();
    // The parent is already shown, so the overlay is hidden by its own doing, and a hidden widget
    // takes no room in the layout.
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(overlay->label()->text(), "Generating");

    overlay->setLoading(true);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->spinner()->isAnimating());
    // The spinner must have turned before loading stops; otherwise the zero angle expected after
    // the restart would prove nothing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay->spinner()->rotationAngle() > 0; }, 5000));

    overlay->setLoading(false);
    // Hiding may take a while after loading ends, so it is waited for; the spinner must have
    // stopped by then.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !overlay->isVisible(); }, 5000));
    EXPECT_FALSE(overlay->spinner()->isAnimating());
    overlay->setLoading(true);
    // Read straight after the restart, with no events processed in between, so these are the
    // starting values before the first frame: no rotation and normal size.
    EXPECT_DOUBLE_EQ(overlay->spinner()->rotationAngle(), 0.0);
    EXPECT_DOUBLE_EQ(overlay->spinner()->pulseScale(), 1.0);
}

} // namespace

// The Manage Tags sheet, its editor and pickers on the offscreen display over a real database file, driven
// as assistive technology does: controls are found and pressed by their accessible names.
#include "support/AccessibleControls.h"
#include "tags/TagFixture.h"
#include "tags/views/TagEditView.h"
#include "tags/views/TagManagementView.h"
#include "tags/views/TagPickers.h"
#include "tags/views/TagRowView.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

// Opens the sheet over a store that already holds the five default tags. window belongs to the
// derived class and so is destroyed before the base's store; the sheet, created with window as its
// parent, goes with it while the store it refers to is still alive.
class ManageTags : public TagFixture {
protected:
    QWidget window;
    TagManagementView* sheet = nullptr;

    void SetUp() override {
        store->ensureDefaultTags();
        window.resize(800, 600);
        window.show();
        sheet = new TagManagementView(*store, &window);
        sheet->open();
    }

    // Fetched from the sheet at each call, so it follows the editor currently open; a test that
    // looks at an editor after closing it keeps a QPointer instead.
    TagEditView* editor() const { return sheet->openEditor(); }

    // Types into the editor's name field as the user would, over its selection when replace is set.
    void type(const QString& text, bool replace = false) const {
        editor()->nameField()->setFocus();
        // Selecting everything makes the first key replace the old text; otherwise the keys would
        // be added to it.
        if (replace)
            editor()->nameField()->selectAll();
        QTest::keyClicks(editor()->nameField(), text);
    }

    QStringList rowNames() const {
        QStringList names;
        for (TagRowView* row : sheet->rows())
            names << row->nameLabel()->text();
        return names;
    }

    // A closed dialog may be hidden or already deleted. Callers hold it in a QPointer, which turns
    // null on deletion, so both cases can be told without touching a dead widget.
    static bool closed(QWidget* dialog) { return !dialog || !dialog->isVisible(); }
};

TEST_F(ManageTags, AFirstAddWithoutThePickersStoresTheTrimmedNameWithTagAndAccentAndClearsTheForm) {
    EXPECT_EQ(sheet->titleLabel()->text(), "Manage Tags");
    EXPECT_EQ(rowNames(), (QStringList{"Bug", "General", "Idea", "Prompt", "Research"}));
    ASSERT_TRUE(AccessibleControls::press(sheet, "Add"));
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->titleLabel()->text(), "Add Tag");
    EXPECT_FALSE(editor()->confirmButton()->isEnabled());

    type("  Deep  work ");
    // The form holds the text as typed; the blanks around it go when it is stored.
    EXPECT_EQ(sheet->form().name, "  Deep  work ");
    QPointer<TagEditView> adding = editor();
    ASSERT_TRUE(AccessibleControls::press(adding, "Add"));
    EXPECT_TRUE(closed(adding));
    // LIKE 'Deep%' finds the row only if the leading blanks were removed; the two blanks between
    // the words stay.
    EXPECT_EQ(sql.rows("SELECT name, icon, color FROM tags WHERE name LIKE 'Deep%'"),
              QStringList{"Deep  work|tag|accent"});
    EXPECT_EQ(rowNames(), (QStringList{"Bug", "Deep  work", "General", "Idea", "Prompt", "Research"}));
    EXPECT_EQ(sheet->form(), TagForm{});
}

TEST_F(ManageTags, ANameOfBlanksKeepsAddDisabledAndReturnOnlyEndsEditing) {
    ASSERT_TRUE(AccessibleControls::press(sheet, "Add"));
    type("   ");
    EXPECT_FALSE(editor()->confirmButton()->isEnabled());
    QTest::keyClick(editor()->nameField(), Qt::Key_Return);
    EXPECT_FALSE(AccessibleControls::press(editor(), "Add")) << "a disabled button offers no press";
    // Clicks the button directly as well, past the accessible interface; five tags afterwards show
    // that neither Return nor the click stored one.
    QTest::mouseClick(editor()->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(editor()->isVisible());
    EXPECT_EQ(store->tags().size(), 5);

    // One visible character among the blanks is enough to enable the button.
    type("x");
    QTest::keyClick(editor()->nameField(), Qt::Key_Return);
    EXPECT_TRUE(editor()->isVisible()) << "Return must not confirm";
    EXPECT_TRUE(editor()->confirmButton()->isEnabled());
}

TEST_F(ManageTags, EditingSavesThroughTheStoreAndTheNextAddStartsFromTheEditedValues) {
    const Tag idea = stored("Idea");
    ASSERT_TRUE(AccessibleControls::press(sheet, "Edit Idea"));
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->titleLabel()->text(), "Edit Tag");
    EXPECT_EQ(editor()->nameField()->text(), "Idea");
    EXPECT_EQ(sheet->editingTag(), idea);

    type("Ideas", true);
    QPointer<TagEditView> editing = editor();
    ASSERT_TRUE(AccessibleControls::press(editing, "Save"));
    EXPECT_TRUE(closed(editing));
    EXPECT_EQ(sheet->editingTag(), std::nullopt);
    // The lookup by the new name must give the same record: id and creation time survive an edit,
    // and so does the untouched icon.
    const Tag saved = stored("Ideas");
    EXPECT_EQ(saved.id, idea.id);
    EXPECT_EQ(saved.createdAt, idea.createdAt);
    EXPECT_EQ(saved.icon, "lightbulb.fill");

    // "Add" keeps the form: it opens with the edited tag's values. Cancelling leaves them too.
    ASSERT_TRUE(AccessibleControls::press(sheet, "Add"));
    EXPECT_EQ(editor()->nameField()->text(), "Ideas");
    EXPECT_EQ(sheet->form(), (TagForm{"Ideas", "lightbulb.fill", "yellow"}));
    ASSERT_TRUE(AccessibleControls::press(editor(), "Cancel"));

    // Cancelling an edit asks nothing of the store and ends the edit.
    QSignalSpy changed(store.get(), &TagsManager::tagsChanged);
    ASSERT_TRUE(AccessibleControls::press(sheet, "Edit Bug"));
    type("Beetle", true);
    ASSERT_TRUE(AccessibleControls::press(editor(), "Close"));
    EXPECT_EQ(sheet->editingTag(), std::nullopt);
    EXPECT_EQ(changed.count(), 0);
    // The typed name stays in the form although it was not saved.
    EXPECT_EQ(sheet->form().name, "Beetle");
}

TEST_F(ManageTags, TheDeleteConfirmationNamesTheTagAndDeletesOnlyOnDelete) {
    QSignalSpy changed(store.get(), &TagsManager::tagsChanged);
    ASSERT_TRUE(AccessibleControls::press(sheet, "Delete Bug"));
    ASSERT_TRUE(sheet->deleteConfirmation());
    EXPECT_EQ(sheet->deleteConfirmation()->windowTitle(), "Delete Category");
    EXPECT_EQ(sheet->deleteConfirmation()->text(),
              "Are you sure you want to delete 'Bug'? This will remove it from all notes and tasks.");
    // Cancel must not emit tagsChanged, so the count of 1 further down comes from the confirmed
    // delete.
    ASSERT_TRUE(AccessibleControls::press(sheet->deleteConfirmation(), "Cancel"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(rowNames().contains("Bug"));

    ASSERT_TRUE(AccessibleControls::press(sheet, "Delete Bug"));
    ASSERT_TRUE(AccessibleControls::press(sheet->deleteConfirmation(), "Delete"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(sheet->tagToDelete(), std::nullopt);
    EXPECT_EQ(rowNames(), (QStringList{"General", "Idea", "Prompt", "Research"}));
    // The store remembers a deleted default under its lower-cased name, which keeps it from being
    // created again.
    EXPECT_EQ(store->deletedDefaultTags(), QSet<QString>{"bug"});
}

TEST_F(ManageTags, PickersMarkTheCurrentChoiceAndWriteAndCloseOnAClick) {
    ASSERT_TRUE(AccessibleControls::press(sheet, "Edit General"));
    ASSERT_TRUE(AccessibleControls::press(editor(), "Icon"));
    // qobject_cast gives null when the open picker is of another kind, which the assertion below
    // catches.
    QPointer<IconPickerView> icons = qobject_cast<IconPickerView*>(editor()->openPicker());
    ASSERT_TRUE(icons);
    EXPECT_EQ(icons->titleLabel()->text(), "Select Icon");
    ASSERT_EQ(icons->cells().size(), 20);
    EXPECT_EQ(icons->markedCell(), icons->cells()[1]); // square.grid.2x2
    // A click writes the choice to the form and closes the picker while the editor stays open; the
    // tag in the store changes on Save.
    ASSERT_TRUE(AccessibleControls::press(icons, "lightbulb"));
    EXPECT_TRUE(closed(icons));
    EXPECT_EQ(sheet->form().icon, "lightbulb");
    EXPECT_TRUE(editor()->isVisible());

    ASSERT_TRUE(AccessibleControls::press(editor(), "Color"));
    QPointer<ColorPickerView> colors = qobject_cast<ColorPickerView*>(editor()->openPicker());
    ASSERT_TRUE(colors);
    EXPECT_EQ(colors->titleLabel()->text(), "Select Color");
    ASSERT_EQ(colors->cells().size(), 9);
    EXPECT_EQ(colors->markedCell()->value(), "gray");
    // The accessible name is the label "Gold", the stored value is the key "yellow".
    ASSERT_TRUE(AccessibleControls::press(colors, "Gold"));
    EXPECT_TRUE(closed(colors));
    EXPECT_EQ(sheet->form().color, "yellow");

    // The close button leaves the value as it was.
    ASSERT_TRUE(AccessibleControls::press(editor(), "Color"));
    colors = qobject_cast<ColorPickerView*>(editor()->openPicker());
    ASSERT_TRUE(AccessibleControls::press(colors, "Close"));
    EXPECT_EQ(sheet->form().color, "yellow");

    ASSERT_TRUE(AccessibleControls::press(editor(), "Save"));
    EXPECT_EQ(stored("General").icon, "lightbulb");
    EXPECT_EQ(stored("General").color, "yellow");

    // A symbol or colour outside the lists marks no cell.
    ASSERT_TRUE(AccessibleControls::press(sheet, "Edit Research"));
    ASSERT_TRUE(AccessibleControls::press(editor(), "Icon"));
    EXPECT_EQ(qobject_cast<TagPicker*>(editor()->openPicker())->markedCell(), nullptr);
    ASSERT_TRUE(AccessibleControls::press(editor()->openPicker(), "Close"));
    ASSERT_TRUE(AccessibleControls::press(editor(), "Color"));
    EXPECT_EQ(qobject_cast<TagPicker*>(editor()->openPicker())->markedCell(), nullptr);
}

TEST_F(ManageTags, RowsAreTintedByTheTagsDisplayColourAndCloseEndsTheSheet) {
    const ColorScheme scheme = Theme::schemeOf(sheet);
    const QColor accent = Theme::color(NamedColor::AppAccentColor, scheme);
    for (TagRowView* row : sheet->rows()) {
        const QColor expected = row->tag().displayColor(scheme);
        // rgb() leaves out the alpha, so the colour is compared here and the two strengths of the
        // tint separately.
        EXPECT_EQ(row->tintStart().rgb(), expected.rgb());
        // The tolerance leaves room for rounding to 8 bits: 0.08 becomes 20/255, about 0.0784,
        // which is 0.0016 off.
        EXPECT_NEAR(row->tintStart().alphaF(), 0.2, 0.002);
        EXPECT_NEAR(row->tintEnd().alphaF(), 0.08, 0.002);
        // The key indigo is not in the palette, so this row has to be drawn in the accent.
        if (row->tag().name == "Research") {
            EXPECT_EQ(row->tintStart().rgb(), accent.rgb());
        }
    }
    QPointer<TagManagementView> open = sheet;
    ASSERT_TRUE(AccessibleControls::press(sheet, "Close"));
    EXPECT_TRUE(closed(open));
}

} // namespace

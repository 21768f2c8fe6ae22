#pragma once

#include "tags/views/TagPickers.h"
#include "tags/views/TagSheet.h"

#include <QPointer>
#include <QString>

class QLineEdit;
class QPushButton;

// The values the tag editor edits. They belong to whoever opens the editor: every keystroke and every
// pick is written into them at once, and the editor undoes nothing when it is cancelled.
struct TagForm {
    QString name{};
    QString icon = QStringLiteral("tag");
    QString color = QStringLiteral("accent");

    bool operator==(const TagForm&) const = default;
};

// "Add Tag" or "Edit Tag": a name, a symbol and a palette colour, chosen in pickers opened over the
// editor. "Add" or "Save" is enabled while the name holds more than white space; it reports the trimmed
// name with the symbol and colour as they stand through saved, then closes the editor. "Cancel" and the
// close button close it without saving; Return in the name field only ends editing.
class TagEditView : public TagSheet {
    Q_OBJECT
public:
    // form must outlive the editor.
    TagEditView(TagForm& form, bool isNew, QWidget* parent);

    QLineEdit* nameField() const { return name_; }
    QPushButton* iconButton() const { return iconButton_; }
    QPushButton* colorButton() const { return colorButton_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }
    // The picker open over the editor, if any.
    TagPicker* openPicker() const { return picker_; }

    // The colour a key is previewed in: as the symbols of a tag of that key show it.
    static QColor colorForKey(const QString& key, ColorScheme scheme);

    // The name as it is saved: without white space at either end.
    static QString trimmedName(const QString& name) { return name.trimmed(); }

Q_SIGNALS:
    void saved(const QString& name, const QString& icon, const QString& color);

private:
    void confirm();
    void showPicker(TagPicker* picker, QString TagForm::*field);
    void refreshChoosers();

    TagForm& form_;
    QLineEdit* name_;
    QPushButton* iconButton_;
    QPushButton* colorButton_;
    QPushButton* cancel_;
    QPushButton* confirm_;
    QPointer<TagPicker> picker_;
};

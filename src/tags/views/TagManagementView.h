#pragma once

#include "tags/Tag.h"
#include "tags/views/TagEditView.h"
#include "tags/views/TagSheet.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>

#include <optional>

class QPushButton;
class QVBoxLayout;
class TagRowView;
class TagsManager;

// "Manage Tags": every tag of the store in its order, each with edit and delete, and "Add". Adding and
// editing happen in the tag editor over the sheet, which both editors fill from one form kept by the sheet:
// "Add" does not clear it, so after an edit it starts from the edited tag's values. Deleting asks first.
// The list redraws whenever the store publishes a new one; the sheet loads nothing itself.
//
// The notes and tasks screens open it with present(); it starts afresh every time it is opened.
class TagManagementView : public TagSheet {
    Q_OBJECT
public:
    TagManagementView(TagsManager& tags, QWidget* parent);

    // Opens a new sheet over parent, window-modal, on tags; it deletes itself when closed.
    static TagManagementView* present(TagsManager& tags, QWidget* parent);

    QPushButton* addButton() const { return add_; }
    QList<TagRowView*> rows() const { return rows_; }
    const TagForm& form() const { return form_; }
    const std::optional<Tag>& editingTag() const { return editingTag_; }
    const std::optional<Tag>& tagToDelete() const { return tagToDelete_; }
    TagEditView* openEditor() const { return editor_; }
    QMessageBox* deleteConfirmation() const { return confirmation_; }

    // The confirmation's message for a tag.
    static QString deleteMessage(const QString& tagName);

private:
    void rebuildRows();
    void showEditor(bool isNew);
    void beginEditing(const Tag& tag);
    void requestDelete(const Tag& tag);
    void saveNewTag(const QString& name, const QString& icon, const QString& color);
    void saveEditedTag(const Tag& original, const QString& name, const QString& icon, const QString& color);

    TagsManager& tags_;
    QPushButton* add_;
    QVBoxLayout* list_;
    QList<TagRowView*> rows_;
    TagForm form_;
    std::optional<Tag> editingTag_;
    std::optional<Tag> tagToDelete_;
    QPointer<TagEditView> editor_;
    QPointer<QMessageBox> confirmation_;
};

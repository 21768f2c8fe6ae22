/*
 * Shows the store's tags as rows and turns the user's actions on them into store calls. A row's
 * edit request fills the shared form and opens the editor, whose saved signal leads to an update;
 * the add button opens the same editor on the form as it stands, and saving creates a tag. A
 * delete request is kept in tagToDelete_ until the confirmation is answered. The rows are not
 * changed by these paths themselves: rebuildRows replaces them when the store emits tagsChanged.
 */
#include "tags/views/TagManagementView.h"

#include "tags/TagsManager.h"
#include "tags/views/TagRowView.h"
#include "ui/SchemeFollow.h"
#include "ui/ThemedBackground.h"

#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

TagManagementView::TagManagementView(TagsManager& tags, QWidget* parent)
    : TagSheet(tr("Manage Tags"), QSize(400 + 2 * 16, 360 + 2 * 16), parent), tags_(tags) {
    auto* card = new QVBoxLayout(this);
    card->setContentsMargins(16, 16, 16, 16);
    card->setSpacing(0);
    header()->setContentsMargins(16, 12, 16, 12);
    header()->setSpacing(8);

    add_ = new QPushButton(TagSheetParts::symbol("plus", 12, Qt::white), tr("Add"), this);
    add_->setAutoDefault(false);
    add_->setCursor(Qt::PointingHandCursor);
    Theme::followStyleSheet(add_, [this] {
        return QStringLiteral("QPushButton { color: white; background: %1; border: none; "
                              "border-radius: 6px; padding: 4px 10px; }")
            .arg(Theme::color(NamedColor::AppAccentColor, scheme()).name());
    });
    // Inserted at the close button's present position, which puts "Add" directly before it.
    header()->insertWidget(header()->indexOf(closeButton()), add_);
    card->addLayout(header());

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    list_ = new QVBoxLayout(content);
    list_->setContentsMargins(16, 16, 16, 16);
    list_->setSpacing(8);
    // This stretch stays the last item of the list and keeps a short list at the top; rebuildRows
    // relies on it when it inserts rows.
    list_->addStretch(1);
    scroll->setWidget(content);
    card->addWidget(scroll, 1);

    connect(add_, &QPushButton::clicked, this, [this] { showEditor(true); });
    connect(&tags_, &TagsManager::tagsChanged, this, &TagManagementView::rebuildRows);
    // The first rows come from the list already published, since no signal need arrive after the
    // connection.
    rebuildRows();
}

// open() returns at once, so the caller gets the sheet while it is still showing.
TagManagementView* TagManagementView::present(TagsManager& tags, QWidget* parent) {
    auto* sheet = new TagManagementView(tags, parent);
    sheet->open();
    return sheet;
}

QString TagManagementView::deleteMessage(const QString& tagName) {
    return tr("Are you sure you want to delete '%1'? This will remove it from all notes and tasks.")
        .arg(tagName);
}

// Deletes the old rows outright, so pointers taken from rows() do not outlive a new list. A row's
// signal must therefore not lead straight to a store change, which could delete the row while it
// is still emitting; both handlers below just open a dialog.
void TagManagementView::rebuildRows() {
    for (TagRowView* row : std::as_const(rows_))
        delete row;
    rows_.clear();
    QWidget* content = list_->parentWidget();
    for (const Tag& tag : tags_.tags()) {
        auto* row = new TagRowView(tag, content);
        // Inserts before the closing stretch: with two rows the count is 3, so the next row goes
        // to index 2.
        list_->insertWidget(list_->count() - 1, row);
        // At once, not from the event loop: the row can be reached as soon as the store has published.
        row->show();
        // The handlers hold their own copy of the tag, as the list being walked is gone once the
        // loop ends.
        connect(row, &TagRowView::editRequested, this, [this, tag] { beginEditing(tag); });
        connect(row, &TagRowView::deleteRequested, this, [this, tag] { requestDelete(tag); });
        rows_ << row;
    }
}

// For an edit, editingTag_ must be set beforehand, because it is dereferenced here; beginEditing
// sees to that.
void TagManagementView::showEditor(bool isNew) {
    auto* editor = new TagEditView(form_, isNew, this);
    editor_ = editor;
    if (isNew) {
        connect(editor, &TagEditView::saved, this, &TagManagementView::saveNewTag);
    } else {
        // The tag as it was when the editor opened.
        const Tag original = *editingTag_;
        connect(editor, &TagEditView::saved, this,
                [this, original](const QString& name, const QString& icon, const QString& color) {
                    saveEditedTag(original, name, icon, color);
                });
        // However the editor closes, nothing is under edit any more.
        connect(editor, &QDialog::finished, this, [this] { editingTag_.reset(); });
    }
    editor->open();
}

void TagManagementView::beginEditing(const Tag& tag) {
    editingTag_ = tag;
    // The form must be filled before showEditor, since the editor takes its initial name from it
    // when constructed.
    form_ = TagForm{.name = tag.name, .icon = tag.icon, .color = tag.color};
    showEditor(false);
}

void TagManagementView::requestDelete(const Tag& tag) {
    // Kept as a member because open() does not wait for the answer. Cancel leaves it set, and the
    // next request overwrites it.
    tagToDelete_ = tag;
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Delete Category"), deleteMessage(tag.name),
                                QMessageBox::NoButton, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QPushButton* cancel = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
    QPushButton* remove = box->addButton(tr("Delete"), QMessageBox::DestructiveRole);
    cancel->setAccessibleName(cancel->text());
    remove->setAccessibleName(remove->text());
    // Return then answers with Cancel, so deleting takes a deliberate choice.
    box->setDefaultButton(cancel);
    connect(remove, &QPushButton::clicked, this, [this] {
        // The store's answer is not looked at: the list shows whatever it then publishes.
        if (tagToDelete_)
            tags_.deleteTag(*tagToDelete_);
        // Emptied after the call, because deleteTag receives a reference to the tag held here.
        tagToDelete_.reset();
    });
    confirmation_ = box;
    box->open();
}

void TagManagementView::saveNewTag(const QString& name, const QString& icon, const QString& color) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The values are copied into the tag before the form is reset below; icon and color refer to
    // that same form and would change with it. Both times come from one clock reading, so they are
    // equal.
    const Tag tag{.id = QUuid::createUuid(),
                  .name = name,
                  .icon = icon,
                  .color = color,
                  .createdAt = now,
                  .updatedAt = now};
    // A refused tag leaves the form as it is, so the next "Add" shows it again.
    if (tags_.createTag(tag))
        form_ = TagForm{};
}

void TagManagementView::saveEditedTag(const Tag& original, const QString& name, const QString& icon,
                                      const QString& color) {
    // Starting from the original keeps the id, by which the store finds the row, and the creation
    // time.
    Tag edited = original;
    edited.name = name;
    edited.icon = icon;
    edited.color = color;
    edited.updatedAt = QDateTime::currentDateTimeUtc();
    if (tags_.updateTag(edited))
        editingTag_.reset();
}

/*
 * Builds the dictionary and snippet screens on a common base. WordListScreen lays out the title,
 * entry card, search field and list, and leaves the entry row for the derived view to fill. Typing
 * goes into the view's model, and its Add button has the model change the shared list. The list's
 * entriesChanged signal then runs refresh, which asks the derived view for its filtered rows and
 * updates everything shown. Each derived constructor must end with its own refresh.
 */
#include "tools/WordListViews.h"

#include "platform/Icons.h"
#include "ui/PageTitle.h"
#include "ui/SchemeFollow.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel* wordListLabel(const QString& text, const QFont& font, NamedColor color, QWidget* parent) {
    auto* shown = new QLabel(text, parent);
    shown->setFont(font);
    shown->setWordWrap(true);
    Theme::followTextColor(shown, color);
    return shown;
}

// The button shows only an icon, so name is set both for screen readers and as the tool tip.
QToolButton* iconButton(const QString& symbol, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    Theme::followIcon(button, symbol, NamedColor::AppAccentText);
    button->setAutoRaise(true);
    button->setAccessibleName(name);
    button->setToolTip(name);
    return button;
}

QString arrow() {
    return QStringLiteral(" \u2192 ");
}

} // namespace

// The rows must change between the begin and end calls, since the view drops its indexes and
// selection on a reset.
void WordRowsModel::setRows(QList<Row> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// A flat list: only the invisible root has rows, so a valid parent reports none.
int WordRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant WordRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    // One text serves the display, screen readers and the tool tip; for other roles the view falls
    // back to its defaults.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
        return rows_.at(index.row()).text;
    return {};
}

WordListScreen::WordListScreen(const Texts& texts, SharedRecordListSignals& source, QWidget* parent)
    : QWidget(parent), texts_(texts) {
    const Fonts& fonts = Fonts::shared();
    auto* outer = new QVBoxLayout(this);
    // Only the top margin is replaced, to line the title up with other pages that use
    // PageTitle::top; the style's other margins stay.
    QMargins margins = outer->contentsMargins();
    margins.setTop(PageTitle::top);
    outer->setContentsMargins(margins);
    auto* column = new QVBoxLayout;
    column->setSpacing(16);
    outer->addLayout(column);

    column->addWidget(new PageTitle(texts.symbol, texts.title, this));
    column->addWidget(wordListLabel(texts.description, fonts.bodyFont, NamedColor::AppTextSecondary, this));

    auto* card = new QVBoxLayout;
    card->setSpacing(16);
    card->addWidget(wordListLabel(texts.cardTitle, fonts.bodyBoldFont, NamedColor::AppTextPrimary, this));
    card->addWidget(wordListLabel(texts.explanation, fonts.captionFont, NamedColor::AppAccentText, this));
    // Left without a layout here; the derived constructor installs one through entryRow().
    entryRow_ = new QWidget(this);
    card->addWidget(entryRow_);
    column->addLayout(card);

    notice_ = wordListLabel(QString(), fonts.captionFont, NamedColor::AppTextSecondary, this);
    column->addWidget(notice_);

    auto* searchRow = new QHBoxLayout;
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(texts.searchPlaceholder);
    search_->setAccessibleName(texts.searchPlaceholder);
    clearSearch_ = iconButton("xmark.circle.fill", tr("Clear search"), this);
    searchRow->addWidget(search_);
    searchRow->addWidget(clearSearch_);
    column->addLayout(searchRow);

    listHeader_ = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(listHeader_);
    headerLayout->setContentsMargins(20, 8, 14, 0);
    headerLayout->addWidget(
        wordListLabel(tr("Dictionary Words"), fonts.bodyBoldFont, NamedColor::AppTextPrimary, this));
    headerLayout->addStretch();
    count_ = wordListLabel({}, fonts.captionFont, NamedColor::AppTextSecondary, this);
    // The label helper turns wrapping on, which could break this short count over two lines beside
    // the stretch.
    count_->setWordWrap(false);
    headerLayout->addWidget(count_);
    column->addWidget(listHeader_);

    emptyState_ = wordListLabel({}, fonts.bodyFont, NamedColor::AppTextSecondary, this);
    emptyState_->setAlignment(Qt::AlignCenter);
    emptyState_->setContentsMargins(0, 40, 0, 40);
    column->addWidget(emptyState_);

    auto* listRow = new QHBoxLayout;
    model_ = new WordRowsModel(this);
    list_ = new QListView(this);
    list_->setModel(model_);
    // Lets the view measure one row and use its size for the rest, which suits rows that are all
    // one line of text.
    list_->setUniformItemSizes(true);
    // A long entry is cut short with an ellipsis inside the list, never scrolled sideways out of it; the
    // whole text is in its tool tip.
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setTextElideMode(Qt::ElideRight);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setAccessibleName(texts.title);
    listRow->addWidget(list_, 1);
    delete_ = iconButton("trash", tr("Delete"), this);
    delete_->setEnabled(false);
    listRow->addWidget(delete_, 0, Qt::AlignTop);
    column->addLayout(listRow, 1);

    // The search text must reach the model before refresh, because filteredRows filters by it.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        searchChanged(text);
        refresh();
    });
    connect(clearSearch_, &QToolButton::clicked, search_, &QLineEdit::clear);
    connect(delete_, &QToolButton::clicked, this, &WordListScreen::deleteSelected);
    // The selection model is fetched after setModel, which installs a new one; a connection made
    // earlier would be to the wrong object.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { delete_->setEnabled(list_->selectionModel()->hasSelection()); });
    // The list is shared, so this also picks up changes made by another editor of the same list.
    connect(&source, &SharedRecordListSignals::entriesChanged, this, &WordListScreen::refresh);
}

// Rows are the filtered entries while total counts them all. With 12 words and a search matching
// 3, the list shows 3 rows and the count reads "3 words". If none match, the list gives way to
// noMatchText; with a total of 0 it is emptyText instead.
void WordListScreen::refresh() {
    QList<WordRowsModel::Row> rows = filteredRows();
    const qsizetype total = totalCount();
    const QString notice = unreadableNotice();
    notice_->setText(notice);
    notice_->setVisible(!notice.isEmpty());
    clearSearch_->setVisible(!search_->text().isEmpty());
    // Depends on the total, not the matches, so the header stays and reads "0 words" when a search
    // finds nothing.
    listHeader_->setVisible(texts_.listHeader && total > 0);
    count_->setText(tr("%1 words").arg(rows.size()));
    const bool showList = !rows.isEmpty();
    emptyState_->setText(total == 0 ? texts_.emptyText : texts_.noMatchText);
    emptyState_->setVisible(!showList);
    list_->setVisible(showList);
    delete_->setVisible(showList);
    model_->setRows(std::move(rows));
    // Resetting the model clears the selection without emitting selectionChanged, so the
    // connection that normally updates this button does not run.
    delete_->setEnabled(false);
}

// The ids are collected before anything is removed. A removal can trigger refresh, which resets
// the model and makes the selected indexes invalid, whereas copied ids still name the right
// records.
void WordListScreen::deleteSelected() {
    QList<QUuid> ids;
    for (const QModelIndex& index : list_->selectionModel()->selectedIndexes())
        ids << model_->rows().at(index.row()).id;
    for (const QUuid& id : ids)
        removeId(id);
}

// The list is passed twice: to the base as the source of entriesChanged, and to model_ as the
// records to edit.
DictionaryView::DictionaryView(QWidget* parent, DictionaryList& list)
    : WordListScreen(
          {.symbol = "book.closed",
           .title = tr("Dictionary"),
           .description = tr("Teach Whisper your specialized vocabulary for more accurate transcriptions of "
                             "names, technical terms."),
           .cardTitle = tr("Add New Dictionary Word"),
           .explanation =
               tr("Add custom words, names, acronyms, and technical terms to improve transcription "
                  "accuracy. Perfect for specialized vocabulary, proper nouns, and unique spellings "
                  "that Whisper might miss. Example: Add 'Kubernetes' to ensure proper recognition."),
           .searchPlaceholder = tr("Search dictionary words..."),
           .emptyText = tr("No dictionary words added yet."),
           .noMatchText = tr("No dictionary words match your search."),
           .listHeader = true},
          list, parent),
      model_(list) {
    auto* row = new QHBoxLayout(entryRow());
    auto* field = new QVBoxLayout;
    field->addWidget(
        wordListLabel(tr("Word or Phrase"), Fonts::shared().captionFont, NamedColor::AppTextSecondary, this));
    input_ = new QLineEdit(this);
    input_->setPlaceholderText(tr("e.g. Corvellan"));
    input_->setAccessibleName(tr("Word or Phrase"));
    field->addWidget(input_);
    row->addLayout(field, 1);
    add_ = iconButton("plus.circle.fill", tr("Add"), this);
    add_->setIconSize({24, 24});
    row->addWidget(add_, 0, Qt::AlignBottom);
    connect(input_, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_.input = text;
        syncAddButton();
    });
    connect(add_, &QToolButton::clicked, this, [this] {
        model_.addOrUpdateEntry();
        // Copies the outcome back: the model has cleared its input if the word was accepted and
        // left it alone if it was blank.
        input_->setText(model_.input);
        syncAddButton();
    });
    // The symbol here depends on editingEntry as well as the color, so the fixed symbol given to
    // iconButton is not enough.
    Theme::follow(add_, [this] { syncAddButton(); });
    // The base constructor cannot do this, as it runs before model_ exists and its virtual calls
    // would not reach this class.
    refresh();
}

void DictionaryView::syncAddButton() {
    // Uses the same trimming as addOrUpdateEntry, so the button is enabled exactly when a press
    // would add or update something: "  " leaves it disabled.
    add_->setEnabled(!WordLists::trimmed(model_.input).isEmpty());
    add_->setIcon(Icons::icon(model_.editingEntry ? "checkmark.circle.fill" : "plus.circle.fill",
                              Theme::color(NamedColor::AppAccentText, this)));
}

// Each row carries its entry's id, so deleting works by id and a row's place in the filtered list
// need not match its place in the full one.
QList<WordRowsModel::Row> DictionaryView::filteredRows() const {
    QList<WordRowsModel::Row> rows;
    for (const DictionaryWord& entry : model_.filteredEntries())
        rows << WordRowsModel::Row{entry.id, entry.word};
    return rows;
}

// Only stores the text; the base calls refresh straight afterwards, which does the filtering.
void DictionaryView::searchChanged(const QString& text) {
    model_.searchText = text;
}

VocabularyReplacementsView::VocabularyReplacementsView(QWidget* parent, SnippetList& list)
    : WordListScreen(
          {.symbol = "arrow.left.arrow.right",
           .title = tr("Snippets"),
           .description = tr("Save speaking time with smart shortcuts. Expand abbreviations, insert personal "
                             "info, and fix common transcription mistakes instantly."),
           .cardTitle = tr("Add New Replacement"),
           .explanation =
               tr("Turn 'addr' into your full address, 'phone' into your phone number, or fix misheard "
                  "words like 'dash dash' into '--'. Perfect for names, phone numbers, and frequently "
                  "used short phrases"),
           .searchPlaceholder = tr("Search replacements..."),
           .emptyText = tr("No replacements added yet."),
           .noMatchText = tr("No replacements match your search."),
           .listHeader = false},
          list, parent),
      model_(list) {
    const QFont& caption = Fonts::shared().captionFont;
    auto* row = new QHBoxLayout(entryRow());
    row->setSpacing(12);
    auto* inputColumn = new QVBoxLayout;
    inputColumn->addWidget(wordListLabel(tr("Input"), caption, NamedColor::AppTextSecondary, this));
    input_ = new QLineEdit(this);
    input_->setPlaceholderText(tr("e.g. dash dash"));
    input_->setAccessibleName(tr("Input"));
    inputColumn->addWidget(input_);
    row->addLayout(inputColumn, 1);
    row->addWidget(
        wordListLabel(QStringLiteral("\u2192"), Fonts::shared().bodyFont, NamedColor::AppTextSecondary, this),
        0, Qt::AlignBottom);
    auto* replacementColumn = new QVBoxLayout;
    replacementColumn->addWidget(
        wordListLabel(tr("Replace with"), caption, NamedColor::AppTextSecondary, this));
    replacement_ = new QLineEdit(this);
    replacement_->setPlaceholderText(tr("e.g. \u2014"));
    replacement_->setAccessibleName(tr("Replace with"));
    replacementColumn->addWidget(replacement_);
    row->addLayout(replacementColumn, 1);
    add_ = new QPushButton(tr("Add"), this);
    row->addWidget(add_, 0, Qt::AlignBottom);
    connect(input_, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_.input = text;
        add_->setEnabled(!text.isEmpty()); // untrimmed: a blank input adds nothing when pressed
    });
    // Has no effect on the Add button, as a snippet may have an empty replacement.
    connect(replacement_, &QLineEdit::textChanged, this,
            [this](const QString& text) { model_.replacement = text; });
    connect(add_, &QPushButton::clicked, this, [this] {
        model_.addOrUpdateEntry();
        // After a successful add both model fields are empty, so this clears the editors, and the
        // textChanged it raises disables Add again. After a blank input both fields keep their
        // text.
        input_->setText(model_.input);
        replacement_->setText(model_.replacement);
    });
    // An untouched empty field never emits textChanged, so the starting state has to be set by
    // hand.
    add_->setEnabled(false);
    refresh();
}

QList<WordRowsModel::Row> VocabularyReplacementsView::filteredRows() const {
    QList<WordRowsModel::Row> rows;
    // Input "dash dash" with replacement "--" is listed as "dash dash → --". The joined text is
    // for display only: the search tests the two fields separately, so it cannot match across the
    // arrow.
    for (const VocabularyReplacement& entry : model_.filteredEntries())
        rows << WordRowsModel::Row{entry.id, entry.input + arrow() + entry.replacement};
    return rows;
}

void VocabularyReplacementsView::searchChanged(const QString& text) {
    model_.searchText = text;
}

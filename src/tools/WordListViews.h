#pragma once

#include "tools/WordListModels.h"

#include <QAbstractListModel>
#include <QList>
#include <QUuid>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The rows a word list screen shows: one line of text per entry, keyed by id. A model over the filtered
// entries, so a long list costs one view, not a widget per row.
class WordRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    struct Row {
        QUuid id;
        QString text;
    };
    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<Row> rows);
    const QList<Row>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<Row> rows_;
};

// What the dictionary and snippets screens share: header, add card, search, list and empty states.
class WordListScreen : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString symbol, title, description, cardTitle, explanation, searchPlaceholder, emptyText, noMatchText;
        bool listHeader = false; // "Dictionary Words" and the count
    };

    QListView* listView() const { return list_; }

protected:
    WordListScreen(const Texts& texts, SharedRecordListSignals& source, QWidget* parent);

    // Filled by the screens.
    virtual QList<WordRowsModel::Row> filteredRows() const = 0;
    virtual qsizetype totalCount() const = 0;
    virtual void removeId(const QUuid& id) = 0;
    virtual QString unreadableNotice() const = 0;
    virtual void searchChanged(const QString& text) = 0;

    // The entry row of the add card, where the screen puts its fields and add button.
    QWidget* entryRow() const { return entryRow_; }
    void refresh();

private:
    void deleteSelected();

    Texts texts_;
    QWidget* entryRow_ = nullptr;
    QLabel* notice_ = nullptr;
    QLineEdit* search_ = nullptr;
    QToolButton* clearSearch_ = nullptr;
    QWidget* listHeader_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* emptyState_ = nullptr;
    QListView* list_ = nullptr;
    QToolButton* delete_ = nullptr;
    WordRowsModel* model_ = nullptr;
};

// The custom dictionary editor.
class DictionaryView : public WordListScreen {
    Q_OBJECT
public:
    DictionaryView(QWidget* parent, DictionaryList& list);
    DictionaryViewModel& viewModel() { return model_; }

protected:
    QList<WordRowsModel::Row> filteredRows() const override;
    qsizetype totalCount() const override { return model_.entries().size(); }
    void removeId(const QUuid& id) override { model_.list().removeId(id); }
    QString unreadableNotice() const override { return model_.list().unreadableNotice(); }
    void searchChanged(const QString& text) override;

private:
    void syncAddButton();
    DictionaryViewModel model_;
    QLineEdit* input_ = nullptr;
    QToolButton* add_ = nullptr;
};

// The snippets editor.
class VocabularyReplacementsView : public WordListScreen {
    Q_OBJECT
public:
    VocabularyReplacementsView(QWidget* parent, SnippetList& list);
    VocabularyReplacementsViewModel& viewModel() { return model_; }

protected:
    QList<WordRowsModel::Row> filteredRows() const override;
    qsizetype totalCount() const override { return model_.entries().size(); }
    void removeId(const QUuid& id) override { model_.list().removeId(id); }
    QString unreadableNotice() const override { return model_.list().unreadableNotice(); }
    void searchChanged(const QString& text) override;

private:
    VocabularyReplacementsViewModel model_;
    QLineEdit* input_ = nullptr;
    QLineEdit* replacement_ = nullptr;
    QPushButton* add_ = nullptr;
};

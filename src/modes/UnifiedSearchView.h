#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class UnifiedSearchService;

// The mode editor's application picker: a search field with a short list of matching applications under
// it (at most 12 rows), and, when the text looks like a web address (a dot, no space), a row that adds it
// as a website.
class UnifiedSearchView : public QWidget {
    Q_OBJECT
public:
    static constexpr int maximumRows = 12;

    explicit UnifiedSearchView(UnifiedSearchService& service, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QString searchText() const;
    bool showSearch() const { return showSearch_; }
    // Empties the field and closes the list.
    void reset();

    static bool looksLikeWebsite(const QString& text);
    QList<QPushButton*> rows() const;
    QLabel* loadingLine() const { return loading_; }
    bool isListShown() const;

Q_SIGNALS:
    void addApp(const QString& name);
    void addWebsite(const QString& text);

private:
    void textChanged(const QString& text);
    void rebuild();
    void choose(const QString& name, bool website);

    UnifiedSearchService& service_;
    QLineEdit* field_;
    QScrollArea* list_;
    QWidget* rowsHost_;
    QVBoxLayout* rowsLayout_;
    QLabel* loading_;
    QList<QPushButton*> rows_;
    bool showSearch_ = false;
};

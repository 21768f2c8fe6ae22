#pragma once

#include "app/SidebarTab.h"
#include "app/help/FFmpegNotice.h"
#include "app/help/HelpDirectory.h"
#include "app/help/HelpViewModel.h"

#include <QHash>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class AppSection;
class HotkeyBadge;
class NotificationCenter;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class ReferenceRow;
class UserDefaults;

// The addresses the Hub's cards open; empty ones leave their card's button disabled.
struct HelpLinks {
    QUrl whatsNew;
    QUrl contact;
    QUrl communityInvite;
    QUrl socialProfile;
    QString socialHandle; // shown after "Follow", with its at sign

    // From the build settings.
    static HelpLinks fromBuild();
};

struct HelpEnvironment {
    NotesManager& notes;
    TasksManager& tasks;
    ToolSettingsManager& toolSettings;
    NotificationCenter& notifications;
    UserDefaults& defaults;
    std::function<void(const QUrl&)> openUrl;
    std::function<QString()> hotkeyText;
    // The ffmpeg program that runs, if any; asked off the GUI thread.
    std::function<std::optional<QString>()> findFfmpeg;
    HelpLinks links;
};

// The Hub: a header with a search field over the voice command directory, which lists the commands with
// the user's own notes and tasks, and the support, project-file and acknowledgement sections. Rows are
// made when the data loads; a search only shows, hides and renumbers them.
class HelpView : public QWidget {
    Q_OBJECT
public:
    explicit HelpView(HelpEnvironment environment, QWidget* parent = nullptr);
    ~HelpView() override;

    HelpViewModel& viewModel() { return model_; }
    QLineEdit* searchField() const { return search_; }
    QAbstractButton* clearButton() const { return clear_; }
    void setSearchText(const QString& text);

    // What the directory shows now, for whoever checks it.
    const HelpDirectory::Visibility& shown() const { return shown_; }
    QList<ReferenceRow*> visibleNoteRows() const;
    // Whether every note, and every note and task, has its row yet (rows past the first screen come in
    // batches).
    bool allNoteRowsMade() const { return pendingNotes_.isEmpty(); }
    bool allRowsMade() const { return pendingNotes_.isEmpty() && pendingTasks_.isEmpty(); }
    QList<ReferenceRow*> visibleTaskRows() const;
    QWidget* communityBlock() const { return community_; }
    QWidget* howToBlock() const { return howTo_; }
    AppSection* notesSection() const { return notesSection_; }
    AppSection* taskSection() const; // the form shown, or null
    AppSection* toolsSection() const { return toolsSection_; }
    QLabel* hotkeyLabel() const;
    // The FFmpeg card's paragraphs and links (label, address) once read.
    const QStringList& ffmpegParagraphs() const { return ffmpegParagraphs_; }
    const QList<std::pair<QString, QUrl>>& ffmpegLinks() const { return ffmpegLinks_; }

    // Reload on appearance and "RefreshHelpView": the data, then the hotkey, once the caller returned.
    void refreshAll();
    // Reload on "ActiveTaskListChanged": the data only.
    void refreshData();

Q_SIGNALS:
    void ffmpegNoticeRead();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildCommunity();
    QWidget* buildHowTo();
    QWidget* buildProjectFiles();
    QWidget* buildAcknowledgments();
    QWidget* sectionLink(const QString& text, std::function<void()> action);
    void navigate(SidebarTab tab);
    void openSettingsPage();
    void scheduleLoad(bool withHotkey);
    void addNoteRows(qsizetype count);
    void addTaskRows(qsizetype count);
    void addRowsLater(int generation);
    void rebuildData();
    void applySearch();
    void readFfmpeg();
    QWidget* acknowledgmentCard(const QString& icon, const QString& title, const QStringList& paragraphs,
                                const QList<std::pair<QString, QUrl>>& links);
    void showFfmpegNotice(const QStringList& paragraphs, const QList<std::pair<QString, QUrl>>& links);

    HelpEnvironment env_;
    HelpViewModel model_;
    HelpDirectory::Visibility shown_;

    QLineEdit* search_ = nullptr;
    QAbstractButton* clear_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* community_ = nullptr;
    bool hasCommunityLinks_ = false; // a build without any link address shows no community block
    QWidget* directoryHeading_ = nullptr;
    QWidget* howTo_ = nullptr;
    HotkeyBadge* badge_ = nullptr;
    AppSection* notesSection_ = nullptr;
    AppSection* tasksWithList_ = nullptr;
    AppSection* tasksWithoutList_ = nullptr;
    QWidget* noTasksFound_ = nullptr;
    AppSection* toolsSection_ = nullptr;
    QWidget* acknowledgmentCards_ = nullptr;
    QWidget* ffmpegCard_ = nullptr;
    QStringList ffmpegParagraphs_;
    QList<std::pair<QString, QUrl>> ffmpegLinks_;

    bool loadPending_ = false;
    bool hotkeyPending_ = false;
    // The data the rows were made from.
    bool rowsBuilt_ = false;
    QList<NoteItem> builtNotes_;
    std::optional<TaskList> builtTaskList_;
    // Note and task rows are made a first screenful at once, the rest in batches.
    static constexpr qsizetype firstNoteRows = 30;
    static constexpr qsizetype noteRowBatch = 100;
    static constexpr qsizetype firstTaskRows = 30;
    static constexpr qsizetype taskRowBatch = 100;
    QWidget* noteRowsBox_ = nullptr;
    QList<NoteItem> pendingNotes_;
    QSet<QUuid> shownNoteIds_;
    int rowGeneration_ = 0;
    // Rows by the id of their note or task, in listing order.
    QList<std::pair<QUuid, ReferenceRow*>> noteRows_;
    QList<std::pair<QUuid, ReferenceRow*>> taskRows_;
    QWidget* taskRowsBox_ = nullptr;
    QList<TaskItem> pendingTasks_;
    QHash<QUuid, int> shownTaskIndex_; // a shown task's place among the shown tasks
};

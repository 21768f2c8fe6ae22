#pragma once

#include "cloud/ProviderError.h"
#include "notes/NoteItem.h"
#include "notes/views/NotesDialogs.h"

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class AppTextEditor;
class AppTextField;
class Clock;
class ClockTimer;
class Pasteboard;
class QLabel;
class QPushButton;
class QToolButton;
class StyledButton;
class TagsManager;
class UserDefaults;

// What the notes screens take from the application: the stores and desktop services, the language-model
// rewrite and the way to the provider settings. The app layer fills it; tests hand in doubles.
struct NotesEnvironment {
    using Rewrite = std::function<QFuture<std::expected<QString, ProviderError>>(const QString& text,
                                                                                 const QString& instruction)>;
    TagsManager& tags;
    Pasteboard& pasteboard;
    Clock& clock;
    UserDefaults& defaults;
    Rewrite rewrite;
    // Opens the providers page of the settings with OpenAI selected.
    std::function<void()> openProviderSettings;
};

// The slide-in editor of one note: title, voice key, tag, bookmark and text, and an action bar that saves
// or, with a command typed, rewrites the text through the language model. It stores nothing itself: what
// it saves, cancels or deletes goes to its callbacks.
class NoteEditorSlideInView : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 781;
    static constexpr int copyIndicatorMs = 1500;
    static constexpr const char* verifiedKey = "corvellan_provider_verified_openai";

    struct Callbacks {
        std::function<void(const NoteItem&)> onSave;
        std::function<void(const NoteItem&)> onCancel;
        std::function<void()> onDelete;
        std::function<void()> onShowTagManager;
        std::function<int(const QString&)> notesCount;
    };

    NoteEditorSlideInView(const NoteItem& note, bool isNew, NotesEnvironment& environment,
                          Callbacks callbacks, QWidget* parent = nullptr);
    ~NoteEditorSlideInView() override;

    // The note as saved (fields trimmed) or as cancelled (untrimmed); both dates now, sort order 0.
    NoteItem editedNote(bool trimmed) const;

    // The panel slides out: a command reply that arrives from now on is dropped.
    void setClosing() { closing_ = true; }
    bool isClosing() const { return closing_; }
    // Shows a failure in the red line beside the command field.
    void setError(const QString& message);

    void primaryAction();
    void cancel();

    bool isNew() const { return isNew_; }
    bool isSaving() const { return isSaving_; }
    bool isProcessingAI() const { return isProcessingAI_; }
    const std::optional<QString>& aiError() const { return aiError_; }
    bool showCopiedIndicator() const { return showCopiedIndicator_; }
    bool bookmarked() const { return isBookmarked_; }
    const QString& category() const { return editedCategory_; }

    QLabel* titleLabel() const { return title_; }
    AppTextField* descriptionField() const { return descriptionField_; }
    AppTextField* voiceKeyField() const { return voiceKeyField_; }
    AppTextEditor* textBox() const { return textBox_; }
    QToolButton* tagMenuButton() const { return tagMenu_; }
    QToolButton* copyButton() const { return copy_; }
    QToolButton* bookmarkButton() const { return bookmark_; }
    QToolButton* deleteButton() const { return delete_; }
    StyledButton* cancelButton() const { return cancel_; }
    AppTextField* commandField() const { return command_; }
    QLabel* errorLabel() const { return error_; }
    QPushButton* primaryButton() const { return primary_; }
    QWidget* settingsClickArea() const { return clickArea_; }
    NoteDeleteConfirmationView* deleteConfirmation() const { return confirmation_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeForm();
    QWidget* makeActionBar();
    void rebuildTagMenu();
    void copy();
    void runCommand();
    void refreshState();
    bool openAIVerified() const;
    bool hasContent() const;

    NotesEnvironment& environment_;
    Callbacks callbacks_;
    const bool isNew_;

    QUuid editedId_;
    QUuid editedListId_;
    QString editedVoiceKey_;
    QString editedDescription_;
    QString editedNoteText_;
    QString editedCategory_;
    bool isBookmarked_ = false;
    bool isSaving_ = false;
    QString aiCommand_;
    bool isProcessingAI_ = false;
    std::optional<QString> aiError_;
    bool showCopiedIndicator_ = false;
    bool closing_ = false;

    QLabel* title_ = nullptr;
    QToolButton* tagMenu_ = nullptr;
    QToolButton* copy_ = nullptr;
    QToolButton* bookmark_ = nullptr;
    QToolButton* delete_ = nullptr;
    AppTextField* descriptionField_ = nullptr;
    AppTextField* voiceKeyField_ = nullptr;
    AppTextEditor* textBox_ = nullptr;
    StyledButton* cancel_ = nullptr;
    AppTextField* command_ = nullptr;
    QLabel* error_ = nullptr;
    QWidget* clickArea_ = nullptr;
    QPushButton* primary_ = nullptr;
    QWidget* spinner_ = nullptr;
    QPointer<NoteDeleteConfirmationView> confirmation_;
    std::unique_ptr<ClockTimer> copyReset_;
};

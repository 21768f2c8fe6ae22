#pragma once

#include "tools/FileHelperPanel.h"
#include "tools/WordListModels.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AccentSwitch;
class FilesManager;
class KeychainManager;
class Pasteboard;
class ProjectIndexer;
class QCheckBox;
class QLabel;
class ToolSettingsStore;
class UserDefaults;

// What the tool screens reach outside themselves.
struct ToolsEnvironment {
    UserDefaults& defaults;
    KeychainManager& keychain;
    ToolSettingsStore& store;
    FilesManager& files;
    ProjectIndexer& indexer;
    Pasteboard& pasteboard;
    DictionaryList& dictionary;
    SnippetList& snippets;
    std::function<std::optional<QString>(QWidget* parent)> chooseFolder = &ToolsEnvironment::askForFolder;
    std::function<void()> openSettingsTab = {}; // brings the main window to the Settings tab
    // The Styles screen, made by the modes above this layer; onBack returns to the assistants. Without it
    // the Styles button stays disabled.
    std::function<QWidget*(QWidget* parent, std::function<void()> onBack)> makeStyles = {};

    // The desktop's folder dialog; none when the user cancels it.
    static std::optional<QString> askForFolder(QWidget* parent);
};

// One assistant tool as the page shows it; the user defaults stay the truth.
struct Tool {
    QString id;
    QString name;
    QString description;
    QString icon;
    QString hotkey;
    QString apiKey;
    QString voiceCommand;
    bool isEnabled = false;
    bool includeSources = false;

    static QList<Tool> catalogue();
};

// The card of one tool: its switch (refused with the key sheet while the provider it needs is not
// verified), its command line, the web search's "Include Sources" and the File Helper panel.
class SettingsToolRow : public QWidget {
    Q_OBJECT
public:
    using ChangeHandler = std::function<void(const Tool&, const QString& command, bool previous)>;

    SettingsToolRow(Tool tool, ToolsEnvironment& environment, FileHelperActions fileActions,
                    ChangeHandler onChange, QWidget* parent = nullptr);

    const Tool& tool() const { return tool_; }
    void setEnabledShown(bool on);
    void setIncludeSourcesShown(bool on);
    void setFileHelperState(const FileHelperState& state);
    bool isCheckingProvider() const { return checking_; }
    AccentSwitch* toolSwitch() const { return switch_; }
    FileHelperPanel* fileHelperPanel() const { return panel_; }

    static QString commandLine(const QString& toolId);

private:
    void userSwitched(bool on);
    void accept(bool on);
    void sync();

    Tool tool_;
    ToolsEnvironment& environment_;
    ChangeHandler onChange_;
    AccentSwitch* switch_ = nullptr;
    QCheckBox* includeSources_ = nullptr;
    FileHelperPanel* panel_ = nullptr;
    bool checking_ = false;
    bool updatingSwitch_ = false;
};

// The "Assistants" page: the five tools, the force-off of tools whose provider lost its key, and the
// project folder of the File Helper.
class SettingsToolsView : public QWidget {
    Q_OBJECT
public:
    explicit SettingsToolsView(ToolsEnvironment& environment, QWidget* parent = nullptr);

    const FileHelperState& fileHelperState() const { return state_; }
    SettingsToolRow* row(const QString& toolId) const;

    // The page's operations; public for the panel's callbacks and for tests.
    void loadOnAppearance();
    void refreshTools();
    void onDirectorySelect();
    void onAddPattern(const QString& text);
    void onToggleGitIgnore(bool on);
    void onRemovePattern(const QString& pattern);
    void onRemoveGitIgnore();
    void onRescan();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void saveIgnoreSettings();
    void reloadGitIgnore();
    void startScan(const QString& folder);
    void scanFinished(const QString& root, bool written);
    void publish();

    ToolsEnvironment& environment_;
    FileHelperState state_;
    QList<SettingsToolRow*> rows_;
};

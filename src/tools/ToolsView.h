#pragma once

#include "tools/SettingsToolsView.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QPushButton;
class QHBoxLayout;

// The tabs of the Tools screen; the raw values are exact.
enum class ToolsTab { tools, vocabulary, dictionary, styles };

namespace ToolsTabs {
std::optional<ToolsTab> fromRawValue(const QString& raw);
QString rawValue(ToolsTab tab);
QString title(ToolsTab tab);
QString symbol(ToolsTab tab);
QList<ToolsTab> allCases(); // display order: Assistants, Styles, Snippets, Dictionary
} // namespace ToolsTabs

// The Tools tab of the main window: a column of the four tool pages beside the selected one (Styles takes the
// whole tab). Only the selected page exists; switching away discards it.
class ToolsView : public QWidget {
    Q_OBJECT
public:
    explicit ToolsView(ToolsEnvironment environment, QWidget* parent = nullptr);

    ToolsTab selectedTab() const { return selected_; }
    void select(ToolsTab tab);
    QWidget* page() const { return page_; }

private:
    ToolsEnvironment environment_;
    ToolsTab selected_ = ToolsTab::tools;
    QList<QPushButton*> buttons_;
    QHBoxLayout* row_ = nullptr;
    QWidget* tabColumn_ = nullptr;
    QWidget* page_ = nullptr;
};

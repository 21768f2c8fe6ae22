#pragma once

#include "providers/ProviderType.h"
#include "ui/Theme.h"

#include <QPushButton>
#include <QWidget>

#include <functional>

class QLabel;

// One provider on the Providers page: icon, name and configured state; a click opens the provider. In the
// language-model section a radio selector in front makes a configured provider the active one. The page
// computes every value and owns every action; the row updates its parts in place when they change, so
// assistive technology reading the page never meets a widget that was swapped out under it.
class ProviderRow : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        ProviderType provider;
        bool isConfigured = false;
        bool isActive = false;
        bool showActiveSelector = false;
        std::function<void()> onSetActive;
        std::function<void()> onConfigure;
    };

    explicit ProviderRow(Fields fields, QWidget* parent = nullptr);

    // The provider stays; states and actions take the new values.
    void setFields(Fields fields);

    const Fields& fields() const { return fields_; }
    QPushButton* selector() const { return selector_; } // null outside the language-model section
    QPushButton* mainButton() const { return main_; }

    static QString selectorHelp(bool isConfigured, bool isActive);
    // The colour "Configured" and "Not Configured" are drawn in.
    static QColor stateColor(bool isConfigured, ColorScheme scheme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showFields();

    Fields fields_;
    QPushButton* selector_ = nullptr;
    QPushButton* main_;
    QLabel* title_ = nullptr;
    QLabel* badge_ = nullptr;
    QLabel* state_ = nullptr;
};

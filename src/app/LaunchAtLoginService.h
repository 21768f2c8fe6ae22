#pragma once

#include <QObject>

class LoginItem;

// Whether the program starts when the user logs in. The desktop's autostart entry is the only record;
// isEnabled reflects it as read at construction and as changed here afterwards.
class LaunchAtLoginService : public QObject {
    Q_OBJECT
public:
    explicit LaunchAtLoginService(LoginItem& item, QObject* parent = nullptr);

    bool isEnabled() const { return isEnabled_; }

    // Failures leave isEnabled as it was, so a switch bound to it springs back.
    void enable();
    void disable();

Q_SIGNALS:
    // After a change, and after a failed attempt with the unchanged value.
    void isEnabledChanged(bool enabled);

private:
    void setEnabled(bool enabled);

    LoginItem& item_;
    bool isEnabled_ = false;
};

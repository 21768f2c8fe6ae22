#pragma once
// A tray host for the desktop session (trayer), for as long as the object lives.

#include <QProcess>

class TrayHost {
public:
    // False when trayer did not start or its window did not appear.
    bool start();
    ~TrayHost();

private:
    QProcess process_;
};

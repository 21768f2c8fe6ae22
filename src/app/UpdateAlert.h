#pragma once

#include "platform/Updater.h"

class QWidget;
class Workspace;

// Tells the user what an update check found. A check the user asked for always answers; a background
// check speaks only when a newer version exists. The download page opens only when the user asks.
namespace UpdateAlert {

void present(const Updater::Result& result, bool userInitiated, Workspace& workspace,
             QWidget* parent = nullptr);

} // namespace UpdateAlert

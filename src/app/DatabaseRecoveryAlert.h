#pragma once

struct DatabaseOpenFailure;
struct DatabaseRecovery;
class QString;
class QWidget;

// Tells the user, once at start, that the database found could not be used and where the old file went;
// or, when it could not be opened for a reason that may pass, what happened, with Retry and Quit.
namespace DatabaseRecoveryAlert {

QString message(const DatabaseRecovery& recovery);
void present(const DatabaseRecovery& recovery, QWidget* parent = nullptr);

QString message(const DatabaseOpenFailure& failure);
// Waits for the user's choice: true for Retry, false for Quit (or the dialog closed).
bool askRetry(const DatabaseOpenFailure& failure);

} // namespace DatabaseRecoveryAlert

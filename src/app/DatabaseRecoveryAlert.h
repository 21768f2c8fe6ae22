#pragma once

struct DatabaseRecovery;
class QString;
class QWidget;

// Tells the user, once at start, that the database found could not be used and where the old file went.
namespace DatabaseRecoveryAlert {

QString message(const DatabaseRecovery& recovery);
void present(const DatabaseRecovery& recovery, QWidget* parent = nullptr);

} // namespace DatabaseRecoveryAlert

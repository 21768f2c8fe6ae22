#pragma once

class QCoreApplication;

// Key names as this desktop calls them: Qt's shortcut texts say "Meta" for the key Linux desktops call
// "Super" (the one with the logo).
namespace KeyNames {

// From now on shortcut texts shown to the user (QKeySequence::NativeText) say "Super". Stored shortcuts
// (PortableText) are not affected.
void install(QCoreApplication& app);

} // namespace KeyNames

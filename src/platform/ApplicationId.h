#pragma once

// The program's application id: the base name of its installed desktop entry and of its autostart entry, the
// desktop file name its windows carry, and the id it registers with the desktop portals. Portals, D-Bus and
// systemd's autostart units take only a reverse-domain id (two elements at least). The install step reads
// this line too.
namespace ApplicationId {
inline constexpr auto value = "com.corvellan.Corvellan";
} // namespace ApplicationId

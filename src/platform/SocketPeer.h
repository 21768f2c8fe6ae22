#pragma once

// Whether the process at the other end of a connected local socket runs as this user. For a client that
// is the server's listening process; for a server, the client that connected.
namespace SocketPeer {

bool isThisUser(int fd);

} // namespace SocketPeer

/*
 * Asks the kernel, through SO_PEERCRED, for the peer's credentials and accepts only this process's
 * real user id.
 */
#include "platform/SocketPeer.h"

#include <sys/socket.h>
#include <unistd.h>

namespace SocketPeer {

bool isThisUser(int fd) {
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           size == sizeof credentials && credentials.uid == ::getuid();
}

} // namespace SocketPeer

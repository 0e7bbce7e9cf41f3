#include "platform/singleinstance.h"
#include <QCryptographicHash>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

QByteArray SingleInstanceLock::socketName(const QString& name)
{
    // A hash keeps long names (a deep program folder) inside the 107 bytes of an address.
    return "korvat-lock-" + QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex();
}

SingleInstanceLock::SingleInstanceLock(const QString& name)
{
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    const QByteArray id = socketName(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Abstract namespace: the address starts with a zero byte and names no file.
    std::memcpy(address.sun_path + 1, id.constData(), size_t(id.size()));
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(id.size()));
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) == 0) {
        m_state = State::Acquired;
        return;
    }
    const int err = errno;
    ::close(m_fd);
    m_fd = -1;
    if (err == EADDRINUSE) {
        m_state = State::HeldElsewhere;
    } else {
        m_state = State::Unavailable;
        m_error = QString::fromLocal8Bit(std::strerror(err));
    }
}

SingleInstanceLock::~SingleInstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void SingleInstanceLock::keepUntilExit()
{
    // The descriptor is simply never closed; the process's end closes it.
    m_fd = -1;
}

}

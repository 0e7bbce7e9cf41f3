/*
 * Holds loopback ports by keeping a bound socket open on each without listening; unusedPort()
 * keeps its holders in a static list until the process ends.
 */
#include "tests/support/ports.h"
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

HeldPort::HeldPort()
{
    // No SO_REUSEADDR: with it, another socket that sets it could bind the port beside ours.
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so bind lets the system choose a free one and getsockname tells which.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        release();
        throw std::runtime_error("no free loopback port");
    }
    m_port = ntohs(a.sin_port);
}

void HeldPort::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Makes a second call, such as the destructor's, do nothing.
    m_fd = -1;
}

int unusedPort()
{
    static std::mutex mutex;
    static std::vector<std::unique_ptr<HeldPort>> held;
    std::lock_guard lock(mutex);
    held.push_back(std::make_unique<HeldPort>());
    return held.back()->port();
}

}

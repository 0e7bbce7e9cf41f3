#pragma once
// Loopback ports for the tests that nothing else can take: bound and never listening, so a
// connect there is refused, no other socket gets the port, and the system never picks it as a
// connect's own source port.
namespace testsupport {

class HeldPort {
public:
    HeldPort();                // throws std::runtime_error when no port can be bound
    ~HeldPort() { release(); }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;
    int port() const { return m_port; }
    // Gives the port up: right before a server of the test binds it.
    void release();

private:
    int m_fd = -1;
    int m_port = 0;
};

// A port held until the test process ends, for a peer that is to be "not there".
int unusedPort();

}

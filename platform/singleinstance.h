#pragma once
#include <QString>

namespace platform {

// A lock that at most one process holds at a time under a given name: an abstract unix socket
// bound to a name derived from it. The kernel releases it when the holding process ends in any
// way, a crash included, so no stale lock can stay behind; no file is involved. The socket is
// not inherited by programs started later (the scoreboard, the database server), so they never
// keep the lock alive after their starter ended.
class SingleInstanceLock {
public:
    enum class State {
        Acquired,        // this object holds the lock
        HeldElsewhere,   // another process holds it
        Unavailable      // the lock could not be tried (no socket); error() says why
    };

    explicit SingleInstanceLock(const QString& name);
    ~SingleInstanceLock();   // releases the lock unless keepUntilExit() was called
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    State state() const { return m_state; }
    bool acquired() const { return m_state == State::Acquired; }
    QString error() const { return m_error; }

    // Leaves the lock held until the process ends, also after this object is destroyed.
    void keepUntilExit();

    // The socket name for a lock name (fits a unix socket address, whatever the name's length).
    static QByteArray socketName(const QString& name);

private:
    int m_fd = -1;
    State m_state = State::Unavailable;
    QString m_error;
};

}

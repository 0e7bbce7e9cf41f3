#pragma once
#include <QString>
#include <stdexcept>

namespace db {

// The one error type of the database layer; what() carries Firebird's own message.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message, bool connectionLost = false)
        : std::runtime_error(message.toStdString()), m_connectionLost(connectionLost) {}
    QString message() const { return QString::fromUtf8(what()); }
    // The database cannot be reached: the connection to the server is gone (network read or
    // write error, connection shutdown, attachment killed, server shut down; the attachment is
    // useless), or no connection could be made. Not so for a statement the database refused.
    bool connectionLost() const { return m_connectionLost; }

private:
    bool m_connectionLost;
};

}

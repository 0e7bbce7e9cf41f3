#pragma once
#include <QString>
#include <stdexcept>

namespace db {

// The one error type of the database layer; what() carries Firebird's own message.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message, bool connectionLost = false, bool noAnswer = false)
        : std::runtime_error(message.toStdString()), m_connectionLost(connectionLost || noAnswer), m_noAnswer(noAnswer) {}
    QString message() const { return QString::fromUtf8(what()); }
    // The database cannot be reached: the connection to the server is gone (network read or
    // write error, connection shutdown, attachment killed, server shut down; the attachment is
    // useless), or no connection could be made. Not so for a statement the database refused.
    bool connectionLost() const { return m_connectionLost; }
    // The database cannot be reached because the server did not answer within the connection's
    // bound (it keeps its socket open and says nothing); connectionLost() holds too.
    bool noAnswer() const { return m_noAnswer; }

private:
    bool m_connectionLost;
    bool m_noAnswer;
};

// The cause a call that was not answered within boundMs reports: "keine Antwort seit einer Sekunde".
inline QString keineAntwort(int boundMs)
{
    if (boundMs == 1000)
        return QStringLiteral("keine Antwort seit einer Sekunde");
    if (boundMs % 1000 == 0)
        return QStringLiteral("keine Antwort seit %1 Sekunden").arg(boundMs / 1000);
    return QStringLiteral("keine Antwort seit %1 ms").arg(boundMs);
}

}

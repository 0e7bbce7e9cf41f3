#pragma once
#include <QString>
#include <stdexcept>

namespace db {

// The one error type of the database layer; what() carries Firebird's own message.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

}

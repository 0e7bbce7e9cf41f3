#pragma once
// What one call to the server's start or a connect gave, for the tests of the folder's server.
#include "db/error.h"
#include <QElapsedTimer>
#include <QString>
#include <exception>
#include <functional>

namespace testsupport {

// The text it failed with (empty: none), whether that counts as the database out of reach, and
// how long it held the caller.
struct Outcome {
    QString text;
    bool connectionLost = false;
    qint64 ms = 0;
};

inline Outcome timed(const std::function<void()>& call)
{
    Outcome o;
    QElapsedTimer clock;
    clock.start();
    try {
        call();
    } catch (const db::Error& e) {
        o.text = e.message();
        o.connectionLost = e.connectionLost();
    } catch (const std::exception& e) {
        o.text = QString::fromUtf8(e.what());
    }
    o.ms = clock.elapsed();
    return o;
}

}

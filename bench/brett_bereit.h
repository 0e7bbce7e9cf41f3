#pragma once
// For the benchmarks that watch Tavlux's scoreboard: waiting until its event listener answers.
#include "display/kospiel.h"
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <functional>

// Posts an event without effect (through `posten`) every 100 ms until the scoreboard has handled
// one: from then on no event is lost (the listener's first reply is its baseline). False after
// ten seconds without an answer.
inline bool BrettHoert(TFormKorvatSpiel& brett, const std::function<void()>& posten)
{
    bool bereit = false;
    const QMetaObject::Connection c =
        QObject::connect(&brett, &TFormKorvatSpiel::ereignisBehandelt, [&] { bereit = true; });
    for (int i = 0; i < 100 && !bereit; ++i) {
        posten();
        QEventLoop warten;
        QTimer::singleShot(100, &warten, &QEventLoop::quit);
        warten.exec();
    }
    QObject::disconnect(c);
    return bereit;
}

/*
 * Holds one process-wide state: boxes append to it, tests read it back and queue answers
 * beforehand. record() and nextAnswer() don't check the switch, so callers ask enabled() first.
 */
#include "common/dialogseam.h"
#include <QQueue>

namespace dialogseam {

namespace {
struct State {
    bool on = false;
    QList<Shown> shown;
    QQueue<bool> answers;
};

State& state()
{
    static State s;
    return s;
}
}

void enable(bool on) { state().on = on; }
bool enabled() { return state().on; }
void queueAnswer(bool yes) { state().answers.enqueue(yes); }
QList<Shown> shown() { return state().shown; }

QList<Shown> takeShown()
{
    QList<Shown> out;
    out.swap(state().shown);
    return out;
}

// The on/off switch stays as it was.
void clear()
{
    state().shown.clear();
    state().answers.clear();
}

void record(const Shown& box) { state().shown.append(box); }

bool nextAnswer()
{
    auto& q = state().answers;
    return q.isEmpty() ? false : q.dequeue();
}

}

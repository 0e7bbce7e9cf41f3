#pragma once
#include <QList>
#include <QString>

// Test seam of the message box, the yes/no box and the default exception handler. While it is
// enabled no box is shown modally: each one is recorded (kind, caption, text, button variant,
// colour) and a yes/no question takes the next queued answer, No when none is queued.
// Used only from the user-interface thread.
namespace dialogseam {

struct Shown {
    QString kind;      // "meldung" (message box), "frage" (yes/no box), "fehler" (exception box),
                       // "info" (the plain information message)
    QString caption;
    QString text;
    bool okButton = false;
    bool red = false;
};

void enable(bool on = true);
bool enabled();
void queueAnswer(bool yes);
QList<Shown> shown();
QList<Shown> takeShown();
void clear();                 // forgets the recorded boxes and the queued answers

// For the boxes themselves.
void record(const Shown& box);
bool nextAnswer();            // pops the next queued answer; No when the queue is empty

}

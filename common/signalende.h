#pragma once
#include <functional>

class QCoreApplication;

// SIGTERM (a system shutdown, or the other program ending this one) and SIGINT (Ctrl+C in the
// terminal that started it) end the program as its own end command does. The signal handler
// only writes to a pipe; on the user-interface thread programmende runs (the program's end step,
// such as closing its main window), then every event loop ends, also those of modal windows and
// boxes open at that moment, so the program ends with code 0 whatever it was showing.
//
// The end comes within 2.5 s of the signal, also while the database server hangs: what the
// program's end steps have not done by then (they wait on the server) is left undone.
//
// The database client library reacts to SIGTERM as well: it would shut every connection down
// from a thread of its own while the program still works on them. That shutdown is refused; the
// program ends itself.
//
// Install once, after the application object exists and before the first window is made: its
// creation may already wait in a box.
void BeendenBeiSignal(QCoreApplication& app, std::function<void()> programmende);

// The program ends (its main window closes, or its event loop is over): from now on it ends
// within the same bound as after a signal, also when what its end steps wait on is a server that
// has stopped answering. Only where BeendenBeiSignal was installed (the programs, not their tests).
void EndeBegonnen();

// Whether a signal has been dealt with. A program that ran a modal loop before its main event
// loop (a box during the creation of its main window) must not start that loop then: the end was
// asked for already.
bool SignalEmpfangen();

// The program's last step once main is done: the process leaves without the static destructors
// of the libraries. A call of the client library may still be under way on a thread of its own (a
// connection let go of while its server does not answer, or the library's own reaction to a
// signal), and it would meet the client library's freed state, or hold the exit until the server
// answers; everything the program had to do has been done by then.
int NachProgrammende(int code);

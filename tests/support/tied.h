#pragma once
#include <QProcess>
#include <sys/types.h>

namespace testsupport {

// A helper process a test starts (a server, an X server) ends with the test, also when the test
// is killed (SIGKILL) and cleans nothing up: before the program runs, the child asks the system
// for SIGKILL when its parent ends, and ends at once when the parent has already gone. Call it
// before process.start(), from a thread that lives as long as the test (the main thread): the
// system sends the signal when the thread that started the child ends.
void tieToTest(QProcess& process);
// The same, for a child made by fork: called in the child, with the test's pid taken before the
// fork. Only plain system calls, so it is safe between fork and exec.
void tieChildToTest(pid_t test);

}

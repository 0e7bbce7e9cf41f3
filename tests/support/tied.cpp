#include "tests/support/tied.h"
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace testsupport {

void tieChildToTest(pid_t test)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != test)   // the test ended before the request was made
        ::_exit(127);
}

void tieToTest(QProcess& process)
{
    const pid_t test = ::getpid();
    process.setChildProcessModifier([test] { tieChildToTest(test); });
}

}

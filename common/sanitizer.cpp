// What the sanitizer build does not count against the programs and their tests: memory that
// libraries we only call keep to the end of the process (the Firebird client's number and
// character set tables, the system's bus library), the points of the mouse events Qt makes for a
// test's clicks and the accessibility objects Qt keeps for its widgets, neither of which Qt frees
// itself. Everything allocated by our own code is still reported.
#ifdef KORVAT_ASAN
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfbclient.so\n"
           "leak:libtommath.so\n"
           "leak:libdbus-1.so\n"
           "leak:QSinglePointEvent::QSinglePointEvent\n"
           "leak:QMutableEventPoint::detach\n"
           "leak:QAccessibleObject::QAccessibleObject\n";
}

// Qt is built without frame pointers: only the full unwinder sees the frames above it, which
// both the list above and a report of our own need.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
#endif

// The thread sanitizer sees only what is built with it, and the system's Qt is not: it does not see
// Qt's own locks (a wait condition's unlock, the thread pool's queue), so it would take a mutex
// that a wait left for another thread for one locked twice, its deadlock detector would count such
// mutexes as held until it stops the process, and Qt's inner workings would count as races. The
// Firebird client's own threads are still there when a program leaves by _exit after a signal,
// which would count as leaked, and a program that ends within its bound after a signal does not
// wait a second more at its end for them. A forked child (a server start, a helper of the tests)
// goes on until its exec, as it does without the sanitizer. Races in our own code are still
// reported, and fail the run.
#ifdef KORVAT_TSAN
extern "C" void korvat_tsan_einstellungen() {}

extern "C" const char* __tsan_default_options()
{
    return "die_after_fork=0 detect_deadlocks=0 report_mutex_bugs=0 atexit_sleep_ms=0";
}

extern "C" const char* __tsan_default_suppressions()
{
    return "race:libQt6Core.so\n"
           "race:libQt6Gui.so\n"
           "thread:libfbclient.so\n";
}
#endif

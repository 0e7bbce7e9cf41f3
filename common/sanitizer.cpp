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

#pragma once
#include <QString>
#include <QtGlobal>
#include <functional>

// Starting and ending programs. Free functions, usable before any data module exists.

struct TProcessInformation {
    qint64 processId = 0;
};

// Called while ExecuteFile waits; setting terminate to true ends the started program.
using TExecuteWaitEvent = std::function<void(const TProcessInformation& info, bool& terminate)>;

// Starts AFilename with AParameter split into arguments the way a command line is (double quotes
// group), without a shell. The working folder is ACurrentDir, or AFilename's folder when that is
// empty. Without AWait the program runs detached; with it, the call waits for the program's end in
// 50 ms steps, calling AOnWaitProc after each step and handling pending events of this thread.
// The program inherits standard input, output and error and no other descriptor of this process.
// Returns whether the program could be started.
bool ExecuteFile(const QString& AFilename, const QString& AParameter, const QString& ACurrentDir,
                 bool AWait = false, const TExecuteWaitEvent& AOnWaitProc = {});

// The processes these two look at: this user's processes whose executable lies in folder (the
// installation's program folder when folder is empty) and whose executable name, or its full path,
// equals exeFileName ignoring case. Nothing else is ever looked at or ended.
bool processExists(const QString& exeFileName, const QString& folder = QString());

// Ends every matching process at once (as a hard kill). Nonzero when the last termination
// succeeded, 0 when none matched.
int KillTask(const QString& ExeFileName, const QString& folder = QString());

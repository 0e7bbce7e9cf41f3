#pragma once
#include "db/database.h"
#include <functional>
#include <memory>

namespace db {

// Writes beside the thread that hands them over, so that a server that has stopped answering
// (it keeps its socket open and says nothing) never holds that thread. One thread of its own with
// an attachment of its own runs the handed-over jobs in order; its connection and everything made
// on it are touched by that thread alone. beforeConnect runs there before every connect, as it does
// for a Database.
//
// Ending never waits without a bound: what is still queued gets at most kEndeMs, then the thread is
// left to itself (it ends with the process), its attachment with it.
class Schreiber {
public:
    static constexpr int kEndeMs = 1500;

    Schreiber();
    ~Schreiber();
    Schreiber(const Schreiber&) = delete;
    Schreiber& operator=(const Schreiber&) = delete;

    // Set before the first job: the connection's user and the handler that sets its path and password.
    void setUser(const QString& user);
    void setBeforeConnect(std::function<void(Database&)> beforeConnect);

    // Runs f on the writer's thread, after what is queued there already, and returns at once with
    // the job's number. An Error f throws that means a lost connection drops the attachment, so
    // the next job connects anew. f reports its outcome itself.
    using Auftrag = std::function<void(Database&)>;
    unsigned long long anstellen(Auftrag f);
    // Another connection to the same server was found lost: the writer's, idle meanwhile, is
    // taken for lost as well, and the next job connects anew (through beforeConnect).
    void verwerfen();
    // Waits at most waitMs until the job of that number has run; true once it has.
    bool abwarten(unsigned long long nummer, int waitMs);
    // How long the job under way has been running, in ms; -1 while none runs.
    long long laeuftSeitMs() const;
    // Whether everything handed over has run, waiting at most waitMs.
    bool frei(int waitMs);

private:
    struct Zustand;
    std::shared_ptr<Zustand> m_zustand;   // shared with the thread, which may outlive this
};

}

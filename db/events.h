#pragma once
#include <QObject>
#include <QStringList>
#include <memory>

class QTimer;

namespace db {

class Database;

// Waits for database events on the database's connection. Firebird calls back on a thread of
// its own; that thread only copies the counts and posts them to the thread this object lives on,
// where eventAlert is emitted. The first answer after registering is the baseline and is not an
// event. After each delivery the request is queued again. Closing the connection unregisters;
// the database must outlive its listeners.
//
// A connection that dies (server gone, attachment killed) delivers nothing and says nothing, so
// while registered the listener pings it every pingInterval; on a failure it closes the
// connection, unregisters and emits error. Registering again reconnects.
//
// A server that hangs (stopped, stalled on its disk) keeps its socket open and answers nothing,
// so a ping or a cancel waits for it as long as it hangs. Both run on the database's background
// thread: the owner's thread goes on, a ping that has not come back is not sent again, and
// unregistering or destroying the listener returns at once. A hang is no loss: once the server
// answers again the request queued before it delivers as usual.
class Events : public QObject {
    Q_OBJECT
public:
    explicit Events(Database& db, QObject* parent = nullptr);
    ~Events() override;   // cancels; nothing is delivered afterwards

    void setEvents(const QStringList& names);   // at most 15 names
    QStringList events() const { return m_names; }
    void registerEvents();
    void unregisterEvents();
    bool registered() const { return m_registered; }
    void setPingInterval(int ms);   // 5000 by default; 0 switches the check off

signals:
    void eventAlert(const QString& name, int count);
    void error(const QString& message);

private:
    struct Shared;
    class Callback;
    void queue();
    void cancel();
    void delivered(quint64 generation, const QByteArray& counts);
    void ping();
    void pinged(quint64 registration, bool answered, const QString& failure);
    void lost(const QString& message);

    Database& m_db;
    QStringList m_names;
    bool m_registered = false;
    bool m_baselinePending = false;
    quint64 m_generation = 0;
    quint64 m_registration = 0;   // counts registering and unregistering: a late ping's answer is stale
    bool m_pinging = false;       // a ping is on its way
    QByteArray m_request;   // event parameter block with the last counts seen
    std::shared_ptr<Shared> m_shared;
    struct Anfrage;                       // the event request queued on the server
    std::shared_ptr<Anfrage> m_handle;
    QTimer* m_ping;
};

}

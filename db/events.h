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
    void lost(const QString& message);

    Database& m_db;
    QStringList m_names;
    bool m_registered = false;
    bool m_baselinePending = false;
    quint64 m_generation = 0;
    QByteArray m_request;   // event parameter block with the last counts seen
    std::shared_ptr<Shared> m_shared;
    void* m_handle = nullptr;   // Firebird::IEvents*
    QTimer* m_ping;
};

}

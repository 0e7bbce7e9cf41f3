#pragma once
// The match window's test bench, shared by its test executables: a fresh local database with a
// competition, the data module on it, the settings row, a listener for the scoreboard's events
// on a second connection, and the window itself, driven on the offscreen platform with the fake
// tick counter and the message seam.
//
// The listener runs on a thread of its own. After every signal procedure the window executes,
// the bench waits until the listener has received one more event, so each event arrives in a
// delivery of its own and the recorded order is the order the scoreboard sees.
#include "common/dialogseam.h"
#include "common/installation.h"
#include "common/mifehler.h"
#include "common/wexeltimer.h"
#include "db/events.h"
#include "db/query.h"
#include "matchday/dmkospiel.h"
#include "matchday/kospielen.h"
#include "platform/tickcounter.h"
#include "tests/support/builder.h"
#include "tests/support/httpserver.h"
#include "tests/support/testdb.h"
#include <QApplication>
#include <QMap>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <QWaitCondition>
#include <QtTest>
#include <memory>

namespace spielen {

// The court's events as the scoreboard registers them, and one of the bench's own to know that
// the registration has passed its baseline.
inline const QStringList kEreignisse{"Spielstart1", "Tor1",     "Spielende1",    "StartZeit1",
                                     "StopZeit1",   "Tabelle1", "TabelleSpiel1", "KorvatTestBereit"};
inline const QString kBereit = QStringLiteral("KorvatTestBereit");

class SignalListener {
public:
    explicit SignalListener(const QString& connection)
    {
        m_worker = new QObject;
        m_worker->moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            m_worker,
            [this, connection] {
                m_db = std::make_unique<db::Database>();
                testsupport::TestServer::instance().configure(*m_db, connection);
                m_events = std::make_unique<db::Events>(*m_db);
                QObject::connect(m_events.get(), &db::Events::eventAlert, m_worker, [this](const QString& name, int count) {
                    QMutexLocker lock(&m_mutex);
                    for (int i = 0; i < count; ++i) {
                        if (name == kBereit)
                            m_bereit = true;
                        else
                            m_names << name;
                    }
                    m_changed.wakeAll();
                });
                m_events->setEvents(kEreignisse);
                m_events->registerEvents();
            },
            Qt::BlockingQueuedConnection);
    }

    ~SignalListener()
    {
        QMetaObject::invokeMethod(
            m_worker,
            [this] {
                m_events.reset();
                m_db.reset();
                delete m_worker;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    // Posts the bench's own event until the listener hears it: from then on nothing is lost.
    bool waitReady(db::Database& poster)
    {
        for (int i = 0; i < 50; ++i) {
            db::Query q(poster, "execute block as begin post_event 'KorvatTestBereit'; end");
            q.exec();
            QMutexLocker lock(&m_mutex);
            if (m_bereit || (m_changed.wait(&m_mutex, 200), m_bereit))
                return true;
        }
        return false;
    }

    // Waits until `count` events have arrived, at most `ms`.
    bool waitFor(int count, int ms = 5000)
    {
        QMutexLocker lock(&m_mutex);
        QDeadlineTimer deadline(ms);
        while (m_names.size() < count)
            if (!m_changed.wait(&m_mutex, deadline))
                return false;
        return true;
    }

    QStringList names() const
    {
        QMutexLocker lock(&m_mutex);
        return m_names;
    }

private:
    QThread m_thread;
    QObject* m_worker = nullptr;
    std::unique_ptr<db::Database> m_db;
    std::unique_ptr<db::Events> m_events;
    mutable QMutex m_mutex;
    QWaitCondition m_changed;
    QStringList m_names;
    bool m_bereit = false;
};

// Stretches of sound in the output of SDL's disk driver (16-bit stereo at 44100 Hz): runs of
// frames that are not silent, separated by at least a fifth of a second of silence. Each is its
// length in frames.
inline QList<int> toene(const QByteArray& raw)
{
    const auto* s = reinterpret_cast<const qint16*>(raw.constData());
    const qsizetype frames = raw.size() / 4;
    QList<int> out;
    qsizetype start = -1, lastSound = -1;
    for (qsizetype i = 0; i < frames; ++i) {
        if (s[2 * i] != 0 || s[2 * i + 1] != 0) {
            if (start < 0 || i - lastSound > 44100 / 5) {
                if (start >= 0)
                    out << int(lastSound - start + 1);
                start = i;
            }
            lastSound = i;
        }
    }
    if (start >= 0)
        out << int(lastSound - start + 1);
    return out;
}

// The message boxes shown since the last call, as "kind|caption|text".
inline QStringList meldungen()
{
    QStringList out;
    for (const auto& s : dialogseam::takeShown())
        out << s.kind + '|' + s.caption + '|' + s.text;
    return out;
}

inline const QString kFehlerMeldung = QStringLiteral("Fehler-Meldung");
inline const QString kKorrekturen =
    QStringLiteral("meldung|Fehler-Meldung|Korrekturen können NUR vorgenommen werden, wenn die Zeit angehalten wurde !!!");
inline const QString kErstAnhalten = QStringLiteral("meldung|Spiel   -   Meldung|Erst muß die Zeit angehalten werden !!!");

class Bench {
public:
    testsupport::TestDatabase t;
    testsupport::Competition c;
    std::unique_ptr<TDMKorvatSpiel> dm;
    std::unique_ptr<SignalListener> listener;
    std::unique_ptr<testsupport::HttpServer> live;
    std::unique_ptr<TFormSpielen> w;
    quint32 now = 1000000;   // the fake tick counter
    int expected = 0;        // events the window has signalled so far
    int seen = 0;            // events already taken by signals()

    // A competition of the discipline (its playing time is the half), the settings row with
    // upload mode `liveUpload` and a live service on this machine.
    explicit Bench(const QString& discipline = QStringLiteral("Elite Männer"), const QString& liveUpload = QStringLiteral("0"))
    {
        static QTemporaryDir folder;
        Installation inst = testsupport::TestServer::instance().installation(folder.path(), t.connection());
        inst.connectivityHost1 = QStringLiteral("verbandstest");
        inst.connectivityHost2 = QStringLiteral("127.0.0.1");
        inst.schemaBaseUrl = QStringLiteral("https://schema.example/xsd/");
        inst.liveApiKey = QStringLiteral("K0rv4tL1v3Schluessel");
        Installation::setCurrent(inst);
        Spielflaeche = QStringLiteral("0");

        testsupport::CompetitionBuilder b(t.db());
        c.id = b.competition(QStringLiteral("Turnier"), QStringLiteral("Hallenpokal ") + discipline, discipline);
        for (const char* name : {"Kirchberg 1", "Schönbach 1", "Obernau 1"})
            c.teams << team(b, QString::fromUtf8(name));
        for (auto [r, a, z] : {std::tuple{1, 0, 1}, std::tuple{2, 1, 2}, std::tuple{3, 2, 0}}) {
            testsupport::Competition::Game g;
            g.reihenfolge = r;
            g.team1 = c.teams[a].id;
            g.team2 = c.teams[z].id;
            g.name1 = c.teams[a].name;
            g.name2 = c.teams[z].name;
            g.id = b.game(c.id, r, g.team1, g.team2);
            c.games << g;
        }
        sql(QStringLiteral("update spiele set spielname = 'Gruppe A', anzeige1 = 'KIR', anzeige2 = 'SCH' where spiel_id = %1")
                .arg(c.games[0].id));
        sql(QStringLiteral("update mannschaften set aktiv = '1'"));

        live = std::make_unique<testsupport::HttpServer>();
        live->setRoute(QStringLiteral("/live"), {});
        db::Query s(t.db(), "insert into korvatspiel (token, apilink, liveupload) values ('T0KEN', :Link, :Modus)");
        s.setParam("Link", live->url(QStringLiteral("/live")));
        s.setParam("Modus", liveUpload);
        s.exec();

        dm = std::make_unique<TDMKorvatSpiel>();
        DMKorvatSpiel = dm.get();
        // Each command waits for its writes, so a test reads what it wrote right after it however
        // loaded the machine is; the tests of a server that does not answer set the window's bound.
        TFormSpielen::AntwortWarteMs = 60000;
        listen();
        dialogseam::enable();
        dialogseam::clear();
        platform::setFakeTickCount(now);
    }

    ~Bench()
    {
        w.reset();
        TFormSpielen::NachSignal = nullptr;
        TFormSpielen::AntwortWarteMs = TFormSpielen::kAntwortWarteMs;
        FormSpielen = nullptr;
        listener.reset();
        DMKorvatSpiel = nullptr;
        dm.reset();
        platform::setFakeTickCount(std::nullopt);
        dialogseam::clear();
    }

    // A listener registered from now on (again after the server was killed and is back); the
    // events are counted from here.
    void listen()
    {
        listener.reset();
        listener = std::make_unique<SignalListener>(t.connection());
        if (!listener->waitReady(t.db()))
            throw std::runtime_error("the event listener never became ready");
        expected = seen = 0;
        TFormSpielen::NachSignal = [this] {
            ++expected;
            listener->waitFor(expected);
        };
    }

    testsupport::Competition::Team team(testsupport::CompetitionBuilder& b, const QString& name)
    {
        testsupport::Competition::Team team;
        team.name = name;
        team.id = b.team(c.id, name);
        for (const QString& who : {name + " Eins", name + " Zwei"}) {
            db::Query p(t.db(), "insert into person (name, vorname) values (:Name, :Vorname) returning person_id");
            p.setParam("Name", who.section(' ', -1));
            p.setParam("Vorname", who.section(' ', 0, -2));
            p.exec();
            team.players << p.integer("person_id");
            db::Query m(t.db(), "insert into mannschaft_person (mannschaft_id, person_id, stamm, aktiv) "
                                "values (:M, :P, 'ja', 'ja')");
            m.setParam("M", QString::number(team.id));
            m.setParam("P", QString::number(team.players.last()));
            m.exec();
        }
        return team;
    }

    void sql(const QString& statement)
    {
        db::Query q(t.db(), statement);
        q.exec();
    }

    QString value(const QString& select)
    {
        db::Query q(t.db(), select);
        q.open();
        return q.isEmpty() ? QStringLiteral("<keine Zeile>") : q.text(q.fieldNames().value(0));
    }

    // From now on every update that leaves a game played (gespielt 'J') is counted (ergebnisse):
    // more than one means that something wrote the row after its result.
    void ergebnisseZaehlen()
    {
        testsupport::TestServer::instance().isql(t.connection(),
                                                 "create sequence ergebnisse;\n"
                                                 "set term ^ ;\n"
                                                 "create trigger ergebnis_zaehlen for spiele after update as "
                                                 "declare variable n bigint; begin "
                                                 "if (new.gespielt = 'J') then n = gen_id(ergebnisse, 1); "
                                                 "end^\n"
                                                 "set term ; ^\n");
    }
    QString ergebnisse() { return value(QStringLiteral("select gen_id(ergebnisse, 0) from rdb$database")); }

    // The game's row: "tore1|tore2|gespielt|spielende" or other columns.
    QString game(int index, const QString& columns = QStringLiteral("tore1, tore2, gespielt"))
    {
        db::Query q(t.db(), "select " + columns + " from spiele where spiel_id = :Id");
        q.setParam("Id", QString::number(c.games[index].id));
        q.open();
        QStringList out;
        for (const QString& f : q.fieldNames())
            out << (q.isNull(f) ? QStringLiteral("<null>") : q.text(f));
        return out.join('|');
    }

    // The court's display row by column, empty when there is none.
    QMap<QString, QString> row()
    {
        db::Query q(t.db(), "select * from anzeigetore where flaeche = '0'");
        q.open();
        QMap<QString, QString> out;
        if (q.recordCount() > 1)
            out.insert("FEHLER", QStringLiteral("%1 Zeilen").arg(q.recordCount()));
        if (!q.isEmpty())
            for (const QString& f : q.fieldNames())
                out.insert(f.toLower(), q.text(f));
        return out;
    }
    QString rowTime()
    {
        const auto r = row();
        return r.value("minuten") + ':' + r.value("sekunden") + ' ' + r.value("halbzeit");
    }

    // The events received since the last call, in order.
    QStringList signals_()
    {
        listener->waitFor(expected);
        const QStringList all = listener->names();
        const QStringList out = all.mid(seen);
        seen = int(all.size());
        return out;
    }

    // Creates the window for a game and shows it, as the main window does (its activation runs);
    // modal: application-modal, as the main window's exec() shows it.
    TFormSpielen* open(int index = 0, bool bereitsgespielt = false, bool modal = false)
    {
        w = std::make_unique<TFormSpielen>();
        FormSpielen = w.get();
        w->Wettbew = QString::number(c.id);
        w->Spiel = QString::number(c.games[index].id);
        w->Bereitsgespielt = bereitsgespielt;
        if (modal)
            w->setWindowModality(Qt::ApplicationModal);
        w->show();
        return w.get();
    }
    // Opens the window and forgets what the opening signalled and showed.
    TFormSpielen* openQuiet(int index = 0)
    {
        open(index);
        signals_();
        dialogseam::clear();
        live->clearRequests();
        return w.get();
    }

    // Moves the fake clock on and lets the window's timer tick once.
    void tick(quint32 ms = 0)
    {
        now += ms;
        platform::setFakeTickCount(now);
        if (Timer && Timer->Enabled())
            Timer->DoTimer();
    }
    void setTime(quint32 value)
    {
        now = value;
        platform::setFakeTickCount(now);
    }

    // The live requests made, once the publications handed over have come back (-1 if never).
    int posts()
    {
        if (!QTest::qWaitFor([this] { return !dm->Liveversand.Beschaeftigt(); }, 20000))
            return -1;
        return int(live->requests().size());
    }
};

// Everything the window handed to its writer is written and answered.
inline bool geschrieben(TFormSpielen* w)
{
    return QTest::qWaitFor([w] { return w->Offen() == 0u && !w->Unterwegs(); }, 30000);
}

// The court's display row: remaining time, half, goals left and right, whether the playing time runs.
inline QString anzeige(Bench& b)
{
    const auto r = b.row();
    if (r.isEmpty())
        return QStringLiteral("<keine Zeile>");
    return r.value("minuten") + ':' + r.value("sekunden") + ' ' + r.value("halbzeit") + ' ' + r.value("torelinks") +
           ':' + r.value("torerechts") + ' ' + r.value("uhrlaeuft");
}

}

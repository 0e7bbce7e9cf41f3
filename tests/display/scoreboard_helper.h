#pragma once
// Fixture of the scoreboard tests: a fresh local database served by the test server, Tavlux's
// data module on it, and a second connection that plays the matchday program's part (it writes
// the display row and the table request row, commits, then executes the signal procedure).
#include "common/defaulthandler.h"
#include "common/dialogseam.h"
#include "common/installation.h"
#include "db/events.h"
#include "db/query.h"
#include "display/anzeigefelder.h"
#include "display/dmanzeige.h"
#include "display/kospiel.h"
#include "tests/support/builder.h"
#include "tests/support/testdb.h"
#include "tests/support/tied.h"
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace tavluxtest {

// The screens of the offscreen platform for this test process: "1920x1080" or
// "1920x1080,1280x1024" (side by side, the first is the primary).
inline QByteArray bildschirmKonfiguration(const QByteArray& bildschirme)
{
    QByteArray json = "{\"screens\":[";
    int x = 0, i = 0;
    for (const QByteArray& b : bildschirme.split(',')) {
        const QList<QByteArray> wh = b.split('x');
        if (i)
            json += ',';
        json += "{\"name\":\"S" + QByteArray::number(i) + "\",\"x\":" + QByteArray::number(x) + ",\"y\":0,\"width\":"
                + wh[0] + ",\"height\":" + wh[1] + ",\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}";
        x += wh[0].toInt();
        ++i;
    }
    json += "]}";
    const QByteArray pfad = QDir::tempPath().toLocal8Bit() + "/tavlux-screens-" + QByteArray::number(::getpid()) + "-"
                            + QByteArray::number(qHash(bildschirme)) + ".json";
    QFile f(QString::fromLocal8Bit(pfad));
    if (f.open(QIODevice::WriteOnly))
        f.write(json);
    return pfad;
}

// Before the application exists: the offscreen platform with the given screens, no scaling.
inline void plattformEinrichten(const QByteArray& bildschirme)
{
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + bildschirmKonfiguration(bildschirme));
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
}

// A real X server with two or more screens, each an X screen of its own ("1920x1080,1920x1080"):
// there a window lands on the screen it was made on, wherever it is moved, so a window that only
// takes the coordinates of another screen stays where it is. display() is empty when the server
// could not be started.
class XBildschirme {
public:
    explicit XBildschirme(const QByteArray& bildschirme)
    {
        QStringList argumente;
        int i = 0;
        for (const QByteArray& b : bildschirme.split(','))
            argumente << QStringLiteral("-screen") << QString::number(i++) << QString::fromLatin1(b + "x24");
        // The server picks a free display itself and names it on standard output once it is ready.
        argumente << QStringLiteral("-nolisten") << QStringLiteral("tcp") << QStringLiteral("-displayfd")
                  << QStringLiteral("1");
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        testsupport::tieToTest(m_server);   // a test that dies leaves no X server behind
        m_server.start(QStringLiteral("Xvfb"), argumente);
        if (!m_server.waitForStarted(10000))
            return;
        QByteArray nummer;
        while (!nummer.contains('\n') && m_server.state() == QProcess::Running && m_server.waitForReadyRead(10000))
            nummer += m_server.readAllStandardOutput();
        if (nummer.contains('\n'))
            m_display = QStringLiteral(":") + QString::fromLatin1(nummer.trimmed());
    }
    ~XBildschirme()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }
    QString display() const { return m_display; }
    qint64 pid() const { return m_server.processId(); }

private:
    QProcess m_server;
    QString m_display;
};

// A picture of one colour, as PNG or JPEG data.
inline QByteArray bild(const QColor& farbe, const char* format, QSize groesse = {64, 64})
{
    QImage b(groesse, QImage::Format_RGB32);
    b.fill(farbe);
    QByteArray daten;
    QBuffer puffer(&daten);
    puffer.open(QIODevice::WriteOnly);
    b.save(&puffer, format, 95);
    return daten;
}
inline QByteArray png(const QColor& farbe, QSize groesse = {64, 64}) { return bild(farbe, "PNG", groesse); }
inline QByteArray jpeg(const QColor& farbe, QSize groesse = {64, 64}) { return bild(farbe, "JPG", groesse); }

// The display row as the match window writes it.
struct Spielzeile {
    QString nameLangLinks = QStringLiteral("Kirchberg 1"), nameLangRechts = QStringLiteral("Schönbach 1");
    QString nameKurzLinks = QStringLiteral("Kirchberg"), nameKurzRechts = QStringLiteral("Schönbach");
    QString toreLinks = QStringLiteral("3"), toreRechts = QStringLiteral("1");
    QString minuten = QStringLiteral("7"), sekunden = QStringLiteral("0");
    QString halbzeit = QStringLiteral("1");
    QString mannschaftLinks, mannschaftRechts;
    QString ausblenden = QStringLiteral("n");
    QString spielname = QStringLiteral("Gruppe A");
    QString spielId;
    // The match window's clock: "1" running, "0" standing; its start tick and length in ms. A
    // null value leaves the column NULL, as in rows written without them.
    QString uhrLaeuft, uhrStart, uhrDauer;
};

// The row of a running clock as the match window writes it: started at the tick start for
// dauer ms, with the minutes and seconds it shows at the tick jetzt.
inline void uhrLaeuft(Spielzeile& z, quint32 start, qint64 dauer, quint32 jetzt)
{
    z.uhrLaeuft = QStringLiteral("1");
    z.uhrStart = QString::number(start);
    z.uhrDauer = QString::number(dauer);
    const quint32 vergangen = jetzt - start;
    const qint64 rest = vergangen < dauer ? dauer - vergangen : 0;
    z.minuten = QString::number(rest / 60000);
    z.sekunden = QString::number(rest % 60000 / 1000);
}

// The row of a standing clock: its minutes and seconds; the start and length of the last run stay.
inline void uhrSteht(Spielzeile& z, int minuten, int sekunden)
{
    z.uhrLaeuft = QStringLiteral("0");
    z.minuten = QString::number(minuten);
    z.sekunden = QString::number(sekunden);
}

class Umgebung {
public:
    Umgebung()
    {
        dialogseam::enable();
        dialogseam::clear();
        testsupport::TestServer& server = testsupport::TestServer::instance();
        Installation::setCurrent(server.installation(server.dir(), m_db.connection()));
        m_db.connect(dm.IBDBKorvat);
        m_db.connect(schreiber);
        DMTavlux = &dm;
        dm.IBDBKorvat.open();
    }
    ~Umgebung()
    {
        brett.reset();
        if (DMTavlux == &dm)
            DMTavlux = nullptr;
    }

    testsupport::TestDatabase m_db;
    TDMTavlux dm;
    db::Database schreiber;   // the matchday program's connection
    std::unique_ptr<TFormKorvatSpiel> brett;

    QString connection() const { return m_db.connection(); }

    void sql(const QString& text) { db::Query(schreiber, text).exec(); }

    void sql(const QString& text, const QList<std::pair<QString, QString>>& params)
    {
        db::Query q(schreiber, text);
        for (const auto& p : params)
            q.setParam(p.first, p.second);
        q.exec();
    }

    // Display row of court "0": deleted and written anew, each in a commit of its own.
    void anzeigeZeile(const Spielzeile& z)
    {
        sql(QStringLiteral("delete from anzeigetore where flaeche = '0'"));
        db::Query q(schreiber,
            QStringLiteral("insert into anzeigetore (flaeche, namelanglinks, namelangrechts, namekurzlinks, "
                           "namekurzrechts, torelinks, torerechts, minuten, sekunden, halbzeit, mannschaftlinks, "
                           "mannschaftrechts, ausblenden, spielname, spiel_id, uhrlaeuft, uhrstart, uhrdauer) "
                           "values ('0', :NLLinks, :NLRechts, :NKLinks, :NKRechts, :ToreLinks, :Torerechts, :Minuten, "
                           ":Sekunden, :Halbzeit, :Mannschaftlinks, :Mannschaftrechts, :Ausblenden, :Spielname, "
                           ":Spiel_Id, :Uhrlaeuft, :Uhrstart, :Uhrdauer)"));
        const QList<std::pair<const char*, QString>> werte{
            {"NLLinks", z.nameLangLinks}, {"NLRechts", z.nameLangRechts}, {"NKLinks", z.nameKurzLinks},
            {"NKRechts", z.nameKurzRechts}, {"ToreLinks", z.toreLinks}, {"Torerechts", z.toreRechts},
            {"Minuten", z.minuten}, {"Sekunden", z.sekunden}, {"Halbzeit", z.halbzeit},
            {"Mannschaftlinks", z.mannschaftLinks}, {"Mannschaftrechts", z.mannschaftRechts},
            {"Ausblenden", z.ausblenden}, {"Spielname", z.spielname}, {"Spiel_Id", z.spielId},
            {"Uhrstart", z.uhrStart}, {"Uhrdauer", z.uhrDauer}};
        for (const auto& w : werte)
            q.setParam(QLatin1String(w.first), w.second);
        // A text column: only a null value leaves it NULL.
        if (z.uhrLaeuft.isNull())
            q.setParamNull(QStringLiteral("Uhrlaeuft"));
        else
            q.setParam(QStringLiteral("Uhrlaeuft"), z.uhrLaeuft);
        q.exec();
    }

    void keineAnzeigeZeile() { sql(QStringLiteral("delete from anzeigetore where flaeche = '0'")); }

    // Table request row of court "0" and the table procedure, as the match window's activation.
    void tabellenAnfrage(int wettbewerb)
    {
        sql(QStringLiteral("delete from anzeige where flaeche = '0' and art = 'TabelleSpiel'"));
        sql(QStringLiteral("insert into anzeige (flaeche, art, wettbewerb_id, seite, blaettern) "
                           "values ('0', 'TabelleSpiel', :Wettbewerb, null, null)"),
            {{"Wettbewerb", QString::number(wettbewerb)}});
        signal(QStringLiteral("TABELLESPIEL1"));
    }

    void signal(const QString& prozedur) { db::StoredProc(schreiber, prozedur).execProc(); }

    // An event that no procedure of the schema posts.
    void ereignis(const QString& name)
    {
        sql(QStringLiteral("execute block as begin post_event '%1'; end").arg(name));
    }

    void option(const QString& spalte, const QString& wert)
    {
        sql(QStringLiteral("update optionen set %1 = :Wert").arg(spalte), {{"Wert", wert}});
    }

    void layout(const QString& name, const QString& spalte, const QString& wert)
    {
        sql(QStringLiteral("update darstellung set %1 = :Wert where name = :Name").arg(spalte),
            {{"Wert", wert}, {"Name", name}});
    }

    void layoutBild(const QString& name, const QByteArray& bytes)
    {
        db::Query q(schreiber, QStringLiteral("update darstellung set bildblob = :Bild where name = :Name"));
        q.setParamBlob(QStringLiteral("Bild"), bytes);
        q.setParam(QStringLiteral("Name"), name);
        q.exec();
    }

    void vereinsGrafik(int vereineId, const QByteArray& bytes)
    {
        db::Query q(schreiber, QStringLiteral("update vereine set grafikblob = :Bild where vereine_id = :Id"));
        q.setParamBlob(QStringLiteral("Bild"), bytes);
        q.setParam(QStringLiteral("Id"), QString::number(vereineId));
        q.exec();
    }

    void lvBild(int lvId, const QByteArray& bytes)
    {
        db::Query q(schreiber, QStringLiteral("update lv set bildblob = :Bild where lv_id = :Id"));
        q.setParamBlob(QStringLiteral("Bild"), bytes);
        q.setParam(QStringLiteral("Id"), QString::number(lvId));
        q.exec();
    }

    QString wert(const QString& text)
    {
        db::Query q(schreiber, text);
        q.open();
        return q.isEmpty() ? QString() : q.text(q.fieldNames().value(0));
    }

    // Shows a scoreboard (its activation runs) and waits until its listener delivers events.
    TFormKorvatSpiel* zeigen()
    {
        brett = std::make_unique<TFormKorvatSpiel>();
        FormKorvatSpiel = brett.get();
        brett->show();
        bereit();
        return brett.get();
    }

    // The listener answers once its first reply (the baseline) is in: an event without effect
    // reaches the handler.
    void bereit()
    {
        QSignalSpy spy(brett.get(), &TFormKorvatSpiel::ereignisBehandelt);
        for (int versuch = 0; versuch < 100; ++versuch) {
            ereignis(QStringLiteral("Diashow1"));
            if (spy.wait(200))
                return;
        }
        QFAIL("the scoreboard's listener never answered");
    }

    // Runs the procedure (or posts the event) and waits until the scoreboard has dealt with it.
    bool signalUndWarten(const QString& prozedur, const QString& ereignisName)
    {
        QSignalSpy spy(brett.get(), &TFormKorvatSpiel::ereignisBehandelt);
        if (prozedur.isEmpty())
            ereignis(ereignisName);
        else
            signal(prozedur);
        for (int i = 0; i < 50; ++i) {
            for (const auto& args : spy)
                if (args.value(0).toString() == ereignisName)
                    return true;
            spy.wait(100);
        }
        return false;
    }

    template <typename T = TLabel>
    T* feld(const QString& name) const
    {
        T* w = brett->Zeichenflaeche->findChild<T*>(name);
        if (!w)
            qFatal("no element %s", qPrintable(name));
        return w;
    }

    QString text(const QString& name) const { return feld<TLabel>(name)->caption(); }
    bool sichtbar(const QString& name) const { return !brett->Zeichenflaeche->findChild<QWidget*>(name)->isHidden(); }
};

// A game of a competition on the court: the competition, and the display row the match window
// wrote for it (its team ids, names, game id), with the table request made.
struct Spiel {
    testsupport::Competition c;
    Spielzeile zeile;
};

// The first game of a tournament of twelve teams (or of a league of five); the row is written
// unless told otherwise.
inline Spiel spielAufDemFeld(Umgebung& u, bool turnier = true, bool zeileSchreiben = true)
{
    testsupport::CompetitionBuilder b(u.schreiber);
    Spiel s;
    s.c = turnier ? b.tournament() : b.league();
    const auto& g = s.c.games.first();
    s.zeile.nameLangLinks = g.name1;
    s.zeile.nameLangRechts = g.name2;
    s.zeile.nameKurzLinks = g.name1;
    s.zeile.nameKurzRechts = g.name2;
    s.zeile.mannschaftLinks = QString::number(g.team1);
    s.zeile.mannschaftRechts = QString::number(g.team2);
    s.zeile.spielId = QString::number(g.id);
    u.tabellenAnfrage(s.c.id);
    if (zeileSchreiben)
        u.anzeigeZeile(s.zeile);
    return s;
}

// Another window of Tavlux opens over the scoreboard and closes again: the scoreboard is
// activated anew (and reads its layout rows again).
inline void neuAktivieren(TFormKorvatSpiel* brett)
{
    auto* darueber = new QDialog(brett);
    darueber->show();
    darueber->close();
    delete darueber;
    QTRY_VERIFY(brett->aktiv());
}

inline QString screenshotOrdner()
{
    const QString ordner = QStringLiteral(KORVAT_BINARY_DIR "/tests/screenshots");
    QDir().mkpath(ordner);
    return ordner;
}

}

// A test main with the application class of the programs, the dialog seam on, and the
// offscreen platform with one 1920 x 1080 screen unless the test names others.
#define TAVLUX_TEST_MAIN_SCREENS(TestObject, Screens)                                                           \
    int main(int argc, char** argv)                                                                              \
    {                                                                                                            \
        tavluxtest::plattformEinrichten(Screens);                                                                \
        KorvatApplication app(argc, argv);                                                                       \
        KorvatApplication::setApplicationName(QStringLiteral("Tavlux"));                                         \
        dialogseam::enable();                                                                                    \
        TestObject tc;                                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                               \
        return QTest::qExec(&tc, argc, argv);                                                                    \
    }

#define TAVLUX_TEST_MAIN(TestObject) TAVLUX_TEST_MAIN_SCREENS(TestObject, "1920x1080")

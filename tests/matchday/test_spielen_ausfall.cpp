// The match window while the database server is dead: the real server killed with SIGKILL at a
// moment of the game and started again, either by the test or by the program itself at its next
// statement. At each moment the window keeps working from its own state, says once what is going
// on, and once the server is back the stored game and the display row agree with what it shows.
#include "db/error.h"
#include "matchday/kokartenvergeben.h"
#include "matchday/kospielkorrekturen.h"
#include "matchday/koviermeter.h"
#include "platform/audio.h"
#include "platform/dbserver.h"
#include "tests/matchday/test_karten_spielfenster.h"
#include "tests/matchday/test_spielen_fixture.h"
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <utility>

using spielen::anzeige;
using spielen::Bench;
using spielen::meldungen;
using testsupport::beiDialog;
using testsupport::TestServer;

namespace {

// The end-of-play sound goes to a file the tests read (SDL's disk driver).
QString& audioDatei()
{
    static QString datei;
    return datei;
}
QByteArray gespielt()
{
    QFile f(audioDatei());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The window as the scorer sees it: half, the three clocks, the button down, the goal counters,
// whether OK can be pressed, whether it is open.
QString fenster(TFormSpielen* w)
{
    QString knopf;
    for (QToolButton* k : {w->SBStarten, w->SBAnhalten, w->SBVLZeitrechts, w->SBHalbzeit})
        if (k->isChecked())
            knopf += k->objectName();
    return QStringList{w->STHalbzeit->text(), w->STSpielzeit->text(), w->STVLZeitrechts->text(), w->STPausenZeit->text(),
                       knopf, QString("%1:%2").arg(w->TLinks).arg(w->TRechts),
                       w->BitBtnOK->isEnabled() ? "ok" : "-", w->isVisible() ? "offen" : "zu"}
        .join('|');
}

// The owed state reaches the database by the window's own retry, within seconds.
void nachgeholt(TFormSpielen* w) { QTRY_VERIFY_WITH_TIMEOUT(w->Offen() == 0u, 20000); }

// One run of a moment: the bench, the window, and what the moment left while the server was dead.
struct Lauf {
    Bench& b;
    TFormSpielen* w;
    bool selbst;           // the program starts the server again by itself
    int gezaehlt = 0;      // signals executed while no listener was registered
    QString waehrend;      // the window right after the moment, the server still dead
    QStringList boxen;     // the boxes the moment showed
    QString mehr;          // what else the moment is about

    void serverStirbt()
    {
        meldungen();
        toete();
        TFormSpielen::NachSignal = [this] { ++gezaehlt; };
    }
    // The kill alone, for a test seam that kills it in the middle of a command.
    void toete()
    {
        if (selbst)
            TestServer::instance().adoptServer(Installation::current());
        TestServer::instance().killServer();
        b.t.db().drop(db::Error(QStringLiteral("Der Server ist beendet"), true));
    }
    void festhalten(TFormSpielen* w_)
    {
        waehrend = fenster(w_);
        // The questions the moment asks are its own; the reports are what counts here.
        for (const QString& box : meldungen())
            if (!box.startsWith("frage|"))
                boxen << box;
    }
    // The test starts the server and listens again; the program finds it at its next statement.
    // When the program starts it itself, nothing is done here.
    void serverZurueck()
    {
        if (selbst)
            return;
        TestServer::instance().startServer();
        b.listen();
    }
    void nachgeholt() { ::nachgeholt(w); }
};

void tore(TFormSpielen* w, const QString& folge)
{
    for (QChar c : folge)
        (c == 'L' ? w->TorLinks : w->TorRechts)->trigger();
}

void zweiteHalbzeit(TFormSpielen* w)
{
    dialogseam::queueAnswer(true);
    QTest::mouseClick(w->SBHalzeitWechseln, Qt::LeftButton);
}

// The playing time runs for `vorher` ms, the server dies, the clock button is pressed and its
// countdown runs for `nachher` ms.
void uhrMoment(Lauf& l, QToolButton* knopf, quint32 vorher, quint32 nachher)
{
    QTest::mouseClick(l.w->SBStarten, Qt::LeftButton);
    l.b.tick(vorher);
    l.serverStirbt();
    QTest::mouseClick(knopf, Qt::LeftButton);
    l.b.tick(nachher);
    l.festhalten(l.w);
    l.serverZurueck();
    l.nachgeholt();
}

const QMap<QString, std::function<void(Lauf&)>>& momente()
{
    static const QMap<QString, std::function<void(Lauf&)>> m{
        {"Tor",
         [](Lauf& l) {
             tore(l.w, "L");
             l.serverStirbt();
             tore(l.w, "L");
             l.festhalten(l.w);
             l.serverZurueck();
             l.nachgeholt();
         }},
        {"Stopp", [](Lauf& l) { uhrMoment(l, l.w->SBAnhalten, 10000, 0); }},
        {"Spielende",
         [](Lauf& l) {
             QTest::mouseClick(l.w->SBStarten, Qt::LeftButton);
             l.b.tick(1000);
             const QByteArray vorher = gespielt();
             l.serverStirbt();
             l.b.tick(421000);
             l.festhalten(l.w);
             // The horn: one more stretch of sound in the output, about a second long.
             QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(audioDatei()).size() >= vorher.size() + 2 * 44100 * 4, 15000);
             const int neu = int(spielen::toene(gespielt()).size() - spielen::toene(vorher).size());
             l.mehr = neu == 1 ? "Horn" : QString("%1 Töne").arg(neu);
             l.serverZurueck();
             l.nachgeholt();
         }},
        {"Verletzungszeit", [](Lauf& l) { uhrMoment(l, l.w->SBVLZeitrechts, 5000, 30000); }},
        {"Pause", [](Lauf& l) { uhrMoment(l, l.w->SBHalbzeit, 5000, 30000); }},
        {"Halbzeitwechsel",
         [](Lauf& l) {
             tore(l.w, "LLR");
             l.serverStirbt();
             zweiteHalbzeit(l.w);
             l.festhalten(l.w);
             l.serverZurueck();
             zweiteHalbzeit(l.w);   // repeated once the server is back
             meldungen();
         }},
        {"Seitenwechsel",
         [](Lauf& l) {
             tore(l.w, "LLR");
             l.serverStirbt();
             QTest::mouseDClick(l.w->STMannschaftLinks, Qt::LeftButton);
             l.festhalten(l.w);
             l.serverZurueck();
             QTest::mouseDClick(l.w->STMannschaftLinks, Qt::LeftButton);
         }},
        {"Korrektur Restspielzeit",
         [](Lauf& l) {
             l.serverStirbt();
             beiDialog<TFormspielkorrekturen>([](TFormspielkorrekturen* d) {
                 d->UpDownMinuten->SetPosition(5);
                 d->UpDownSekunden->SetPosition(30);
                 d->BitBtnOK->click();
             });
             QTest::mouseDClick(l.w->STSpielzeit, Qt::LeftButton);
             l.festhalten(l.w);
             l.serverZurueck();
             l.nachgeholt();
         }},
        {"OK",
         [](Lauf& l) {
             tore(l.w, "LR");
             l.serverStirbt();
             QTest::mouseClick(l.w->BitBtnOK, Qt::LeftButton);
             l.festhalten(l.w);
             l.serverZurueck();
             QTest::mouseClick(l.w->BitBtnOK, Qt::LeftButton);
         }},
        {"Abbrechen",
         [](Lauf& l) {
             tore(l.w, "LR");
             l.serverStirbt();
             dialogseam::queueAnswer(true);
             QTest::mouseClick(l.w->BitBtnAbbrechen, Qt::LeftButton);
             l.festhalten(l.w);
             l.serverZurueck();
             // Esc is Abbrechen as ever.
             dialogseam::queueAnswer(true);
             l.w->activateWindow();
             QVERIFY(QTest::qWaitForWindowActive(l.w));
             QTest::keyClick(l.w, Qt::Key_Escape);
             meldungen();
         }},
        {"Karten OK",
         [](Lauf& l) {
             // A yellow card entered, the server dies, OK fails; OK again once it is back.
             beiDialog<TFormKartenVergeben>([&l](TFormKartenVergeben* d) {
                 QTest::mouseClick(d->DBCBGelb[0], Qt::LeftButton);
                 l.serverStirbt();
                 QTest::mouseClick(d->BitBtnOK, Qt::LeftButton);
                 l.festhalten(l.w);
                 l.mehr = QString("Dialog %1, Gelb %2").arg(d->isVisible() ? "offen" : "zu", d->DBCBGelb[0]->isChecked() ? "1" : "0");
                 l.serverZurueck();
                 QTest::mouseClick(d->BitBtnOK, Qt::LeftButton);
                 if (d->isVisible())
                     d->reject();
             });
             QTest::mouseClick(l.w->SBKartenvergebenLinks, Qt::LeftButton);
             l.mehr += ", gespeichert " +
                       l.b.value(QStringLiteral("select list(gelb) from (select gelb from kartevergeben where spiel_id = %1 and mannschaft_id = %2 order by gelb desc)")
                                     .arg(l.w->Spiel)
                                     .arg(l.b.c.teams[0].id));
         }},
        {"Viermeter-Treffer",
         [](Lauf& l) {
             QString dialogStand;
             beiDialog<TFormVierMeter>([&](TFormVierMeter* d) {
                 l.serverStirbt();
                 QTest::mouseClick(d->SBTreffer1Links, Qt::LeftButton);
                 l.festhalten(l.w);
                 dialogStand = d->STSpielstandlinks->text();
                 l.serverZurueck();
                 QTest::mouseClick(d->SBTreffer1Links, Qt::LeftButton);
                 dialogStand += " -> " + d->STSpielstandlinks->text();
                 d->BitBtnOK->click();
             });
             QTest::mouseClick(l.w->SBVierMeter, Qt::LeftButton);
             l.mehr = "Dialog " + dialogStand + ", gespeichert " +
                      l.b.value(QStringLiteral("select list(art || '/' || getroffen) from viermeter where spiel_id = %1")
                                    .arg(l.w->Spiel));
         }},
    };
    return m;
}

}

class TestSpielenAusfall : public QObject {
    Q_OBJECT
    std::unique_ptr<Bench> b;
    QTemporaryDir m_dir;

    Bench& bench()
    {
        b.reset();
        b = std::make_unique<Bench>();
        // Every goal goes into the game row at once, so the stored game follows the window.
        b->sql("update optionen set blitztabelle = '1'");
        return *b;
    }

    // The display row says what the window shows.
    void stimmtUeberein(TFormSpielen* w)
    {
        const auto r = b->row();
        QCOMPARE(TFormSpielen::ZeitText(r.value("minuten").toInt(), r.value("sekunden").toInt()), w->STSpielzeit->text());
        QCOMPARE(r.value("halbzeit"), w->STHalbzeit->text().left(1));
        QCOMPARE(r.value("torelinks") + ':' + r.value("torerechts"), QString("%1:%2").arg(w->TLinks).arg(w->TRechts));
        QCOMPARE(r.value("namelanglinks"), w->STMannschaftLinks->text());
        QCOMPARE(r.value("uhrlaeuft"), QString(w->SBStarten->isChecked() ? "1" : "0"));
    }

private slots:
    void initTestCase()
    {
        audioDatei() = m_dir.filePath("ausgabe.raw");
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", audioDatei().toLocal8Bit());
        QVERIFY2(platform::audio::initialise(), platform::audio::lastError().constData());
        SoundVorhanden = true;
    }
    void cleanupTestCase()
    {
        SoundVorhanden = false;
        platform::audio::shutdown();
    }
    void init() { TestServer::instance().startServer(); }
    void cleanup()
    {
        b.reset();
        // The program folder gives its server back to the test.
        const QString root = Installation::current().firebirdRoot();
        if (QFileInfo(root).isSymLink())
            QFile::remove(root);
        TestServer::instance().startServer();
    }

    void moment_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::addColumn<bool>("selbst");
        QTest::addColumn<QString>("waehrend");   // the window while the server is dead
        QTest::addColumn<QString>("meldung");    // the one box shown, how it begins
        QTest::addColumn<QString>("zeile");      // the display row once the server is back
        QTest::addColumn<QString>("spiel");      // tore1|tore2|gespielt|halbzeittore1|halbzeittore2
        QTest::addColumn<QStringList>("signale");
        QTest::addColumn<QString>("mehr");

        const QString weg = "Die Datenbank antwortet nicht";
        const QString ohne = "<null>|<null>";
        struct Zeile {
            const char* moment;
            QString waehrend, meldung, zeile, spiel;
            QStringList signale;
            QString mehr;
        };
        const QList<Zeile> zeilen{
            {"Tor", "1|7:00|2:00|2:00|SBAnhalten|2:0|ok|offen", weg, "7:0 1 2:0 0", "2|0|N|" + ohne, {"Tor1"}, ""},
            {"Stopp", "1|6:51|2:00|2:00|SBAnhalten|0:0|ok|offen", weg, "6:51 1 0:0 0", "||N|" + ohne, {"StopZeit1"}, ""},
            {"Spielende", "1|0:00|2:00|2:00|SBAnhalten|0:0|ok|offen", weg, "0:0 1 0:0 0", "||N|" + ohne, {"StopZeit1"}, "Horn"},
            {"Verletzungszeit", "1|6:56|1:30|2:00|SBVLZeitrechts|0:0|-|offen", weg, "6:56 1 0:0 0", "||N|" + ohne,
             {"StopZeit1"}, ""},
            {"Pause", "1|6:56|2:00|1:31|SBHalbzeit|0:0|-|offen", weg, "6:56 1 0:0 0", "||N|" + ohne, {"StopZeit1"}, ""},
            {"Halbzeitwechsel", "1|7:00|2:00|2:00|SBAnhalten|2:1|ok|offen", "Die 2. Halbzeit ist nicht gesetzt. " + weg,
             "7:0 2 1:2 0", "2|1|N|2|1", {"StopZeit1"}, ""},
            {"Seitenwechsel", "1|7:00|2:00|2:00|SBAnhalten|2:1|ok|offen", "Die Seiten sind nicht getauscht. " + weg,
             "7:0 1 1:2 0", "2|1|N|" + ohne, {"Spielstart1"}, ""},
            {"Korrektur Restspielzeit", "1|5:30|2:00|2:00|SBAnhalten|0:0|ok|offen", weg, "5:30 1 0:0 0", "||N|" + ohne,
             {"Spielstart1"}, ""},
            {"OK", "1|7:00|2:00|2:00|SBAnhalten|1:1|ok|offen", "Das Ergebnis ist nicht gespeichert. " + weg, "<keine Zeile>",
             "1|1|J|" + ohne, {"Spielende1"}, ""},
            {"Abbrechen", "1|7:00|2:00|2:00|SBAnhalten|1:1|ok|offen", "Das Spiel ist nicht zurückgesetzt. " + weg,
             "<keine Zeile>", "||N|" + ohne, {"Spielende1"}, ""},
            {"Karten OK", "1|7:00|2:00|2:00|SBAnhalten|0:0|ok|offen", "Die Karten sind nicht gespeichert. " + weg,
             "7:0 1 0:0 0", "||N|" + ohne, {}, "Dialog offen, Gelb 1, gespeichert 1,0"},
            {"Viermeter-Treffer", "1|7:00|2:00|2:00|SBAnhalten|0:0|ok|offen", "Die Eingabe ist nicht gespeichert. " + weg,
             "7:0 1 1:0 0", "||N|" + ohne, {"Tor1"}, "Dialog 0 -> 1, gespeichert v/ja"},
        };
        for (const Zeile& z : zeilen)
            for (bool selbst : {false, true})
                QTest::addRow("%s, %s", z.moment, selbst ? "server started by the program" : "server started by the test")
                    << QString(z.moment) << selbst << z.waehrend << z.meldung << z.zeile << z.spiel << z.signale << z.mehr;
    }
    // Each moment with the server killed: the window goes on, one box says why, and once the
    // server is back (repeated where the moment was refused) nothing is lost.
    void moment()
    {
        QFETCH(QString, moment);
        QFETCH(bool, selbst);
        bench();
        TFormSpielen* w = b->openQuiet();
        Lauf l{*b, w, selbst};
        QVERIFY(momente().contains(moment));
        momente()[moment](l);

        QTEST(l.waehrend, "waehrend");
        QFETCH(QString, meldung);
        QCOMPARE(l.boxen.size(), 1);
        QVERIFY2(l.boxen[0].startsWith("fehler|") && l.boxen[0].section('|', 2).startsWith(meldung),
                 qPrintable(l.boxen[0]));
        QTEST(l.mehr, "mehr");

        if (selbst) {
            // The program's own connect handler brought the server back.
            QVERIFY(platform::serverAnswers(TestServer::instance().port()));
        }
        QTEST(anzeige(*b), "zeile");
        QTEST(b->game(0, "tore1, tore2, gespielt, halbzeittore1, halbzeittore2"), "spiel");
        QFETCH(QStringList, signale);
        if (selbst)
            QCOMPARE(l.gezaehlt, int(signale.size()));   // no listener could be registered before
        else
            QCOMPARE(b->signals_(), signale);
        if (w->isVisible()) {
            stimmtUeberein(w);
            QCOMPARE(w->Offen(), 0u);
            QVERIFY(!w->TimerNachholen->isActive());
        }
        QCOMPARE(meldungen(), QStringList());
    }

    // However many keys meet the dead server, it is said once; the next outage is news again.
    void reportedOncePerOutage()
    {
        bench();
        TFormSpielen* w = b->openQuiet();
        Lauf l{*b, w, false};
        l.serverStirbt();
        tore(w, "LR");
        QTest::mouseClick(w->SBStarten, Qt::LeftButton);
        b->tick(3000);
        QTest::mouseClick(w->SBAnhalten, Qt::LeftButton);
        w->TorLinksZurueck->trigger();
        w->SpielAnzeigen->trigger();
        w->Nachholen();   // the retry finds it still dead
        const QStringList boxen = meldungen();
        QCOMPARE(boxen.size(), 1);
        QVERIFY2(boxen[0].contains("Die Datenbank antwortet nicht"), qPrintable(boxen[0]));
        QCOMPARE(fenster(w), QString("1|6:58|2:00|2:00|SBAnhalten|0:1|ok|offen"));
        QVERIFY(w->TimerNachholen->isActive());

        l.serverZurueck();
        l.nachgeholt();
        // What was owed, once: the goals, the row, the goal signal, the show signal, the clock as
        // it stands.
        QCOMPARE(b->signals_(), (QStringList{"Tor1", "Spielstart1", "StopZeit1"}));
        QCOMPARE(anzeige(*b), QString("6:58 1 0:1 0"));
        QCOMPARE(b->game(0, "tore1, tore2"), QString("0|1"));
        QCOMPARE(meldungen(), QStringList());

        l.serverStirbt();
        tore(w, "L");
        QCOMPARE(meldungen().size(), 1);
        l.serverZurueck();
        l.nachgeholt();
        QCOMPARE(b->game(0, "tore1, tore2"), QString("1|1"));
    }

    // With the live standings after every goal, an outage is said once as well (the live XML
    // cannot be built meanwhile), and the first goal once the database is back publishes them all.
    void liveUploadGoalsDuringOutage()
    {
        b.reset();
        b = std::make_unique<Bench>(QStringLiteral("Elite Männer"), QStringLiteral("2"));
        TFormSpielen* w = b->openQuiet();
        const int beimZeigen = b->posts();   // the window's own publication when shown
        Lauf l{*b, w, false};
        l.serverStirbt();
        tore(w, "LLR");
        const QStringList boxen = meldungen();
        QCOMPARE(boxen.size(), 1);
        QVERIFY2(boxen[0].contains("Die Datenbank antwortet nicht"), qPrintable(boxen[0]));
        QCOMPARE(b->posts(), beimZeigen);
        l.serverZurueck();
        l.nachgeholt();
        tore(w, "L");
        QCOMPARE(meldungen(), QStringList());
        QCOMPARE(b->posts(), beimZeigen + 1);
        QVERIFY(b->live->requests().constLast().body.contains("<Tore1>3</Tore1>"));
    }

    void hitOnceTheServerIsBack_data()
    {
        QTest::addColumn<QString>("ablauf");
        QTest::addColumn<QStringList>("boxen");     // how the text of each box shown begins
        QTest::addColumn<QString>("stand");         // the dialog's left score after each hit pressed
        QTest::addColumn<QString>("gespeichert");   // the rows stored: art/getroffen
        QTest::addColumn<QString>("spiel");         // tore1|tore2 of the game row
        const QString weg = " Die Datenbank antwortet nicht";
        QTest::newRow("goal protocol opened while the server is dead, hit once it is back")
            << "Tor" << QStringList{"Die Liste ist nicht geladen." + weg} << "1" << "t/ja" << "1|0";
        QTest::newRow("goal protocol, a hit while it is dead and one once it is back")
            << "Tor tot" << QStringList{"Die Liste ist nicht geladen." + weg, "Die Eingabe ist nicht gespeichert." + weg}
            << "0 1" << "t/ja" << "1|0";
        QTest::newRow("shoot-out, the list not reloaded after a hit, the next hit once it is back")
            << "4m" << QStringList{"Die Liste ist nicht neu geladen." + weg} << "1 2" << "v/ja,v/ja" << "|";
    }
    // A hit pressed in the goal protocol or the shoot-out whose list could not be loaded counts
    // once the server answers again: the press loads the list and is recorded; a press that
    // cannot be recorded says so. No press is lost without a word.
    void hitOnceTheServerIsBack()
    {
        QFETCH(QString, ablauf);
        bench();
        b->sql("update optionen set protokolltore = '1'");
        TFormSpielen* w = b->openQuiet();
        Lauf l{*b, w, false};
        QStringList stand;
        beiDialog<TFormVierMeter>([&](TFormVierMeter* d) {
            auto treffer = [&] {
                QTest::mouseClick(d->SBTreffer1Links, Qt::LeftButton);
                stand << d->STSpielstandlinks->text();
            };
            if (ablauf == "4m") {
                // The server dies right after the hit's row and the scoreboard were written.
                bool getoetet = false;
                TFormSpielen::NachSignal = [&] {
                    if (!std::exchange(getoetet, true))
                        l.toete();
                };
                treffer();
                QVERIFY(getoetet);
            } else if (ablauf == "Tor tot") {
                treffer();
            }
            l.serverZurueck();
            treffer();
            d->BitBtnOK->click();
        });
        if (ablauf == "4m") {
            QTest::mouseClick(w->SBVierMeter, Qt::LeftButton);
        } else {
            l.serverStirbt();
            w->TorLinks->trigger();
        }
        QFETCH(QStringList, boxen);
        const QStringList gezeigt = meldungen();
        QCOMPARE(gezeigt.size(), boxen.size());
        for (int i = 0; i < boxen.size(); ++i)
            QVERIFY2(gezeigt[i].startsWith("fehler|") && gezeigt[i].section('|', 2).startsWith(boxen[i]),
                     qPrintable(gezeigt[i]));
        QTEST(stand.join(' '), "stand");
        QTEST(b->value(QStringLiteral("select list(art || '/' || getroffen) from viermeter where spiel_id = %1").arg(w->Spiel)),
              "gespeichert");
        // The window, the scoreboard and the game row count each hit once.
        const int tore = int(stand.constLast().toInt());
        QCOMPARE(w->TLinks, tore);
        QCOMPARE(w->STSpielstandlinks->text(), QString::number(tore));
        nachgeholt(w);
        QCOMPARE(anzeige(*b), QStringLiteral("7:0 1 %1:0 0").arg(tore));
        QTEST(b->game(0, "tore1, tore2"), "spiel");
    }

    void okClosesOnceTheResultIsStored_data()
    {
        QTest::addColumn<QString>("modus");    // live upload: "0" none, "1" after each game, "2" after each goal
        QTest::addColumn<bool>("anmeldung");   // the attachment is killed (the server lives), else the server
        QTest::addColumn<QString>("folgt");    // what the one box says follows with the next game
        QTest::addColumn<QString>("zeile");    // the display row right after
        QTest::newRow("no upload, server killed") << "0" << false << "Die Anzeige folgt" << "7:0 1 1:1 0";
        QTest::newRow("upload after each game, server killed") << "1" << false << "Anzeige und Live-Upload folgen"
                                                               << "7:0 1 1:1 0";
        QTest::newRow("upload after each goal, server killed") << "2" << false << "Anzeige und Live-Upload folgen"
                                                               << "7:0 1 1:1 0";
        QTest::newRow("upload after each game, attachment killed") << "1" << true << "Der Live-Upload folgt"
                                                                   << "<keine Zeile>";
        QTest::newRow("no upload, attachment killed") << "0" << true << "Die Anzeige folgt" << "7:0 1 1:1 0";
    }
    // The connection lost right after OK stored the result: the window closes all the same with
    // the result stored, one box says what follows with the next game, nothing written afterwards
    // changes the stored result, and the next game's opening and publication carry on from it.
    void okClosesOnceTheResultIsStored()
    {
        QFETCH(QString, modus);
        QFETCH(bool, anmeldung);
        QFETCH(QString, folgt);
        b.reset();
        b = std::make_unique<Bench>(QStringLiteral("Elite Männer"), modus);
        b->sql("update optionen set blitztabelle = '1'");
        TFormSpielen* w = b->openQuiet();
        tore(w, "LR");
        b->signals_();
        b->posts();
        Lauf l{*b, w, false};
        // The connection the window writes on.
        const QString verbindung = [] {
            QString id;
            const auto auftrag = DMKorvatSpiel->Schreiber.anstellen([&id](db::Database& d) {
                db::Query q(d, "select current_connection as id from rdb$database");
                q.open();
                id = q.text("id");
            });
            DMKorvatSpiel->Schreiber.abwarten(auftrag, 10000);
            return id;
        }();
        QVERIFY(!verbindung.isEmpty());
        TFormSpielen::NachErgebnis = [&] {
            if (anmeldung) {
                b->sql("delete from mon$attachments where mon$attachment_id = " + verbindung);
            } else {
                l.toete();
                TFormSpielen::NachSignal = [&l] { ++l.gezaehlt; };
            }
        };
        QTest::mouseClick(w->BitBtnOK, Qt::LeftButton);
        TFormSpielen::NachErgebnis = nullptr;

        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), int(mrOk));
        const QStringList boxen = meldungen();
        QCOMPARE(boxen.size(), 1);
        QVERIFY2(boxen[0].startsWith("fehler|") &&
                     boxen[0].section('|', 2).startsWith("Das Ergebnis ist gespeichert. Die Datenbank antwortet nicht (") &&
                     boxen[0].endsWith(folgt + " mit dem nächsten Spiel."),
                 qPrintable(boxen[0]));
        if (anmeldung)
            QCOMPARE(b->signals_(), modus == "1" ? QStringList{"Spielende1"} : QStringList());
        else
            l.serverZurueck();
        QTEST(anzeige(*b), "zeile");
        const QString gespeichert = b->game(0, "tore1, tore2, gespielt, spielende");
        QVERIFY2(gespeichert.startsWith("1|1|J|") && !gespeichert.endsWith("<null>"), qPrintable(gespeichert));

        // Nothing of the game is owed any more: no retry, no write once the server is back.
        QCOMPARE(w->Offen(), 0u);
        QVERIFY(!w->TimerNachholen->isActive());
        w->Nachholen();
        QCOMPARE(b->game(0, "tore1, tore2, gespielt, spielende"), gespeichert);
        QCOMPARE(meldungen(), QStringList());

        // The next game's opening replaces the court's row; its publication carries the result.
        const int vorher = b->posts();
        TFormSpielen* naechstes = b->open(1);
        QCOMPARE(b->row().value("spiel_id"), naechstes->Spiel);
        if (modus != "0") {
            QTest::mouseClick(naechstes->BitBtnOK, Qt::LeftButton);
            QCOMPARE(b->posts(), vorher + (modus == "2" ? 2 : 1));
            const QByteArray xml = b->live->requests().constLast().body;
            const QByteArray erstes = xml.mid(xml.indexOf("<Spiel>"), xml.indexOf("</Spiel>") - xml.indexOf("<Spiel>"));
            for (const char* teil : {"<Tore1>1</Tore1>", "<Tore2>1</Tore2>", "<Gespielt>J</Gespielt>"})
                QVERIFY2(erstes.contains(teil), erstes.constData());
        } else {
            dialogseam::queueAnswer(true);
            QTest::mouseClick(naechstes->BitBtnAbbrechen, Qt::LeftButton);
        }
        QVERIFY(!naechstes->isVisible());
        QCOMPARE(b->game(0, "tore1, tore2, gespielt, spielende"), gespeichert);
        QCOMPARE(anzeige(*b), QStringLiteral("<keine Zeile>"));
        meldungen();
    }

    void refusedValueIsNoOutage_data()
    {
        QTest::addColumn<QString>("befehl");
        QTest::addColumn<QString>("bedingung");   // what the trigger on spiele refuses
        QTest::addColumn<QString>("fenster");
        QTest::addColumn<QString>("zeile");
        QTest::newRow("goal") << "Tor" << "new.tore1 = '1'" << "1|7:00|2:00|2:00|SBAnhalten|1:0|ok|offen" << "7:0 1 1:0 0";
        QTest::newRow("OK") << "OK" << "new.gespielt = 'J'" << "1|7:00|2:00|2:00|SBAnhalten|0:0|ok|offen" << "7:0 1 0:0 0";
        QTest::newRow("second half") << "Halbzeitwechsel" << "new.halbzeittore1 is not null"
                                     << "1|7:00|2:00|2:00|SBAnhalten|0:0|ok|offen" << "7:0 1 0:0 0";
    }
    // A value the database refuses is reported with its own text, changes nothing stored, and is
    // not taken for an outage: no retry of it, the connection stays.
    void refusedValueIsNoOutage()
    {
        QFETCH(QString, befehl);
        QFETCH(QString, bedingung);
        bench();
        TestServer::instance().isql(b->t.connection(),
                                    "create exception wert_abgelehnt 'Wert abgelehnt';\n"
                                    "set term ^ ;\n"
                                    "create trigger spiel_sperre for spiele before update as begin if (" +
                                        bedingung + ") then exception wert_abgelehnt; end^\n"
                                                    "set term ; ^\n");
        TFormSpielen* w = b->openQuiet();
        const QString vorher = b->game(0, "tore1, tore2, gespielt, halbzeittore1, halbzeittore2");
        if (befehl == "Tor")
            tore(w, "L");
        else if (befehl == "OK")
            QTest::mouseClick(w->BitBtnOK, Qt::LeftButton);
        else
            zweiteHalbzeit(w);
        QStringList boxen;
        for (const QString& box : meldungen())
            if (!box.startsWith("frage|"))
                boxen << box;
        QCOMPARE(boxen.size(), 1);
        QVERIFY2(boxen[0].startsWith("fehler|") && boxen[0].contains("Wert abgelehnt") &&
                     !boxen[0].contains("antwortet nicht"),
                 qPrintable(boxen[0]));
        QTEST(fenster(w), "fenster");
        QVERIFY(DMKorvatSpiel->IBDBKorvat.connected());
        QCOMPARE(b->game(0, "tore1, tore2, gespielt, halbzeittore1, halbzeittore2"), vorher);
        // The scoreboard still gets what was not refused, once; the refused value is not asked again.
        nachgeholt(w);
        QTEST(anzeige(*b), "zeile");
        QCOMPARE(meldungen(), QStringList());
    }
};

KORVAT_DIALOG_TEST_MAIN(TestSpielenAusfall)
#include "test_spielen_ausfall.moc"

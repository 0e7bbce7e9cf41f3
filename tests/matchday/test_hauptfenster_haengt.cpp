// The main window while the database server hangs: the real server stopped (SIGSTOP) keeps its
// socket open and answers nothing until it is continued (SIGCONT, also when a test fails). Opening a
// game and the window's own statements hold it no longer than about a second; it says that the
// database does not answer, and once the server runs on, the list comes back by itself and the
// game opens and plays.
#include "matchday/kospiel.h"
#include "matchday/kospielen.h"
#include "tests/matchday/test_main_fixture.h"
#include "tests/support/builder.h"
#include "tests/support/haltedserver.h"
#include <QElapsedTimer>
#include <QPushButton>
#include <QStandardItemModel>

using namespace hauptfenstertest;
using testsupport::AngehaltenerServer;
using testsupport::Takt;

namespace {

constexpr int kHalt = 8000;       // how long the server stays stopped
constexpr qint64 kGrenze = 1500;  // the longest the event loop may be held meanwhile

// The kind and text of every box shown since the last call.
QStringList texte()
{
    QStringList out;
    for (const QString& m : meldungen())
        out << m.section('|', 0, 0) + '|' + m.section('|', 2, 2);
    return out;
}

const QString kKeineAntwort = QStringLiteral(
    "Die Datenbank antwortet nicht (keine Antwort seit einer Sekunde). Bitte wiederholen, sobald sie wieder antwortet.");

}

class TestHauptfensterHaengt : public QObject {
    Q_OBJECT
    std::unique_ptr<Umgebung> u;
    testsupport::Competition c;

    // The main window on the tournament, activated, its first game selected.
    std::unique_ptr<TFormKorvatSpiel> fenster()
    {
        c = testsupport::CompetitionBuilder(u->db()).tournament();
        u->einstellungen(QStringLiteral("0"));
        auto w = std::make_unique<TFormKorvatSpiel>();
        w->show();
        if (!QTest::qWaitFor([&] { return w->AktivierungGelaufen(); }, 30000))
            return nullptr;
        meldungen();   // the live-upload question of the activation
        return w;
    }

    // Until the server stopped kHalt ms ago: the event loop runs meanwhile.
    static void bisZumEnde(const QElapsedTimer& seit)
    {
        while (seit.elapsed() < kHalt)
            QTest::qWait(50);
    }

private slots:
    void init() { u = std::make_unique<Umgebung>(); }
    void cleanup()
    {
        vergissDialoge();
        u.reset();
    }

    // "Spielen" while the server says nothing: the frame of the match window goes within about a
    // second, the main window says once that the game is not opened, and the list is not read
    // again until the server answers. Then the notice's cause is gone, and the same game opens
    // and plays: its goal and result are stored.
    void spielenWhileTheServerIsStopped()
    {
        auto w = fenster();
        QVERIFY(w);
        const QString spiel = QString::number(c.games[0].id);
        QCOMPARE(w->SpielFeld("Spiel_Id"), spiel);
        bool geoeffnet = false;
        {
            AngehaltenerServer halt(kHalt + 30000);
            QVERIFY(halt.angehalten() > 0);
            QElapsedTimer seit;
            seit.start();
            Takt takt;
            beimDialog<TFormSpielen>([&geoeffnet](TFormSpielen*) { geoeffnet = true; });
            QTest::mouseClick(w->BitBtnSpielen, Qt::LeftButton);
            QVERIFY(!FormSpielen);
            bisZumEnde(seit);
            QVERIFY2(takt.laengste() < kGrenze, qPrintable(QStringLiteral("held for %1 ms").arg(takt.laengste())));
            QCOMPARE(texte(), QStringList{"fehler|Das Spiel ist nicht geöffnet. " + kKeineAntwort});
            QVERIFY(w->NachholenOffen());
            QVERIFY(!halt.vomWaechter());
        }
        vergissDialoge();
        QTRY_VERIFY_WITH_TIMEOUT(!w->NachholenOffen(), 15000);
        QCOMPARE(w->SpielFeld("Spiel_Id"), spiel);
        QVERIFY(w->BitBtnSpielen->isEnabled());

        QString gespielt;
        beimDialog<TFormSpielen>([&gespielt](TFormSpielen* f) {
            f->TorLinks->trigger();
            gespielt = f->STSpielstandlinks->text();
            QTest::mouseClick(f->BitBtnOK, Qt::LeftButton);
        });
        QTest::mouseClick(w->BitBtnSpielen, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!FormSpielen, 15000);
        QCOMPARE(gespielt, QStringLiteral("1"));
        QCOMPARE(wert(u->db(), "select tore1 || ':' || tore2 || '|' || gespielt from spiele where spiel_id = " + spiel),
                 QStringLiteral("1:0|J"));
        QCOMPARE(w->SpielFeld("Tore1"), QStringLiteral("1"));   // the list read after the game
        QCOMPARE(texte(), QStringList{});
    }

    // The list read after a game, with the server stopped meanwhile: the window is held no longer
    // than the bound, says so once, and the list follows by itself once the server answers.
    void theListAfterAGameFollowsByItself()
    {
        auto w = fenster();
        QVERIFY(w);
        const QString spiel = QString::number(c.games[2].id);
        w->DBGridSpiele->setCurrentIndex(w->SpieleModell->index(2, 0));
        {
            AngehaltenerServer halt(kHalt + 30000);
            QVERIFY(halt.angehalten() > 0);
            QElapsedTimer seit;
            seit.start();
            Takt takt;
            w->ListeNeu("Spiel_Id", spiel);   // as after a game, or a result entered
            bisZumEnde(seit);
            QVERIFY2(takt.laengste() < kGrenze, qPrintable(QStringLiteral("held for %1 ms").arg(takt.laengste())));
            QCOMPARE(texte(), QStringList{"fehler|" + kKeineAntwort});
            QVERIFY(w->NachholenOffen());
            QCOMPARE(w->SpielFeld("Spiel_Id"), spiel);   // the list as it was shown
        }
        ausfuehren(u->db(), "update spiele set tore1 = '4', tore2 = '2' where spiel_id = " + spiel);
        QTRY_VERIFY_WITH_TIMEOUT(!w->NachholenOffen(), 15000);
        QCOMPARE(w->SpielFeld("Spiel_Id"), spiel);
        QCOMPARE(w->SpielFeld("Tore1") + ':' + w->SpielFeld("Tore2"), QStringLiteral("4:2"));
        QCOMPARE(texte(), QStringList{});
    }
};

KORVAT_HAUPTFENSTER_TEST_MAIN(TestHauptfensterHaengt)
#include "test_hauptfenster_haengt.moc"

// The import of a large competition whose attachment the server ends while it writes (an
// administrator's "delete from mon$attachments", a database shutdown): the import is refused
// within a few seconds with nothing imported, however the connection's end meets it, and the
// next import works.
#include "tests/exchange/austausch_fixture.h"
#include "tests/support/builder.h"
#include <QElapsedTimer>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <thread>

using namespace austauschtest;

namespace {

// Teams of the large league: 347 * 346 / 2 = 60,031 games.
constexpr int kTeams = 347;

}

class TestImportAbbruch : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_gross, m_klein;

private slots:
    void initTestCase()
    {
        m_gross = m_dir.filePath("liga.xml");
        schreibe(m_gross, grosseLiga(kTeams, 1));
        Umgebung u(m_dir.filePath("vorlage"));
        const testsupport::Competition c = testsupport::CompetitionBuilder(u.db()).tournament();
        m_klein = m_dir.filePath("turnier.xml");
        QVERIFY(u.exportiere(m_klein, QString::number(c.id)));
    }

    // Without the administrator: the large import goes through as one, however long it writes.
    void largeImport()
    {
        Umgebung u(m_dir.filePath("programm"));
        QElapsedTimer uhr;
        uhr.start();
        QVERIFY(u.importiere(m_gross, QStringLiteral("Riesenliga")));
        qInfo("imported %d games in %lld ms", kTeams * (kTeams - 1) / 2, uhr.elapsed());
        QCOMPARE(meldungen(), QStringList{"Wettbewerb Importieren - Meldung|Spieltag wurde erfolgreich importiert !|OK"});
        QCOMPARE(wert(u.db(), "select count(*) from spiele"), QString::number(kTeams * (kTeams - 1) / 2));
    }

    void attachmentDeletedMidImport_data()
    {
        QTest::addColumn<int>("nachSpielen");   // games the import has written when its attachment goes
        // How the client library meets the end varies from run to run: the whole test is run again
        // and again by hand (ctest --repeat) to see that none of them hangs.
        for (int spiele : {1, 20000, 55000})
            QTest::newRow(qPrintable(QStringLiteral("after %1 games").arg(spiele))) << spiele;
    }
    void attachmentDeletedMidImport()
    {
        QFETCH(int, nachSpielen);
        Umgebung u(m_dir.filePath("programm"));
        const QMap<QString, int> vorher = zeilen(u.db());
        // The import's attachment on the server.
        const QString anbindung = wert(u.dm->IBDBKorvat, "select current_connection from rdb$database");

        // The server's administrator: once the import has written that many games, its attachment goes.
        std::atomic<bool> beenden{false}, geloescht{false};
        QElapsedTimer seitDemLoeschen;
        std::thread admin([&] {
            db::Database d;
            u.local->connect(d);
            while (!beenden) {
                db::Query q(d, "select coalesce(sum(r.mon$record_inserts), 0) as n from mon$record_stats r "
                               "join mon$attachments a on a.mon$stat_id = r.mon$stat_id where a.mon$attachment_id = :A");
                q.setParam("A", anbindung);
                q.open();
                if (q.integer("n") >= nachSpielen)
                    break;
                QThread::msleep(5);
            }
            if (beenden)
                return;
            db::Query loeschen(d, "delete from mon$attachments where mon$attachment_id = :A");
            loeschen.setParam("A", anbindung);
            seitDemLoeschen.start();
            loeschen.exec();
            geloescht = true;
        });
        const bool importiert = u.importiere(m_gross, QStringLiteral("Riesenliga"));
        const qint64 dauer = geloescht ? seitDemLoeschen.elapsed() : -1;
        beenden = true;
        admin.join();
        QVERIFY2(geloescht, "the import ended before its attachment was deleted");
        QVERIFY(!importiert);
        QVERIFY2(dauer < 5000, qPrintable(QStringLiteral("refused %1 ms after the deletion").arg(dauer)));
        const QStringList gesagt = meldungen();
        QCOMPARE(gesagt.size(), 1);
        QVERIFY2(gesagt[0].contains(QStringLiteral("es wurde nichts importiert!")), qPrintable(gesagt[0]));
        QCOMPARE(zeilen(u.db()), vorher);

        // The next import connects anew and works.
        QVERIFY(u.importiere(m_klein, QStringLiteral("Danach")));
        QCOMPARE(meldungen(), QStringList{"Wettbewerb Importieren - Meldung|Turnier wurde erfolgreich importiert !|OK"});
        QCOMPARE(wert(u.db(), "select count(*) from spiele"), QStringLiteral("30"));
    }
};

QTEST_MAIN(TestImportAbbruch)
#include "test_import_abbruch.moc"

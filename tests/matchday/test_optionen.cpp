// The options dialog: loading and saving the settings row, and the API test against local HTTP
// servers.
#include "matchday/kospieloptionen.h"
#include "tests/matchday/test_main_fixture.h"
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

using namespace hauptfenstertest;
using testsupport::HttpServer;

// Drives TFormOptionen against a real local database and reads the outcome back from the dialog's
// widgets, from SQL and from the boxes the seam recorded. QtTest calls init() and cleanup() around
// every test function and every data row, so settings rows and recorded boxes never carry over
// from one case to the next. The HTTP server lives for the whole run instead, so its routes and
// logged requests do carry over. The dialogs are opened with show() rather than exec(), so each
// click() runs its handler to the end and the test then checks the result on the next line.
class TestOptionen : public QObject {
    Q_OBJECT

    std::unique_ptr<Umgebung> u;
    std::unique_ptr<HttpServer> m_http;

private slots:
    void initTestCase() { m_http = std::make_unique<HttpServer>(); }
    void init() { u = std::make_unique<Umgebung>(); }
    // The dialogs are locals of the test functions, so they are already gone when the data module
    // is destroyed here.
    void cleanup() { u.reset(); }

    void zeigtGespeicherteWerte_data()
    {
        // Null and empty are different cases: "" still inserts a row with an empty mode, while
        // QString() inserts none.
        QTest::addColumn<QString>("modus");   // null: no settings row
        QTest::addColumn<int>("eintrag");
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("2") << "2" << 2;
        // A mode outside 0 to 2 selects entry 0, as do an empty mode and a missing row.
        QTest::newRow("unbekannt") << "3" << 0;
        QTest::newRow("leer") << "" << 0;
        QTest::newRow("keine Zeile") << QString() << 0;
    }
    void zeigtGespeicherteWerte()
    {
        QFETCH(QString, modus);
        QFETCH(int, eintrag);
        // Must stay isNull(): isEmpty() would also skip the insert for the row "leer" and turn it
        // into a second "keine Zeile".
        if (!modus.isNull())
            u->einstellungen(modus, QStringLiteral("https://live.example/api"));
        TFormOptionen d;
        d.show();
        QCOMPARE(d.ItemIndex(), eintrag);
        QVERIFY(d.RGLiveUploadItems[eintrag]->isChecked());
        QCOMPARE(d.EAPILink->text(), modus.isNull() ? QString() : QStringLiteral("https://live.example/api"));
        QCOMPARE(d.windowTitle(), QStringLiteral("Optionen"));
        QCOMPARE(d.EAPILink->maxLength(), 200);
        QCOMPARE(d.RGLiveUploadItems[2]->text(), QStringLiteral("Upload nach jedem  Tor"));
    }

    void okSpeichertGetrimmt()
    {
        u->einstellungen(QStringLiteral("0"), QStringLiteral("alt"));
        u->einstellungen(QStringLiteral("0"), QStringLiteral("alt"));   // a second row gets the same
        TFormOptionen d;
        d.show();
        d.RGLiveUploadItems[2]->click();
        d.EAPILink->setText(QStringLiteral("  https://live.example/neu  "));
        d.BitBtnOK->click();
        QCOMPARE(d.result(), int(mrOk));
        // No "order by" is needed, because both rows must hold the same values after saving.
        QCOMPARE(zeilen(u->db(), "select liveupload, apilink from korvatspiel"),
                 (QStringList{"2|https://live.example/neu", "2|https://live.example/neu"}));
        // The typed address stays as typed in the field.
        QCOMPARE(d.EAPILink->text(), QStringLiteral("  https://live.example/neu  "));
        // Saving succeeds silently; an error box would show up in this list.
        QCOMPARE(meldungen(), QStringList());
    }

    // The stored "9" is shown as entry 0, so pressing OK without touching anything replaces it
    // with "0".
    void unbekannterModusWirdBeimSpeichernNull()
    {
        u->einstellungen(QStringLiteral("9"), QStringLiteral("x"));
        TFormOptionen d;
        d.show();
        d.BitBtnOK->click();
        QCOMPARE(wert(u->db(), "select liveupload from korvatspiel"), "0");
    }

    void abbrechenSpeichertNichts()
    {
        u->einstellungen(QStringLiteral("1"), QStringLiteral("alt"));
        TFormOptionen d;
        d.show();
        d.RGLiveUploadItems[2]->click();
        d.EAPILink->setText(QStringLiteral("neu"));
        d.BitBtnAbbrechen->click();
        QCOMPARE(d.result(), int(mrCancel));
        // Both fields were changed before cancelling, so a write of either one would show here.
        QCOMPARE(zeilen(u->db(), "select liveupload, apilink from korvatspiel"), QStringList{"1|alt"});
    }

    // Without a settings row nothing can be saved: the dialog says so and stays open.
    void okOhneEinstellungenGemeldet()
    {
        TFormOptionen d;
        d.show();
        d.RGLiveUploadItems[1]->click();
        d.BitBtnOK->click();
        // The text has no "|OK" at the end, so this box was recorded without the OK button flag,
        // unlike the API test's box.
        QCOMPARE(meldungen(), QStringList{"meldung|Optionen   ---   Meldung|Es sind keine Einstellungen gespeichert, "
                                          "bitte zuerst die Spiele downloaden!"});
        QVERIFY(d.isVisible());
        // The result is still mrNone because a refused save must not end the dialog.
        QCOMPARE(d.result(), int(mrNone));
        QCOMPARE(wert(u->db(), "select count(*) from korvatspiel"), "0");
    }

    void apiTest_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("grund");
        QTest::addColumn<QString>("adresse");   // "" : the server's path /api
        QTest::addColumn<QString>("anzeige");   // exact text, or the start of an error text after "~"
        QTest::newRow("200") << 200 << QByteArray() << QString() << "200  OK";
        // /fehlt has no route, so this 404 is the server's own answer to an unknown path; the
        // status set on /api is not asked for.
        QTest::newRow("404") << 404 << QByteArray() << "/fehlt" << "404  Not Found";
        // A reason sent by the server is shown in place of the standard phrase; the rows with an
        // empty reason expect the standard one.
        QTest::newRow("eigener Text") << 401 << QByteArray("Schluessel fehlt") << QString() << "401  Schluessel fehlt";
        QTest::newRow("500") << 500 << QByteArray() << QString() << "500  Internal Server Error";
    }
    void apiTest()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, grund);
        QFETCH(QString, adresse);
        QFETCH(QString, anzeige);
        // The server is shared by all data rows: without clearing, the second row would count two
        // requests where exactly one is expected.
        m_http->clearRoutes();
        m_http->clearRequests();
        HttpServer::Route r;
        r.status = status;
        r.reason = grund;
        m_http->setRoute(QStringLiteral("/api"), r);
        // The stored address differs from the one typed below, so the later query reveals whether
        // the test button saved anything.
        u->einstellungen(QStringLiteral("2"), QStringLiteral("gespeichert"));

        TFormOptionen d;
        d.show();
        d.EAPILink->setText(m_http->url(adresse.isEmpty() ? QStringLiteral("/api") : adresse));
        d.SBAPITest->click();
        // For status 200 the whole entry reads "info|KorvatSpiel|200  OK|OK": the first OK is the
        // reason phrase after two spaces, the last one is added by meldungen() for the OK button.
        QCOMPARE(meldungen(), QStringList{"info|KorvatSpiel|" + anzeige + "|OK"});
        QCOMPARE(m_http->requests().size(), 1);
        // HEAD asks for the status without a body.
        QCOMPARE(m_http->requests().first().method, QByteArray("HEAD"));
        QVERIFY(!m_http->requests().first().hasHeader("X-API-Key"));
        // The test stores nothing and changes no field.
        QCOMPARE(wert(u->db(), "select apilink from korvatspiel"), "gespeichert");
        QVERIFY(d.RGLiveUploadItems[2]->isChecked());
        QVERIFY(d.isVisible());
    }

    // Failed requests show the error text, never a status.
    void apiTestFehler_data()
    {
        QTest::addColumn<QString>("adresse");
        QTest::newRow("leer") << QString();
        QTest::newRow("keine Verbindung") << QStringLiteral("http://127.0.0.1:%1/api").arg(HttpServer::unusedPort());
        QTest::newRow("anderes Protokoll") << QStringLiteral("ftp://127.0.0.1/api");
        // The port is unused here too, so the request fails whether or not the leading spaces are
        // removed.
        QTest::newRow("Leerzeichen davor") << QStringLiteral("  ") + QStringLiteral("http://127.0.0.1:%1/api").arg(HttpServer::unusedPort());
    }
    void apiTestFehler()
    {
        QFETCH(QString, adresse);
        TFormOptionen d;
        d.show();
        d.EAPILink->setText(adresse);
        d.SBAPITest->click();
        const QList<dialogseam::Shown> boxen = dialogseam::takeShown();
        QCOMPARE(boxen.size(), 1);
        QCOMPARE(boxen.first().kind, QStringLiteral("info"));
        // Has to come before the next check, since front() may not be called on an empty string.
        QVERIFY(!boxen.first().text.isEmpty());
        // An answered request gives a text that starts with its status, such as "404  Not Found",
        // so a leading digit would mean a status was shown.
        QVERIFY2(!boxen.first().text.front().isDigit(), qPrintable(boxen.first().text));
        // A null override cursor proves that no wait cursor is left behind after a failure.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // A server that never answers: the response time-out ends the test with an error.
    void apiTestZeitueberschreitung()
    {
        HttpServer::Route r;
        r.never = true;
        m_http->setRoute(QStringLiteral("/still"), r);
        TFormOptionen d;
        // Set before the click so that the wait ends after half a second.
        d.AntwortMs = 500;
        d.show();
        d.EAPILink->setText(m_http->url(QStringLiteral("/still")));
        d.SBAPITest->click();
        const QList<dialogseam::Shown> boxen = dialogseam::takeShown();
        QCOMPARE(boxen.size(), 1);
        QVERIFY2(!boxen.first().text.front().isDigit(), qPrintable(boxen.first().text));
    }
};

// Expands to main(), which sets up the screen before the application object exists. The moc
// include has to follow the class, because the generated code needs its full definition.
KORVAT_HAUPTFENSTER_TEST_MAIN(TestOptionen)
#include "test_optionen.moc"

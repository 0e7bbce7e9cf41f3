/*
 * Follows a live publication from the database to the server: a competition is turned into an XML
 * document, and a Veroeffentlicher posts it to test servers whose routes set status, delay and
 * size of the answer. Outcomes arrive through the signal Beantwortet, messages through dialogseam,
 * and the requests are read back from the servers. initTestCase builds servers, certificates and
 * one database shared by the tests; init resets key, routes, requests and the online switch before
 * each test. A test that needs other rows therefore makes its own database, and the match window
 * tests bring their own bench.
 */
#include "common/dialogseam.h"
#include "common/installation.h"
#include "db/query.h"
#include "matchday/kolive.h"
#include "platform/xml.h"
#include "tests/matchday/test_spielen_fixture.h"
#include "tests/support/builder.h"
#include "tests/support/httpserver.h"
#include "tests/support/testdb.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QPushButton>
#include <QtTest>
#include <atomic>
#include <memory>

using kolive::Ergebnis;
using kolive::Veroeffentlicher;
using testsupport::HttpServer;
using testsupport::TestCertificates;
namespace xml = platform::xml;

namespace {

const QString kKey = QStringLiteral("Ab-1._~ \xe4\xdf/+=%");   // letters, the unreserved four, and some to encode
// '-', '.' and '_' stay as they are while '~' becomes %7E. The umlaut and the sharp s are encoded
// from their UTF-8 bytes, two escapes each: %C3%A4 and %C3%9F.
const QByteArray kKeyEncoded = "Ab-1._%7E%20%C3%A4%C3%9F%2F%2B%3D%25";
// The blanks at both ends are expected to survive in the document, unlike those around team names,
// which are trimmed.
const QString kCompetitionName = QStringLiteral("  Hallenpokal & <Finale> M\u00fcnchen  ");

const QString kNoNet = QStringLiteral("meldung|Live - Meldung|Bitte Internetverbindung aufbauen !!!");
const QString kNoAnswer =
    QStringLiteral("meldung|Live - Meldung|Live-Upload kann NICHT durchgeführt werden werden, Server antwortet NICHT!");

// Takes the recorded boxes away, so a second call returns only newer ones. An "info" box is
// written without its caption, as in "info|API Fehler --- 404".
QStringList shownBoxes()
{
    QStringList out;
    for (const auto& s : dialogseam::takeShown())
        out << (s.kind == "info" ? s.kind + '|' + s.text : s.kind + '|' + s.caption + '|' + s.text);
    return out;
}

// Keeps document order, so comparing the list checks the sequence of the elements as well as their
// presence.
QStringList childNames(xmlNodePtr parent)
{
    QStringList out;
    for (xmlNodePtr c : xml::elements(parent))
        out << xml::name(c);
    return out;
}

// Team name -> Aktiv of the document's Live elements, sorted by name (the database gives no order).
QStringList activeFlags(const xml::Document& doc)
{
    QStringList out;
    for (xmlNodePtr l : xml::elements(xml::element(doc.root(), "Mannschaften"), "Live"))
        out << xml::attribute(l, "Mannschaft") + '=' + xml::attribute(l, "Aktiv");
    out.sort();
    return out;
}

// Hands one publication over and waits for its outcome (the last one when several arrive).
Ergebnis publish(Veroeffentlicher& v, const QString& link, const QByteArray& xml, const std::function<bool()>& internetOK)
{
    // Attached before the hand-over, so that an outcome signalled during the call itself is caught
    // too.
    QSignalSpy answered(&v, &Veroeffentlicher::Beantwortet);
    v.SchreibeAPI(link, xml, internetOK);
    // Runs the event loop until the publisher is idle. Becoming idle without an outcome counts as
    // a failure too. It throws because QVERIFY returns without a value and cannot be used in a
    // function that has to return one.
    if (!QTest::qWaitFor([&] { return !v.Beschaeftigt(); }, 20000) || answered.isEmpty())
        throw std::runtime_error("the publication never came back");
    return answered.last().at(0).value<Ergebnis>();
}

// Tore1 of the game with the given order number in a posted live XML.
QString goalsOf(const QByteArray& body, const QString& reihenfolge)
{
    // A missing game gives a text that is no number, so a caller that converts it gets 0.
    const xml::Document doc = xml::Document::parse(body);
    for (xmlNodePtr g : xml::elements(xml::element(doc.root(), "Spiele"), "Spiel"))
        if (xml::text(xml::element(g, "Reihenfolge")) == reihenfolge)
            return xml::text(xml::element(g, "Tore1"));
    return QStringLiteral("<kein Spiel>");
}

// Cursor shapes become byte arrays so that "normal", meaning no override cursor, can be compared
// in the same way.
QByteArray shape(Qt::CursorShape s) { return QByteArray::number(int(s)); }
QByteArray pointer() { return QApplication::overrideCursor() ? shape(QApplication::overrideCursor()->shape()) : "normal"; }

}

class TestLive : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Two separate sets of certificates; only the authority of m_trusted is entered in the
    // installation that setKey writes.
    TestCertificates m_trusted, m_stranger;
    // m_https presents a certificate from the trusted set and m_impostor one from the stranger's,
    // so a refusal by the client comes from the certificate.
    std::unique_ptr<HttpServer> m_http, m_https, m_impostor;
    std::unique_ptr<testsupport::TestDatabase> m_db;
    QString m_competition;
    int m_firstGame = 0;
    // Atomic, so that the connection check may be called from a thread other than the one running
    // the test.
    std::atomic<bool> m_online{true};
    std::atomic<int> m_pings{0};

    // Stands in for the real connection check. It reads m_online when it is called, not when it is
    // made, and counts the calls so that tests can tell how often the publisher asked.
    std::function<bool()> internetOK()
    {
        return [this] { ++m_pings; return m_online.load(); };
    }

    int team(const QString& name, const QString& aktiv)
    {
        db::Query q(m_db->db(), "insert into mannschaften (wettbewerb_id, name, aktiv) values (:W, :Name, :Aktiv) "
                                "returning mannschaften_id");
        q.setParam("W", m_competition);
        q.setParam("Name", name);
        q.setParam("Aktiv", aktiv);
        q.exec();
        return q.integer("mannschaften_id");
    }
    int game(int reihenfolge, const QString& t1, const QString& t2, const QString& tore1, const QString& tore2,
             const QString& gespielt, const QString& art = {}, const QString& spielname = {})
    {
        db::Query q(m_db->db(), "insert into spiele (wettbewerb_id, reihenfolge, mannschaft1, mannschaft2, tore1, tore2, "
                                "gespielt, nichtanwesend1, nichtanwesend2, art, spielname, spieltag2) values (:W, :R, :M1, :M2, "
                                ":T1, :T2, :G, :N1, :N2, :Art, :Name, '1') returning spiel_id");
        q.setParam("W", m_competition);
        q.setParam("R", QString::number(reihenfolge));
        q.setParam("M1", t1);
        q.setParam("M2", t2);
        q.setParam("T1", tore1);
        q.setParam("T2", tore2);
        q.setParam("G", gespielt);
        // Goals of "*" go with the not-present flag. Some flags carry blanks on purpose: " 0" has
        // to appear as "0" in the document.
        q.setParam("N1", tore1 == "*" ? " 1 " : " 0");
        q.setParam("N2", tore2 == "*" ? "1" : "0 ");
        q.setParam("Art", art);
        q.setParam("Name", spielname);
        q.exec();
        return q.integer("spiel_id");
    }
    // Replaces the installation for the whole process, which is why init sets it again before each
    // test.
    void setKey(const QString& key)
    {
        Installation inst;
        inst.programFolder = m_dir.path() + '/';
        // Becomes the front part of the schema location in the document's root element.
        inst.schemaBaseUrl = QStringLiteral("https://schema.example/xsd/");
        inst.liveApiKey = key;
        inst.caBundle = m_trusted.caFile;
        Installation::setCurrent(inst);
    }
    // One second each, against the 3 s and 30 s the program uses, so that a silent server ends a
    // test quickly.
    static kolive::ApiZeiten shortWaits() { return {1000, 1000}; }
    // A publisher with short waits, as the data module holds one.
    static std::unique_ptr<Veroeffentlicher> publisher()
    {
        auto v = std::make_unique<Veroeffentlicher>();
        v->Zeiten = shortWaits();
        return v;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The certificates have to exist before the two https servers are created from them.
        m_trusted = TestCertificates::make(m_dir.filePath("ca"));
        m_stranger = TestCertificates::make(m_dir.filePath("stranger"));
        m_http = std::make_unique<HttpServer>();
        m_https = std::make_unique<HttpServer>(m_trusted);
        m_impostor = std::make_unique<HttpServer>(m_stranger);
        m_db = std::make_unique<testsupport::TestDatabase>();
        // Held as text because it is bound as a query parameter and passed on in that form.
        m_competition = QString::number(testsupport::CompetitionBuilder(m_db->db()).competition("Turnier", kCompetitionName));

        // Names with blanks around them, one differing only in case, one not taking part;
        // games inserted out of their order.
        team("RV Kirchberg 1  ", "1");
        // The same team appears in a game with other blanks around its name, so the two match only
        // once both are trimmed.
        team("  RSV \u00d6hringen", "1");
        team("Sport & Spiel <2>", "1");
        // The game below spells it "RV Kirchberg 2"; the comparison respects case, so this team is
        // never marked as playing.
        team("rv kirchberg 2", "1");
        // Not taking part, so it must be absent from the document's team list, although game 4
        // names it.
        team("Zuschauer", "0");
        game(3, "RV Kirchberg 1", "Sport & Spiel <2>", "", "", "N");
        // Marked " 2 ", with blanks that must not hide the running state.
        m_firstGame = game(1, "Sport & Spiel <2>  ", "RV Kirchberg 2", "4", "*", " 2 ", " r ", " Gruppe A ");
        game(2, " RV Kirchberg 1 ", "  RSV \u00d6hringen  ", " 3 ", "1", "1");
        game(4, "Sport & Spiel <2>", "Zuschauer", "", "", "1");   // a later running game overwrites "2"
        // From here on message boxes are recorded and fetched with shownBoxes, so none waits for a
        // click.
        dialogseam::enable();
    }

    void init()
    {
        setKey(kKey);
        m_online = true;
        m_pings = 0;
        dialogseam::clear();
        // The servers live for the whole run, so routes and requests of an earlier test would
        // otherwise be counted in the next.
        for (HttpServer* s : {m_http.get(), m_https.get(), m_impostor.get()}) {
            s->clearRoutes();
            s->clearRequests();
        }
    }

    // The override cursor belongs to the whole application; one left behind by a test would show
    // up in those after it.
    void cleanup() { QVERIFY(!QApplication::overrideCursor()); }

    void documentFormAndOrder()
    {
        // Single-digit month, day, hour, minute and second and only 42 ms, so that missing zero
        // padding would show: 07:05:03.042.
        const QDateTime zeit(QDate(2025, 3, 9), QTime(7, 5, 3, 42));
        const QByteArray bytes = kolive::BaueLiveXML(m_db->db(), m_competition, "1", zeit);

        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
        // Compared as bytes, because a parsed document would not show attribute order or
        // indentation.
        QVERIFY(bytes.contains("<KorvatSpiel xsi:noNamespaceSchemaLocation=\"https://schema.example/xsd/korvatspiel.xsd\" "
                               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n  <Hauptversion>1</Hauptversion>\n"));
        QVERIFY(bytes.contains("\n    <Spiel>\n      <Reihenfolge>1</Reihenfolge>\n"));
        // Escaped markup, umlauts as UTF-8.
        QVERIFY(bytes.contains("<Wettbewerbsname>  Hallenpokal &amp; &lt;Finale&gt; M\xc3\xbcnchen  </Wettbewerbsname>"));
        QVERIFY(bytes.contains("Mannschaft=\"Sport &amp; Spiel &lt;2&gt;\""));
        QVERIFY(bytes.contains("<Mannschaft2>RSV \xc3\x96hringen</Mannschaft2>"));
        // Goals not yet entered give an empty element, not a missing one.
        QVERIFY(bytes.contains("<Tore1/>"));

        QString error;
        const xml::Document doc = xml::Document::parse(bytes, {}, &error);
        QVERIFY2(!doc.isNull(), qPrintable(error));
        const xmlNodePtr root = doc.root();
        QCOMPARE(xml::name(root), QString("KorvatSpiel"));
        // The root declares the xsi prefix but is itself in no namespace.
        QVERIFY(!root->ns);
        QCOMPARE(childNames(root), (QStringList{"Hauptversion", "Nebenversion", "DatumZeit", "Wettbewerbsname", "Mannschaften", "Spiele"}));
        QCOMPARE(xml::text(xml::element(root, "Nebenversion")), QString("1"));
        QCOMPARE(xml::text(xml::element(root, "DatumZeit")), QString("2025-03-09T07:05:03.042Z"));
        QCOMPARE(xml::text(xml::element(root, "Wettbewerbsname")), kCompetitionName);

        const QList<xmlNodePtr> games = xml::elements(xml::element(root, "Spiele"), "Spiel");
        QCOMPARE(games.size(), 4);
        QStringList order;
        for (xmlNodePtr g : games)
            order << xml::text(xml::element(g, "Reihenfolge"));
        QCOMPARE(order, (QStringList{"1", "2", "3", "4"}));
        // The order of the fields inside a game is part of the format and is checked together with
        // their names.
        QCOMPARE(childNames(games[0]), (QStringList{"Reihenfolge", "Mannschaft1", "Mannschaft2", "Tore1", "Tore2",
                                                    "Nichtanwesend1", "Nichtanwesend2", "Gespielt", "Art", "Spielname"}));
        QStringList first;
        for (xmlNodePtr c : xml::elements(games[0]))
            first << xml::text(c);
        // The values are trimmed: " 2 " arrives as "2" and " Gruppe A " without its blanks. The
        // second team keeps the spelling of the game row, not that of the team table.
        QCOMPARE(first, (QStringList{"1", "Sport & Spiel <2>", "RV Kirchberg 2", "4", "*", "0", "1", "2", "r", "Gruppe A"}));
        QCOMPARE(xml::text(xml::element(games[1], "Tore1")), QString("3"));
        QCOMPARE(xml::text(xml::element(games[2], "Tore1")), QString());

        const QList<xmlNodePtr> live = xml::elements(xml::element(root, "Mannschaften"));
        // Five teams were entered; the one with aktiv "0" is left out.
        QCOMPARE(live.size(), 4);
        for (xmlNodePtr l : live) {
            QCOMPARE(xml::name(l), QString("Live"));
            // A Live element carries its data in attributes alone, so even white space inside it
            // would be an error.
            QVERIFY(!l->children);
            // properties points to the first attribute. libxml2 lays out xmlAttr and xmlNode with
            // the same leading fields, so the name can be read through the cast.
            QCOMPARE(l->properties ? xml::name(reinterpret_cast<xmlNodePtr>(l->properties)) : QString(), QString("Mannschaft"));
        }
    }

    void activeTeams_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("flags");
        // Written in the order activeFlags sorts by, in which capitals come before small letters;
        // that puts "rv kirchberg 2" last.
        const QStringList none{"RSV \u00d6hringen=0", "RV Kirchberg 1=0", "Sport & Spiel <2>=0", "rv kirchberg 2=0"};
        QTest::newRow("per game: never active") << "1" << none;
        QTest::newRow("no upload: never active") << "0" << none;
        // Trimmed names match; a difference in case does not; the later game's "1" wins over "2".
        QTest::newRow("per goal: teams of running games")
            << "2" << QStringList{"RSV \u00d6hringen=1", "RV Kirchberg 1=1", "Sport & Spiel <2>=1", "rv kirchberg 2=0"};
    }
    void activeTeams()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, flags);
        const xml::Document doc = xml::Document::parse(kolive::BaueLiveXML(m_db->db(), m_competition, mode));
        QVERIFY(!doc.isNull());
        // In mode "2", game 2 marks both its teams with "1". Game 3 is not running ("N") and does
        // not take that away from RV Kirchberg 1. Sport & Spiel gets "2" from game 1 and then "1"
        // from game 4.
        QCOMPARE(activeFlags(doc), flags);
    }

    void runningGameFlagFromItsRow()
    {
        // Only the row decides: an earlier game marked "2" alone sets "2".
        testsupport::TestDatabase other;
        // A database of its own, because another running game with the same teams would overwrite
        // the flag under test.
        const QString w = QString::number(testsupport::CompetitionBuilder(other.db()).competition("Liga", "Liga"));
        db::Query t(other.db(), "insert into mannschaften (wettbewerb_id, name, aktiv) values (:W, :N, '1')");
        for (const char* n : {"A", "B"}) {
            t.setParam("W", w);
            t.setParam("N", n);
            t.exec();
        }
        db::Query g(other.db(), "insert into spiele (wettbewerb_id, reihenfolge, mannschaft1, mannschaft2, gespielt) "
                                "values (:W, 1, 'A', 'B', '2')");
        g.setParam("W", w);
        g.exec();
        const xml::Document doc = xml::Document::parse(kolive::BaueLiveXML(other.db(), w, "2"));
        QCOMPARE(activeFlags(doc), (QStringList{"A=2", "B=2"}));
    }

    void emptyListsAndUnknownCompetition()
    {
        testsupport::TestDatabase empty;
        // The number matches no row. The document must still be complete, with empty elements in
        // place of name, teams and games.
        const QByteArray bytes = kolive::BaueLiveXML(empty.db(), "4711", "2");
        QVERIFY(bytes.contains("<Wettbewerbsname/>"));
        QVERIFY(bytes.contains("<Mannschaften/>"));
        QVERIFY(bytes.contains("<Spiele/>"));
        const xml::Document doc = xml::Document::parse(bytes);
        QCOMPARE(childNames(doc.root()), (QStringList{"Hauptversion", "Nebenversion", "DatumZeit", "Wettbewerbsname", "Mannschaften", "Spiele"}));
    }

    // While a game is running, the row gets the given "2" whatever bereitsgespielt says. Once it
    // has ended, bereitsgespielt decides between "J" and "N". Goals are handed over as 5 and 0 and
    // are stored the other way round when the sides are changed.
    void gameRowForLiveStandings_data()
    {
        QTest::addColumn<bool>("aktuell");
        QTest::addColumn<bool>("bereitsgespielt");
        QTest::addColumn<bool>("seitenTausch");
        QTest::addColumn<QString>("gespielt");
        QTest::addColumn<QString>("tore1");
        QTest::addColumn<QString>("tore2");
        QTest::newRow("running") << true << false << false << "2" << "5" << "0";
        QTest::newRow("running, sides changed") << true << true << true << "2" << "0" << "5";
        QTest::newRow("ended, played before") << false << true << false << "J" << "5" << "0";
        QTest::newRow("ended, not played before") << false << false << true << "N" << "0" << "5";
    }
    void gameRowForLiveStandings()
    {
        QFETCH(bool, aktuell);
        QFETCH(bool, bereitsgespielt);
        QFETCH(bool, seitenTausch);
        QFETCH(QString, gespielt);
        QFETCH(QString, tore1);
        QFETCH(QString, tore2);
        testsupport::TestDatabase t;
        db::Query ins(t.db(), "insert into spiele (reihenfolge, mannschaft1, mannschaft2, gespielt, spieltag2) "
                              "values (1, 'A', 'B', 'N', '2') returning spiel_id");
        ins.exec();
        const QString spiel = ins.text("spiel_id");

        // The fields in order: the game, whether it is running, the value stored while it runs,
        // whether it was played before, whether the sides are changed, and the two goal counts.
        kolive::SetzeBlitzdaten(t.db(), {spiel, aktuell, "2", bereitsgespielt, seitenTausch, "5", "0"});

        db::Query q(t.db(), "select gespielt, tore1, tore2 from spiele where spiel_id = :Spiel");
        q.setParam("Spiel", spiel);
        q.open();
        QCOMPARE(q.text("gespielt"), gespielt);
        QCOMPARE(q.text("tore1"), tore1);
        QCOMPARE(q.text("tore2"), tore2);
    }

    void postCarriesDocumentAndKey()
    {
        m_http->setRoute("/api/v2/live", {200, "danke"});
        const QByteArray body = kolive::BaueLiveXML(m_db->db(), m_competition, "2");
        auto v = publisher();

        QCOMPARE(publish(*v, m_http->url("/api/v2/live"), body, internetOK()), Ergebnis::Angenommen);

        QCOMPARE(shownBoxes(), QStringList());
        // The connection is checked once per publication.
        QCOMPARE(m_pings.load(), 1);
        const auto reqs = m_http->requests();
        QCOMPARE(reqs.size(), 1);
        QCOMPARE(reqs[0].method, QByteArray("POST"));
        QCOMPARE(reqs[0].path, QByteArray("/api/v2/live"));
        QCOMPARE(reqs[0].header("Content-Type"), QByteArray("application/xml"));
        QCOMPARE(reqs[0].header("X-API-Key"), kKeyEncoded);
        // The body arrives byte for byte as it was built, without being parsed and written again.
        QCOMPARE(reqs[0].body, body);
    }

    void keyEncoding_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("plain") << "k3Y-aB.c_9" << QByteArray("k3Y-aB.c_9");
        QTest::newRow("others") << kKey << kKeyEncoded;
        // CR and LF become %0D%0A, and colon and blank are encoded too, so the value stays on one
        // header line.
        QTest::newRow("line break cannot split the header") << "a\r\nX: b" << QByteArray("a%0D%0AX%3A%20b");
    }
    void keyEncoding()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, encoded);
        QCOMPARE(kolive::KodiereSchluessel(key), encoded);
    }

    void answers_data()
    {
        QTest::addColumn<QString>("server");   // http, https, impostor, refused
        QTest::addColumn<int>("status");       // 0: never answers
        QTest::addColumn<Ergebnis>("result");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("200") << "http" << 200 << Ergebnis::Angenommen << QStringList();
        QTest::newRow("200 over https") << "https" << 200 << Ergebnis::Angenommen << QStringList();
        // Only 200 counts as accepted; other codes of the 2xx range are reported with their number
        // like a 404.
        QTest::newRow("201") << "http" << 201 << Ergebnis::ApiFehler << QStringList{"info|API Fehler --- 201"};
        QTest::newRow("204") << "http" << 204 << Ergebnis::ApiFehler << QStringList{"info|API Fehler --- 204"};
        QTest::newRow("404") << "http" << 404 << Ergebnis::ApiFehler << QStringList{"info|API Fehler --- 404"};
        QTest::newRow("redirect not followed") << "http" << 307 << Ergebnis::ApiFehler << QStringList{"info|API Fehler --- 307"};
        // Server errors, a refused connection, silence and an untrusted certificate share one
        // outcome and one message.
        QTest::newRow("500") << "http" << 500 << Ergebnis::ServerAntwortetNicht << QStringList{kNoAnswer};
        QTest::newRow("503") << "http" << 503 << Ergebnis::ServerAntwortetNicht << QStringList{kNoAnswer};
        QTest::newRow("refused connection") << "refused" << 200 << Ergebnis::ServerAntwortetNicht << QStringList{kNoAnswer};
        QTest::newRow("never answers") << "http" << 0 << Ergebnis::ServerAntwortetNicht << QStringList{kNoAnswer};
        QTest::newRow("untrusted certificate") << "impostor" << 200 << Ergebnis::ServerAntwortetNicht << QStringList{kNoAnswer};
    }
    void answers()
    {
        QFETCH(QString, server);
        QFETCH(int, status);
        QFETCH(Ergebnis, result);
        QFETCH(QStringList, shown);
        // "refused" falls to m_http as well, but the link then leads elsewhere, so this peer must
        // see no request.
        HttpServer* peer = server == "https" ? m_https.get() : server == "impostor" ? m_impostor.get() : m_http.get();
        HttpServer::Route route{status};
        route.never = status == 0;
        if (status == 307)
            route.headers = {{"Location", m_http->url("/elsewhere").toLatin1()}};
        peer->setRoute("/live", route);
        // Would answer 200, so a redirect that was followed would come back as Angenommen and fail
        // the test.
        m_http->setRoute("/elsewhere", {200});
        const QString link = server == "refused" ? QStringLiteral("http://127.0.0.1:%1/live").arg(HttpServer::unusedPort())
                                                 : peer->url("/live");
        auto v = publisher();

        QCOMPARE(publish(*v, link, "<KorvatSpiel/>", internetOK()), result);

        QCOMPARE(shownBoxes(), shown);
        QVERIFY(!QApplication::overrideCursor());
        // A followed redirect would make this two, as both routes belong to m_http. The impostor
        // sees none, because the connection ends before a request is sent.
        QCOMPARE(peer->requests().size(), server == "http" || server == "https" ? 1 : 0);   // nothing followed
    }

    void offlineAndEmptyLink_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("link");
        QTest::addColumn<Ergebnis>("result");
        QTest::addColumn<QStringList>("shown");
        // The link "live" only marks that there is one; the test puts the server's real address in
        // its place.
        QTest::newRow("offline") << false << "live" << Ergebnis::KeineVerbindung << QStringList{kNoNet};
        QTest::newRow("offline, empty link: the check comes first") << false << "" << Ergebnis::KeineVerbindung << QStringList{kNoNet};
        QTest::newRow("online, empty link: silent") << true << "" << Ergebnis::KeinLink << QStringList();
    }
    void offlineAndEmptyLink()
    {
        QFETCH(bool, online);
        QFETCH(QString, link);
        QFETCH(Ergebnis, result);
        QFETCH(QStringList, shown);
        m_online = online;
        m_http->setRoute("/live", {200});
        auto v = publisher();

        QCOMPARE(publish(*v, link.isEmpty() ? link : m_http->url("/live"), "<KorvatSpiel/>", internetOK()), result);

        QCOMPARE(shownBoxes(), shown);
        // Even with an empty link the connection is checked first, so the count is one in each
        // row.
        QCOMPARE(m_pings.load(), 1);
        QVERIFY(m_http->requests().isEmpty());
    }

    void publicationBuildsAndPosts()
    {
        m_https->setRoute("/live", {200});
        auto v = publisher();
        QSignalSpy answered(v.get(), &Veroeffentlicher::Beantwortet);
        // Builds the document and hands it over in one call; the answer arrives later through the
        // event loop.
        kolive::XMLLiveStandard(*v, m_db->db(), m_competition, "2", m_https->url("/live"), internetOK());
        QTRY_VERIFY(!v->Beschaeftigt());
        QCOMPARE(answered.size(), 1);
        QCOMPARE(answered[0][0].value<Ergebnis>(), Ergebnis::Angenommen);
        const auto reqs = m_https->requests();
        QCOMPARE(reqs.size(), 1);
        const xml::Document doc = xml::Document::parse(reqs[0].body);
        QVERIFY(!doc.isNull());
        QCOMPARE(xml::text(xml::element(doc.root(), "Wettbewerbsname")), kCompetitionName);
        QCOMPARE(activeFlags(doc).size(), 4);
    }

    // While the service keeps failing its message is shown once, whatever the failure; an
    // accepted publication ends that, and the next failure is shown again.
    void failureShownOnceUntilAccepted()
    {
        // One entry per publication: a status code, "0" for a server that never answers, or
        // "offline".
        const QStringList steps{"503", "0", "offline", "404", "200", "200", "404", "503", "offline", "200", "offline"};
        // Step 0 shows its message, and steps 1 to 3 stay silent although the kind of failure
        // changes. The 200 at step 4 ends that, so the 404 at step 6 is shown again, and so is the
        // last step after the 200 before it.
        const QList<QStringList> expected{{kNoAnswer}, {}, {}, {}, {}, {}, {"info|API Fehler --- 404"}, {}, {}, {}, {kNoNet}};
        // One publisher for the whole run, since it is the one that remembers whether a failure
        // was already shown.
        auto v = publisher();
        for (int i = 0; i < steps.size(); ++i) {
            m_online = steps[i] != "offline";
            // "offline" converts to 0, which does no harm, as nothing reaches the server in that
            // step.
            HttpServer::Route route{steps[i].toInt()};
            route.never = steps[i] == "0";
            m_http->setRoute("/live", route);
            publish(*v, m_http->url("/live"), "<KorvatSpiel/>", internetOK());
            // Also empties the recorded boxes, so that each step is compared with its own messages
            // only.
            QVERIFY2(shownBoxes() == expected[i], qPrintable(QStringLiteral("step %1: %2").arg(i).arg(steps[i])));
        }
    }

    // A service that keeps failing is said once per game: the scorer who closed the notice of one
    // game learns that the next game's live results do not arrive either.
    void failureSaidOncePerGame()
    {
        spielen::Bench b(QStringLiteral("Elite Männer"), QStringLiteral("2"));
        b.live->setRoute("/live", HttpServer::Route{503});
        TFormSpielen* w = b.open(0);   // publishes at its showing, and after each goal
        // The goal keys need an active window, otherwise the key clicks could be lost.
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w, Qt::Key_F5);
        QTest::keyClick(w, Qt::Key_F9);
        // One publication from opening the window and one for each of the two goals.
        QCOMPARE(b.posts(), 3);
        QCOMPARE(spielen::meldungen().filter("Live"), QStringList{kNoAnswer});
        // Queued before the click, so that the answer is ready for a question asked while the
        // window closes.
        dialogseam::queueAnswer(true);
        w->BitBtnAbbrechen->click();   // publishes as well (upload mode 2)
        QVERIFY(!w->isVisible());
        QCOMPARE(b.posts(), 4);
        // The publication on closing fails too, but still belongs to the same game, so nothing new
        // is said.
        QCOMPARE(spielen::meldungen().filter("Live"), QStringList());

        w = b.open(1);
        QCOMPARE(b.posts(), 5);
        QCOMPARE(spielen::meldungen().filter("Live"), QStringList{kNoAnswer});
    }

    // One request at a time; what is handed over meanwhile waits, and the newest replaces it:
    // the service gets the first and the last state, in that order, and nothing older after.
    void newestReplacesWhatWaits()
    {
        HttpServer::Route slow{200};
        // Long enough for three further hand-overs to arrive while the first request is still
        // open.
        slow.delayMs = 700;
        m_http->setRoute("/live", slow);
        auto v = publisher();
        QSignalSpy answered(v.get(), &Veroeffentlicher::Beantwortet);

        v->SchreibeAPI(m_http->url("/live"), "<Stand>1</Stand>", internetOK());
        QCOMPARE(pointer(), shape(Qt::BusyCursor));
        // Waits until the server has the first state; before that it would not be certain that the
        // later ones meet an open request.
        QTRY_COMPARE(m_http->requests().size(), 1);   // under way
        // 2 and 3 are each replaced before their turn, and 4 is left waiting.
        for (const char* stand : {"<Stand>2</Stand>", "<Stand>3</Stand>", "<Stand>4</Stand>"})
            v->SchreibeAPI(m_http->url("/live"), stand, internetOK());
        QVERIFY(v->Beschaeftigt());
        QTRY_VERIFY_WITH_TIMEOUT(!v->Beschaeftigt(), 10000);

        QCOMPARE(pointer(), QByteArray("normal"));
        // Four were handed over but two outcomes arrive: a replaced publication is dropped without
        // a signal.
        QCOMPARE(answered.size(), 2);
        QStringList bodies;
        for (const auto& r : m_http->requests())
            bodies << QString::fromLatin1(r.body);
        QCOMPARE(bodies, (QStringList{"<Stand>1</Stand>", "<Stand>4</Stand>"}));
        QCOMPARE(shownBoxes(), QStringList());
    }

    // As the program ends, what is open gets a short time to go out; a request that does not
    // finish in that time is ended, and nothing is shown or sent afterwards.
    void endGivesOpenPublicationShortTime()
    {
        HttpServer::Route slow{200};
        slow.delayMs = 300;
        m_http->setRoute("/live", slow);
        auto v = publisher();
        v->SchreibeAPI(m_http->url("/live"), "<Stand>1</Stand>", internetOK());
        QTRY_COMPARE(m_http->requests().size(), 1);
        v->SchreibeAPI(m_http->url("/live"), "<Stand>2</Stand>", internetOK());   // waits

        // Returns once the open work is done, so the count below needs no further waiting. The
        // open request and the waiting one take about 300 ms each, well within the 5000 allowed.
        v->Beenden(5000);

        QCOMPARE(m_http->requests().size(), 2);
        QCOMPARE(m_http->requests().last().body, QByteArray("<Stand>2</Stand>"));
        QCOMPARE(pointer(), QByteArray("normal"));
        // After Beenden a hand-over is ignored: no request, no message and no busy cursor.
        v->SchreibeAPI(m_http->url("/live"), "<Stand>3</Stand>", internetOK());
        // Longer than the route's delay, so that a request or message arriving late would still be
        // noticed.
        QTest::qWait(500);
        QCOMPARE(m_http->requests().size(), 2);
        QCOMPARE(shownBoxes(), QStringList());
        QCOMPARE(pointer(), QByteArray("normal"));
    }

    void endEndsARequestThatHangs()
    {
        HttpServer::Route silent;
        silent.never = true;
        m_http->setRoute("/live", silent);
        auto v = std::make_unique<Veroeffentlicher>();   // the program's waits: 3 s and 30 s
        v->SchreibeAPI(m_http->url("/live"), "<Stand>1</Stand>", internetOK());
        QTRY_COMPARE(m_http->requests().size(), 1);
        v->SchreibeAPI(m_http->url("/live"), "<Stand>2</Stand>", internetOK());
        QElapsedTimer timer;
        timer.start();

        v.reset();   // as the data module goes at the program's end

        QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));   // not the 33 s of the request
        // The second publication was still waiting and must not go out after the hanging request
        // has been ended.
        QCOMPARE(m_http->requests().size(), 1);
        // Lets pending events run, so that anything still aimed at the destroyed publisher would
        // show itself here.
        QTest::qWait(100);
        QCOMPARE(shownBoxes(), QStringList());
        QCOMPARE(pointer(), QByteArray("normal"));
    }

    // The match window publishes on every goal and never waits for the service: a goal during
    // an open publication is counted and reaches the display row at once, memory stays small
    // whatever the service sends, and a failing service shows its message once, not per goal.
    void matchWindowNeverWaits_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("received");   // the service sees the publications
        QTest::newRow("never answers") << "never" << QStringList{kNoAnswer} << true;
        // Two seconds lie within the 2.5 s set below, so this one is slow but accepted.
        QTest::newRow("answers after 2 s") << "late" << QStringList() << true;
        // The body has 51 characters, far more than fit into the wait at one a second. Bytes that
        // keep coming must not prolong the time allowed.
        QTest::newRow("trickles one byte a second") << "trickle" << QStringList{kNoAnswer} << true;
        QTest::newRow("sends 200 MB") << "huge" << QStringList() << true;
        // The status alone decides; the content of the answer is not looked at.
        QTest::newRow("an HTML page with 200") << "html" << QStringList() << true;
        QTest::newRow("refuses the connection") << "refused" << QStringList{kNoAnswer} << false;
    }
    void matchWindowNeverWaits()
    {
        QFETCH(QString, service);
        QFETCH(QStringList, shown);
        QFETCH(bool, received);
        spielen::Bench b(QStringLiteral("Elite Männer"), QStringLiteral("2"));
        HttpServer::Route route{200, "<html><body>Willkommen im Hallen-WLAN</body></html>"};
        route.never = service == "never";
        route.delayMs = service == "late" ? 2000 : 0;
        route.trickleMs = service == "trickle" ? 1000 : 0;
        route.fillerBytes = service == "huge" ? 200LL * 1024 * 1024 : 0;
        b.live->setRoute("/live", route);
        // The window takes its link from this table, so the change has to be made before it opens.
        if (service == "refused")
            b.sql(QStringLiteral("update korvatspiel set apilink = 'http://127.0.0.1:%1/live'").arg(HttpServer::unusedPort()));
        // Set before the window opens, because opening it already publishes.
        b.dm->Liveversand.Zeiten = {500, 2500};
        // Created before the window, so that the growth covers everything the publications need.
        const testsupport::PeakMemory memory;

        TFormSpielen* w = b.open();   // publishes at its showing
        QVERIFY(QTest::qWaitForWindowActive(w));
        for (int goal = 1; goal <= 3; ++goal) {
            QTest::keyClick(w, Qt::Key_F5);
            QCOMPARE(w->TLinks, goal);
            // Read back right after the key, with no waiting in between: the row must not depend
            // on the service.
            QCOMPARE(b.row().value("torelinks"), QString::number(goal));
            // Left out for the other services, whose requests may already be finished by now.
            if (service == "never" || service == "late" || service == "trickle")
                QVERIFY(b.dm->Liveversand.Beschaeftigt());   // the goal did not wait for it
        }
        QTRY_VERIFY_WITH_TIMEOUT(!b.dm->Liveversand.Beschaeftigt(), 30000);

        // Up to four publications failed, yet the message may appear just once.
        QCOMPARE(spielen::meldungen().filter("Live"), shown);
        QCOMPARE(pointer(), QByteArray("normal"));
        // Half of what the "huge" service sends, so an answer held in memory as a whole would
        // break the limit.
        QVERIFY2(memory.growthBytes() < 100 * 1024 * 1024, qPrintable(QString::number(memory.growthBytes())));
        const auto requests = b.live->requests();
        QCOMPARE(!requests.isEmpty(), received);
        // In the order of the goals, the newest last.
        QString before = QStringLiteral("0");
        // States in between may be missing, as newer ones replaced them while they waited. So the
        // goals may jump but never go back, and the last request must carry all three.
        for (const auto& r : requests) {
            const QString goals = goalsOf(r.body, QStringLiteral("1"));
            QVERIFY2(goals.toInt() >= before.toInt(), qPrintable(goals + " after " + before));
            before = goals;
        }
        if (received)
            QCOMPARE(before, QStringLiteral("3"));
    }
};

QTEST_MAIN(TestLive)
#include "test_live.moc"

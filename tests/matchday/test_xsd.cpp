/*
 * Runs the schema download and the XML validation of koxsd against local web servers and compares
 * the returned result, the message boxes and the schema file left in the program folder. A test
 * sets routes on a server, points the process-wide Installation at it through useServer(), lays
 * out an older schema copy or an XML file where it needs one, and then calls check() or
 * HoleXSDDatei(). The servers and the temporary directory are shared by all tests. init() puts
 * routes, recorded requests, boxes, the ping count and the schema copy back to nothing before each
 * test and each data row, so rows don't depend on their order.
 */
#include "common/dialogseam.h"
#include "common/installation.h"
#include "matchday/koxsd.h"
#include "tests/support/httpserver.h"
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using testsupport::HttpServer;
using testsupport::TestCertificates;

namespace {

// Used both as the file name in the program folder and as the last part of the served address, so
// routes and local paths have to be built from this one constant.
const QString kXsd = QStringLiteral("korvatwettbewerb.xsd");

// Two versions of the schema: the lenient one takes any text as the score, the strict one only
// a whole number, so one file tells which schema it was checked against.
QByteArray schema(const char* toreType)
{
    // The raw string is cut inside the type attribute, so toreType lands between its quotes:
    // "xs:integer" gives type="xs:integer".
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="Wettbewerb">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="Name" type="xs:string"/>
        <xs:element name="Tore" type=")") + toreType + R"("/>
      </xs:sequence>
    </xs:complexType>
  </xs:element>
</xs:schema>
)";
}
// The score "3" passes both schemas, while "drei" passes this one and fails kStrict. A row with
// "drei" therefore shows by its result alone which schema decided.
const QByteArray kLenient = schema("xs:string");
const QByteArray kStrict = schema("xs:integer");
// Well-formed XML on purpose: a check that only parses the download would let it through, so it
// has to be rejected for not being a schema.
const QByteArray kNotASchema = "<html><body>Wartungsarbeiten</body></html>";

// The score goes in unescaped, so it must not hold markup characters. The two escaped bytes are
// the UTF-8 form of ü, in line with the declared encoding.
QByteArray competition(const char* tore)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Wettbewerb><Name>Hallenpokal M\xc3\xbcnchen</Name><Tore>") +
           tore + "</Tore></Wettbewerb>\n";
}

// The expected boxes are written as caption, a bar and text, the form shownBoxes() builds. A
// change to the separator has to be made in both places.
const QString kDownload = QStringLiteral("Download Meldung|Keine InternetVerbindung vorhanden oder fehlerhafte XSD-Datei!!!");
const QString kInvalid = QStringLiteral("XML Validierung - Meldung|keine Korrekte XML-Datei laut aktueller Definition: korvatwettbewerb.xsd !!!");
const QString kMissing = QStringLiteral("XML Validierung - Meldung|XSD-Datei ist NICHT vorhanden !!!");

// Keeps the order of the boxes, so a row that expects two also fixes which one comes first:
// kDownload before kMissing.
QStringList shownBoxes()
{
    QStringList out;
    for (const auto& s : dialogseam::takeShown())
        out << s.caption + '|' + s.text;
    return out;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// A failed check in here returns from this helper only; the calling test is marked as failed but
// runs on. The file is closed on return, so the code under test sees all the bytes.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

}

class TestXsd : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared before the servers and after m_dir: members are destroyed in reverse order, so the
    // servers go first and the directory with the certificate files last.
    TestCertificates m_trusted, m_stranger;
    std::unique_ptr<HttpServer> m_server;      // the federation's web server
    std::unique_ptr<HttpServer> m_impostor;    // same content, certificate from an unknown authority
    QString m_folder;                          // program folder
    // Counts the calls of the online callback that check() hands over.
    int m_pings = 0;

    // The CA bundle is that of m_trusted whichever server is passed. This is what makes m_impostor
    // fail: its address is used, but its certificate comes from the other authority.
    void useServer(const HttpServer& server)
    {
        Installation inst;
        inst.programFolder = m_folder;
        inst.schemaBaseUrl = server.url(QStringLiteral("/xsd/"));
        inst.caBundle = m_trusted.caFile;
        Installation::setCurrent(inst);
    }
    // The callback stands in for the real connection test: it answers with the given value and
    // counts the call, so the tests need no network beyond this machine.
    bool check(const QString& xml, bool online)
    {
        return koxsd::XMLCheck(xml, kXsd, [&] { ++m_pings; return online; });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_trusted = TestCertificates::make(m_dir.filePath("ca"));
        m_stranger = TestCertificates::make(m_dir.filePath("stranger"));
        m_server = std::make_unique<HttpServer>(m_trusted);
        m_impostor = std::make_unique<HttpServer>(m_stranger);
        // The trailing slash matters, because the paths below are made by plain concatenation:
        // m_folder + kXsd.
        m_folder = m_dir.filePath("program/");
        QVERIFY(QDir().mkpath(m_folder));
        dialogseam::enable();
    }

    void init()
    {
        // The result is ignored, since after a test that left no schema there is nothing to
        // remove.
        QFile::remove(m_folder + kXsd);
        m_pings = 0;
        dialogseam::clear();
        for (HttpServer* s : {m_server.get(), m_impostor.get()}) {
            s->clearRoutes();
            s->clearRequests();
        }
    }

    void xmlCheck_data()
    {
        QTest::addColumn<QString>("server");       // trusted, impostor
        QTest::addColumn<int>("status");           // of the schema's address
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<QByteArray>("oldCopy");   // empty: none in the folder
        QTest::addColumn<bool>("online");
        QTest::addColumn<QByteArray>("xml");       // empty: the file does not exist
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QByteArray>("copyAfter"); // "<none>": no schema file

        const QByteArray valid = competition("3");
        const QByteArray wordScore = competition("drei");   // valid only for the lenient schema
        QTest::newRow("valid, schema fetched into the folder")
            << "trusted" << 200 << kStrict << QByteArray() << true << valid << true << QStringList() << kStrict;
        // With the older lenient copy "drei" would pass, so false shows that the fresh schema was
        // stored before the validation ran.
        QTest::newRow("invalid, fresh schema replaces an older copy that would accept it")
            << "trusted" << 200 << kStrict << kLenient << true << wordScore << false << QStringList{kInvalid} << kStrict;
        // The strict schema is sent as the body of the 404. Had it been used despite the status,
        // "drei" would fail, so true means the old copy decided. The download box appears even
        // though the validation succeeds.
        QTest::newRow("404 keeps the old copy")
            << "trusted" << 404 << kStrict << kLenient << true << wordScore << true << QStringList{kDownload} << kLenient;
        QTest::newRow("404 without a copy")
            << "trusted" << 404 << kStrict << QByteArray() << true << valid << false << QStringList{kDownload, kMissing}
            << QByteArray("<none>");
        QTest::newRow("untrusted certificate keeps the old copy")
            << "impostor" << 200 << kStrict << kLenient << true << wordScore << true << QStringList{kDownload} << kLenient;
        // The roles are swapped here: the server offers the lenient schema and the folder holds
        // the strict one. A fetch in spite of being offline would turn the result to true.
        QTest::newRow("offline uses the copy")
            << "trusted" << 200 << kLenient << kStrict << false << wordScore << false << QStringList{kInvalid} << kStrict;
        QTest::newRow("offline without a copy")
            << "trusted" << 200 << kLenient << QByteArray() << false << valid << false << QStringList{kMissing} << QByteArray("<none>");
        // A page that is no schema (a captive portal's, a maintenance page) keeps the good copy,
        // which then decides.
        QTest::newRow("served page is no schema")
            << "trusted" << 200 << kNotASchema << kLenient << true << wordScore << true << QStringList{kDownload} << kLenient;
        QTest::newRow("served page is no schema, no copy")
            << "trusted" << 200 << kNotASchema << QByteArray() << true << valid << false << QStringList{kDownload, kMissing}
            << QByteArray("<none>");
        QTest::newRow("empty schema")
            << "trusted" << 200 << QByteArray() << kLenient << true << wordScore << true << QStringList{kDownload} << kLenient;
        QTest::newRow("xml not well-formed")
            << "trusted" << 200 << kLenient << QByteArray() << true << QByteArray("<Wettbewerb><Name>x</Wettbewerb>")
            << false << QStringList{kInvalid} << kLenient;
        // The schema is fetched and kept even though there is no file to check, and the user gets
        // the same box as for an invalid file.
        QTest::newRow("xml missing")
            << "trusted" << 200 << kLenient << QByteArray() << true << QByteArray() << false << QStringList{kInvalid} << kLenient;
    }
    void xmlCheck()
    {
        QFETCH(QString, server);
        QFETCH(int, status);
        QFETCH(QByteArray, served);
        QFETCH(QByteArray, oldCopy);
        QFETCH(bool, online);
        QFETCH(QByteArray, xml);
        QFETCH(bool, result);
        QFETCH(QStringList, shown);
        QFETCH(QByteArray, copyAfter);

        HttpServer& peer = server == "impostor" ? *m_impostor : *m_server;
        peer.setRoute("/xsd/" + kXsd, {status, served});
        useServer(peer);
        if (!oldCopy.isEmpty())
            writeAll(m_folder + kXsd, oldCopy);
        const QString xmlFile = m_dir.filePath("ergebnis.xml");
        // init() doesn't remove this file, so one left by the previous row would otherwise be
        // found by the row that needs it missing.
        QFile::remove(xmlFile);
        if (!xml.isEmpty())
            writeAll(xmlFile, xml);

        QCOMPARE(check(xmlFile, online), result);

        QCOMPARE(shownBoxes(), shown);
        // One call is expected in the offline rows too: the callback is how the code learns that
        // it is offline.
        QCOMPARE(m_pings, 1);
        QCOMPARE(readAll(m_folder + kXsd), copyAfter);
        // Online the schema is asked for once; offline nothing leaves; an impostor gets no request.
        QCOMPARE(peer.requests().size(), online && server == "trusted" ? 1 : 0);
        if (online && server == "trusted")
            QCOMPARE(peer.requests().first().path, QByteArray("/xsd/korvatwettbewerb.xsd"));
    }

    // A schema server that is slow, hostile or gone: the validation ends within the fetch's
    // bounds, the good copy stays unless a schema came, and memory stays small.
    void hostileSchemaServer_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QByteArray>("copyAfter");
        QTest::newRow("never answers") << "never" << true << QStringList{kDownload} << kLenient;
        // The only row here in which a schema arrives: a delay of 2 s is within the fetch's
        // bounds, so the strict schema replaces the copy and "drei" fails.
        QTest::newRow("answers after 2 s") << "late" << false << QStringList{kInvalid} << kStrict;
        QTest::newRow("trickles one byte a second") << "trickle" << true << QStringList{kDownload} << kLenient;
        QTest::newRow("sends 200 MB") << "huge" << true << QStringList{kDownload} << kLenient;
        QTest::newRow("refuses the connection") << "refused" << true << QStringList{kDownload} << kLenient;
    }
    void hostileSchemaServer()
    {
        QFETCH(QString, server);
        QFETCH(bool, result);
        QFETCH(QStringList, shown);
        QFETCH(QByteArray, copyAfter);
        // Each variant starts from a good answer with the strict schema. If one of the bad
        // transfers were accepted after all, "drei" would fail and the result would flip.
        HttpServer::Route route{200, kStrict};
        route.never = server == "never";
        route.delayMs = server == "late" ? 2000 : 0;
        route.trickleMs = server == "trickle" ? 1000 : 0;
        route.fillerBytes = server == "huge" ? 200LL * 1024 * 1024 : 0;
        m_server->setRoute("/xsd/" + kXsd, route);
        useServer(*m_server);
        // Has to follow useServer(), which sets a whole new Installation. Only the address is
        // exchanged here; the folder and the CA bundle stay.
        if (server == "refused") {
            Installation inst = Installation::current();
            inst.schemaBaseUrl = QStringLiteral("https://127.0.0.1:%1/xsd/").arg(HttpServer::unusedPort());
            Installation::setCurrent(inst);
        }
        writeAll(m_folder + kXsd, kLenient);
        const QString xmlFile = m_dir.filePath("ergebnis.xml");
        writeAll(xmlFile, competition("drei"));   // valid only for the old copy
        const testsupport::PeakMemory memory;

        QCOMPARE(check(xmlFile, true), result);

        QCOMPARE(shownBoxes(), shown);
        QCOMPARE(readAll(m_folder + kXsd), copyAfter);
        QCOMPARE(QDir(m_folder).entryList(QDir::Files), QStringList{kXsd});   // no partial file left
        // The override cursor is null only when every one that was set has been restored, so this
        // also covers the ways out through a failed fetch.
        QVERIFY(!QApplication::overrideCursor());
        // The bound of 32 MiB is less than a sixth of the 200 MiB body, so holding that body in
        // memory as a whole would exceed it.
        QVERIFY2(memory.growthBytes() < 32 * 1024 * 1024, qPrintable(QString::number(memory.growthBytes())));
    }

    // The target takes the schema's name, whatever the address's last segment would be.
    void targetNamedAfterTheSchema()
    {
        // The redirect stays on the same https server and ends in another file name with a query,
        // so a name taken from the final address would differ from kXsd.
        m_server->setRoute("/xsd/" + kXsd, {302, {}, {}, {}, {{"Location", m_server->url("/archiv/v7.xsd?x=1").toLatin1()}}});
        m_server->setRoute("/archiv/v7.xsd", {200, kStrict});
        useServer(*m_server);

        // Called directly, without the online callback and without an XML file, so only the
        // download and its target are tested.
        QVERIFY(koxsd::HoleXSDDatei(kXsd));

        QCOMPARE(readAll(m_folder + kXsd), kStrict);
        // Both spellings are looked for, as a name cut from the address could come with the query
        // or without it.
        QVERIFY(!QFile::exists(m_folder + "v7.xsd"));
        QVERIFY(!QFile::exists(m_folder + "v7.xsd?x=1"));
        QVERIFY(shownBoxes().isEmpty());
    }

    void redirectToPlainHttpIsRefused()
    {
        HttpServer plain;
        // The plain server offers a usable strict schema, so a followed redirect would succeed and
        // replace the lenient copy. The empty request list at the end shows that it was not even
        // contacted.
        plain.setRoute("/xsd/" + kXsd, {200, kStrict});
        m_server->setRoute("/xsd/" + kXsd, {301, {}, {}, {}, {{"Location", plain.url("/xsd/" + kXsd).toLatin1()}}});
        useServer(*m_server);
        writeAll(m_folder + kXsd, kLenient);

        QVERIFY(!koxsd::HoleXSDDatei(kXsd));

        QCOMPARE(shownBoxes(), QStringList{kDownload});
        QCOMPARE(readAll(m_folder + kXsd), kLenient);
        QVERIFY(plain.requests().isEmpty());
    }

    // A file from outside may not read local files into itself nor reach the network.
    void externalEntitiesAndDtdsAreNotLoaded()
    {
        // Needed although both checks run offline: it sets the program folder in which the schema
        // copy is looked up.
        useServer(*m_server);
        writeAll(m_folder + kXsd, kStrict);
        const QString secret = m_dir.filePath("zahl.txt");
        writeAll(secret, "5");
        HttpServer plain;
        const QByteArray withEntity = "<?xml version=\"1.0\"?>\n<!DOCTYPE Wettbewerb [<!ENTITY zahl SYSTEM \"file://" +
                                      secret.toUtf8() + "\">]>\n<Wettbewerb><Name>x</Name><Tore>&zahl;</Tore></Wettbewerb>\n";
        // Apart from the DTD reference this document is valid, so it has to be accepted. The
        // request list of the plain server then tells whether the DTD was fetched on the way.
        const QByteArray withDtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE Wettbewerb SYSTEM \"" + plain.url("/dtd").toUtf8() +
                                   "\">\n<Wettbewerb><Name>x</Name><Tore>5</Tore></Wettbewerb>\n";
        const QString xmlFile = m_dir.filePath("fremd.xml");

        writeAll(xmlFile, withEntity);
        QVERIFY(!check(xmlFile, false));   // "5" substituted would be valid
        QCOMPARE(shownBoxes(), QStringList{kInvalid});

        writeAll(xmlFile, withDtd);
        QVERIFY(check(xmlFile, false));
        QVERIFY(plain.requests().isEmpty());
    }
};

// A test with a GUI application object, which the cursor check above relies on. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestXsd)
#include "test_xsd.moc"

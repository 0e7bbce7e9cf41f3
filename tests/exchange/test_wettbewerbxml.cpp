// The competition file both ways on real databases: the round trip of a realistic competition,
// the reading and writing rules, and the broken files that must leave the database untouched.
#include "exchange/wettbewerbxml.h"
#include "tests/exchange/austausch_fixture.h"
#include "tests/support/builder.h"
#include <QRegularExpression>
#include <QtTest>

using namespace austauschtest;
using testsupport::CompetitionBuilder;

namespace {

// Recorded messages are compared as caption, text and buttons joined by '|'. This is the caption
// part. brokenFiles appends '|' and the start of an error text to it, while the two constants
// below hold a whole success message.
const QString kImport = QStringLiteral("Wettbewerb Importieren - Meldung");
const QString kTurnierOk = kImport + QStringLiteral("|Turnier wurde erfolgreich importiert !|OK");
const QString kSpieltagOk = kImport + QStringLiteral("|Spieltag wurde erfolgreich importiert !|OK");

// Everything except the hall and club is constant, so two calls with the same arguments give
// identical venue elements. importKinds depends on that when it expects the matchday to find the
// competition's venue again.
QString ort(const QString& halle, const QString& verein = QStringLiteral("Hallenverein Kirchberg"))
{
    return QStringLiteral("<Austragungsort><Hallenname>%1</Hallenname><Strasse>Schulstraße 5</Strasse><PLZ>08107</PLZ>"
                          "<Ort>Kirchberg</Ort><TelNr>0375 1</TelNr><Verein>%2</Verein></Austragungsort>")
        .arg(halle, verein);
}
// The UCI-Id is derived from the name lengths: "Müller", "Jonas" gives 6 * 31 + 5 = 191, hence
// 100191. The same name therefore repeats the same id, which lets the tests enter one person
// several times. extra is raw XML placed before the closing tag.
QString sportler(const QString& nach, const QString& vor, const QString& extra = {})
{
    return QStringLiteral("<Sportler><Nachname>%1</Nachname><Vorname>%2</Vorname><Gebdat>2001-02-03</Gebdat>"
                          "<IstSportler>1</IstSportler><UCI-Id>100%3</UCI-Id>%4</Sportler>")
        .arg(nach, vor, QString::number(nach.size() * 31 + vor.size()), extra);
}
// inhalt is inserted as raw XML, so it has to be well-formed markup and may hold players, comments
// or foreign elements. gesetzt also gives the tests a sort key for the stored teams.
QString mannschaft(const QString& name, const QString& verein, const QString& inhalt = {}, int gesetzt = 1)
{
    return QStringLiteral("<Mannschaft><Mannschaftsname>%1</Mannschaftsname><Verein>%2</Verein><Gesetzt>%3</Gesetzt>"
                          "<Ausserkonkurrenz>0</Ausserkonkurrenz>%4</Mannschaft>")
        .arg(name, verein, QString::number(gesetzt), inhalt);
}
// The game is unplayed, with both goal elements present but empty. Passing {} for tag or spielort
// leaves that element empty, and element changes the tag name, so a game can be written under
// another name than Spiel.
QString spiel(int nr, const QString& m1, const QString& m2, const QString& tag = QStringLiteral("1"),
              const QString& spielort = QStringLiteral("1"), const QString& element = QStringLiteral("Spiel"))
{
    return QStringLiteral("<%6><Spielname>Gruppe A</Spielname><Reihenfolge>%1</Reihenfolge><Mannschaft1>%2</Mannschaft1>"
                          "<Mannschaft2>%3</Mannschaft2><Tore1/><Tore2/><Gespielt>N</Gespielt><Art/><Spieltag>%4</Spieltag>"
                          "<Spielort>%5</Spielort></%6>")
        .arg(QString::number(nr), m1, m2, tag, spielort, element);
}
// The role is free text that the import has to match against the kommissaer master data. The
// person carries no id, only the two names.
QString kommissaer(const QString& nach, const QString& vor, const QString& rolle = QStringLiteral("Schiedsrichter"))
{
    return QStringLiteral("<Kommissaer><Nachname>%1</Nachname><Vorname>%2</Vorname><Eingesetzt>%3</Eingesetzt></Kommissaer>")
        .arg(nach, vor, rolle);
}
// The venue is built by ort() with its default club, so only the hall name decides whether it
// matches the competition's venue. kommissaere is raw XML for the matchday's own referees.
QString spieltag(const QString& tag, const QString& halle, const QString& kommissaere = {})
{
    return QStringLiteral("<Spieltag><Tag>%1</Tag><Ort>1</Ort><Datum>2025-03-08</Datum>%2<Beginn>10:00</Beginn>"
                          "<Verantwortlich>Ines Scheibner</Verantwortlich>%3</Spieltag>")
        .arg(tag, ort(halle), kommissaere);
}
// daten goes inside Wettbewerbsdaten, between Art and the venue, while rest follows the closed
// block and carries teams, games, referees and matchdays. The multi-argument arg() substitutes in
// one pass, so a '%' sign in an inserted fragment is not taken for a placeholder.
QByteArray datei(const QString& art, const QString& rest, const QString& daten = {},
                 const QString& klasse = QStringLiteral("Elite Männer"))
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KorvatWettbewerb><Wettbewerbsdaten>"
                          "<Datum>2025-03-08</Datum><Beginn>09:30</Beginn><Veranstalter>LRV Sachsen</Veranstalter>"
                          "<Ausrichter>RV Kirchberg</Ausrichter><Spielklasse>%1</Spielklasse><Art>%2</Art>%3%4"
                          "</Wettbewerbsdaten>%5</KorvatWettbewerb>\n")
        .arg(klasse, art, daten, ort(QStringLiteral("Dreifelderhalle")), rest)
        .toUtf8();
}

// The elements the import does not read back, emptied so that two exports can be compared.
void leereUngelesene(xmlNodePtr root)
{
    using platform::xml::element;
    using platform::xml::elements;
    // Only the content goes; the element itself stays in the tree. An element missing from one of
    // two exports thus still shows as a difference. The null check lets optional elements be
    // absent.
    auto leere = [](xmlNodePtr n) { if (n) xmlNodeSetContent(n, nullptr); };
    leere(element(root, "DatumZeit"));
    xmlNodePtr daten = element(root, "Wettbewerbsdaten");
    // The name comes from the caller of the import and not from the file. roundTrip fills the
    // columns behind the other three with values that the second export lacks.
    for (const char* e : {"Wettbewerbsname", "DateinameLive", "Code", "Bemerkungen"})
        leere(element(daten, e));
    leere(element(element(daten, "Austragungsort"), "TelNr"));
    for (xmlNodePtr m : elements(element(root, "Mannschaften")))
        leere(element(m, "LV"));
    for (xmlNodePtr s : elements(element(root, "Spiele")))
        for (const char* e : {"Nichtanwesend1", "Nichtanwesend2"})
            leere(element(s, e));
    for (xmlNodePtr t : elements(element(root, "Spieltage")))
        leere(element(element(t, "Austragungsort"), "TelNr"));
}

// Two unreadable files would both give the placeholder and compare equal, so roundTrip validates
// both exports against the schema before it calls this.
QByteArray vergleichbar(const QString& file)
{
    platform::xml::Document d = platform::xml::Document::parseFile(file);
    if (d.isNull())
        return "<nicht lesbar>";
    leereUngelesene(d.root());
    return d.toUtf8();
}

// Parses the file anew for each value and walks the element names in path downwards from the root
// element.
QString pfadWert(const QString& file, std::initializer_list<QString> path)
{
    platform::xml::Document d = platform::xml::Document::parseFile(file);
    return wettbewerbxml::Wert(d.root(), path);
}

}

// Every test works through an Umgebung, which supplies the database, the program folder and the
// import and export calls. The tests then look at three results: the return value, the list of
// shown messages and the rows or files left behind. One temporary directory serves the whole run,
// so files written by one test are still there for the next.
class TestWettbewerbXml : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first and its program folder still exists at that
    // moment.
    std::unique_ptr<Umgebung> u;

    QString pfad(const QString& name) const { return m_dir.filePath(name); }
    // Writes the bytes exactly as given, so the caller decides the encoding. The file name is the
    // same for each call; name becomes the stored competition name.
    bool importiereText(const QByteArray& xml, const QString& name = QStringLiteral("Hallenpokal"))
    {
        schreibe(pfad("import.xml"), xml);
        return u->importiere(pfad("import.xml"), name);
    }

private slots:
    // Qt Test calls init and cleanup around each data row as well as each test function, so rows
    // do not see each other's data or settings in the Umgebung.
    void init() { u = std::make_unique<Umgebung>(m_dir.filePath("programm")); }
    void cleanup() { u.reset(); }

    void roundTrip_data()
    {
        QTest::addColumn<bool>("liga");
        QTest::newRow("tournament") << false;
        QTest::newRow("league matchday") << true;
    }
    void roundTrip()
    {
        QFETCH(bool, liga);
        CompetitionBuilder b(u->db());
        // The builder's result is the yardstick: its name, teams, games and referees give the
        // counts expected after the import.
        const testsupport::Competition c = liga ? b.league() : b.tournament();
        // Values the import does not read back, a result, blanks that stay and blanks that go.
        db::Query(u->db(), "update wettbewerb set token = 'DEMO', dateinamelive = 'live.xml', bemerkungen = 'Einlass 8:30'").exec();
        // The trailing blank in the hall name has to survive both exports, unlike the blanks put
        // around team names further down. The phone number is among the values that are lost.
        db::Query(u->db(), "update austragungsorte set telnr = '03761 4711', hallenname = hallenname || ' '").exec();
        db::Query(u->db(), "update spiele set nichtanwesend1 = '0', nichtanwesend2 = '0'").exec();
        // One game gets a result, with '*' in place of a number for the second team, to show that
        // goals travel as text.
        db::Query(u->db(), "update spiele set tore1 = '3', tore2 = '*', gespielt = 'J' where reihenfolge = 1").exec();
        db::Query(u->db(), "update mannschaften set name = ' ' || name || '  ' where gesetzt = 2").exec();
        db::Query(u->db(), "update spieltage set bemerkungen = 'Halle ab 8 Uhr offen'").exec();

        const QString a = pfad("a.xml"), b2 = pfad("b.xml");
        // The blanks around the responsible person's name are deliberate: they are expected
        // unchanged in the second export.
        QVERIFY(u->exportiere(a, QString::number(c.id), QStringLiteral(" Gerd Hartmann ")));
        QVERIFY(meldungen().isEmpty());

        // From here on the import works against a fresh database, so whatever the second export
        // contains must have come through the first file.
        u->neueDatenbank();
        QVERIFY(u->importiere(a, c.name));
        QCOMPARE(meldungen(), QStringList{liga ? kSpieltagOk : kTurnierOk});
        QCOMPARE(wert(u->db(), "select wettbewerbsname from wettbewerb"), c.name);
        QCOMPARE(wert(u->db(), "select count(*) from mannschaften"), QString::number(c.teams.size()));
        QCOMPARE(wert(u->db(), "select count(*) from spiele"), QString::number(c.games.size()));
        // Each team comes from the builder with two people, so four teams would mean eight links.
        QCOMPARE(wert(u->db(), "select count(*) from mannschaft_person"), QString::number(2 * c.teams.size()));
        QCOMPARE(wert(u->db(), "select count(*) from korvatspiel_spielleiter"), QString::number(c.referees.size()));
        // The built competition has none of the three times. They must stay unset instead of
        // turning into a zero; for spielzeit an empty text is accepted as well.
        QCOMPARE(wert(u->db(), "select count(*) from wettbewerb where verletzungszeit is null and pausenzeit is null "
                               "and coalesce(spielzeit, '') = ''"), QString("1"));
        QVERIFY(u->exportiere(b2, u->wettbewerbId(), QStringLiteral(" Gerd Hartmann ")));

        QString fehler;
        // Both files are checked against the schema first, so the final comparison is between two
        // readable, valid documents.
        QVERIFY2(platform::xml::validateFile(a, schemaDatei(), &fehler), qPrintable(fehler));
        QVERIFY2(platform::xml::validateFile(b2, schemaDatei(), &fehler), qPrintable(fehler));
        QCOMPARE(pfadWert(a, {"Wettbewerbsdaten", "Code"}), QString("DEMO"));
        // The code set above is in the first file but gone after the import. This loss is why such
        // elements are emptied before the comparison.
        QCOMPARE(pfadWert(b2, {"Wettbewerbsdaten", "Code"}), QString());
        QCOMPARE(pfadWert(b2, {"Wettbewerbsdaten", "Verantwortlicher"}), QString(" Gerd Hartmann "));
        // back() needs a non-empty string, which the appended blank guarantees if the hall name
        // was carried over.
        QCOMPARE(pfadWert(b2, {"Wettbewerbsdaten", "Austragungsort", "Hallenname"}).back(), QChar(' '));
        QVERIFY(!lies(a).contains("<Mannschaftsname> "));
        // Compares whole serialised documents, so element order and every value that was not
        // emptied must agree, not only the ones checked above.
        QCOMPARE(vergleichbar(b2), vergleichbar(a));
    }

    // Checks the text of an export byte for byte where it matters: header, time stamp, empty lists
    // and missing references. It works on strings and not on the parsed tree because the form
    // <Spiele/> and the indentation are part of what is tested.
    void writtenForm()
    {
        CompetitionBuilder b(u->db());
        const int id = b.competition("Turnier", "Kreispokal");
        // Character 1 is not allowed in XML 1.0. The export has to drop it, so "Zwickau\x01 1"
        // appears as "Zwickau 1" and the file still validates.
        const int team = b.team(id, QStringLiteral("Zwickau\x01 1"));
        db::Query(u->db(), "insert into lv (lv_id, name) values (77, 'Ohne Verband')").exec();
        // A club without association row, another club gone altogether, a referee only for the
        // games of the day, one whose role is unknown.
        db::Query(u->db(), QStringLiteral("update vereine set lv_id = 999 where vereine_id = (select vereine_id from mannschaften "
                                          "where mannschaften_id = %1)").arg(team)).exec();
        const int ohneVerein = b.team(id, QStringLiteral("Plauen 1"));
        db::Query(u->db(), QStringLiteral("delete from vereine where vereine_id = (select vereine_id from mannschaften "
                                          "where mannschaften_id = %1)").arg(ohneVerein)).exec();
        // No club has the id -5, so the venue must be written with an empty Verein element. The
        // blanks on both sides of the hall name are to be kept.
        db::Query(u->db(), "insert into austragungsorte (hallenname, vereine_id) values (' Halle West ', -5)").exec();
        // The highest id belongs to the venue inserted just before, so this points the competition
        // at it without knowing the number.
        db::Query(u->db(), QStringLiteral("update wettbewerb set ort = (select max(austragungsorte_id) from austragungsorte) "
                                          "where id = %1").arg(id)).exec();
        db::Query(u->db(), QStringLiteral("insert into person (name, vorname) values ('Nur', 'Heute')")).exec();
        // This person is linked twice, once only for the games and once to the competition with a
        // null role. Neither link may bring the name into the file, so the referee list stays
        // empty.
        db::Query(u->db(), QStringLiteral("insert into korvatspiel_spielleiter (wettbewerb_id, person_id, kommissaer_id) "
                                          "select %1, person_id, 2 from person where name = 'Nur'").arg(id)).exec();
        db::Query(u->db(), QStringLiteral("insert into wettbewerb_spielleiter (wettbewerb_id, person_id, kommissaer_id) "
                                          "select %1, person_id, null from person where name = 'Nur'").arg(id)).exec();

        // Installation is a global setting: a copy is changed and put back as a whole. This must
        // happen before the export, which builds the schema location from the base URL and the
        // schema's file name.
        Installation inst = Installation::current();
        inst.schemaBaseUrl = QStringLiteral("https://schema.example/xsd/");
        Installation::setCurrent(inst);
        const QString f = pfad("form.xml");
        QVERIFY(u->exportiere(f, QString::number(id)));
        const QString text = QString::fromUtf8(lies(f));
        QVERIFY(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KorvatWettbewerb "
                                               "xsi:noNamespaceSchemaLocation=\"https://schema.example/xsd/korvatwettbewerb.xsd\" "
                                               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">")));
        // The time stamp has exactly three digits of milliseconds and ends in Z, the mark for UTC.
        QVERIFY(QRegularExpression(QStringLiteral("<DatumZeit>\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z</DatumZeit>"))
                    .match(text).hasMatch());
        // Lists without entries are still written as empty elements instead of being left out.
        QVERIFY(text.contains(QStringLiteral("<Spiele/>")));
        QVERIFY(text.contains(QStringLiteral("<Kommissaere/>")));
        QVERIFY(text.contains(QStringLiteral("<Spieltage/>")));
        QVERIFY(text.contains(QStringLiteral("<Hallenname> Halle West </Hallenname>")));
        QVERIFY(text.contains(QStringLiteral("<Verein/>\n    </Austragungsort>")));
        // The association id was set to 999, which has no row. The club's name is still written
        // and only LV is empty; in the Plauen case below the club row itself is missing, so Verein
        // is empty too.
        QVERIFY(text.contains(QStringLiteral("<Mannschaftsname>Zwickau 1</Mannschaftsname>\n      <Verein>RV Zwickau 1</Verein>\n"
                                             "      <LV/>")));
        QVERIFY(text.contains(QStringLiteral("<Mannschaftsname>Plauen 1</Mannschaftsname>\n      <Verein/>")));
        QVERIFY(!text.contains(QStringLiteral("Nur")));
        QString fehler;
        QVERIFY2(platform::xml::validateFile(f, schemaDatei(), &fehler), qPrintable(fehler));

        // No such competition: no file, no message.
        QVERIFY(!u->exportiere(pfad("keiner.xml"), QString::number(id + 1000)));
        QVERIFY(!QFile::exists(pfad("keiner.xml")));
        QVERIFY(!u->exportiere(pfad("keiner.xml"), QString()));
        QVERIFY(meldungen().isEmpty());
    }

    // Both rows export the same league and differ only in the schema placed in the program folder.
    void exportWithValidation_data()
    {
        QTest::addColumn<QByteArray>("schema");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("fileStays");
        QTest::newRow("valid") << lies(schemaDatei())
                               << QStringList{"Wettbewerb Exportieren   -   Meldung|Spieltag wurde erfolgreich exportiert!|OK"} << true;
        QByteArray strict = lies(schemaDatei());
        // A fixed value of 2 makes the exported Hauptversion invalid while the rest of the schema
        // stays as it is. The text searched for must match the schema exactly; without a match the
        // schema would be unchanged and this row would fail.
        strict.replace("<xs:element name=\"Hauptversion\" type=\"xs:string\"/>",
                       "<xs:element name=\"Hauptversion\" type=\"xs:string\" fixed=\"2\"/>");
        QTest::newRow("not valid: the file is deleted")
            << strict
            << QStringList{"XML Validierung - Meldung|keine Korrekte XML-Datei laut aktueller Definition: korvatwettbewerb.xsd !!!"}
            << false;
    }
    void exportWithValidation()
    {
        QFETCH(QByteArray, schema);
        QFETCH(QStringList, shown);
        QFETCH(bool, fileStays);
        u->setOnline(false);   // the copy in the program folder is used
        schreibe(u->folder() + "korvatwettbewerb.xsd", schema);
        CompetitionBuilder b(u->db());
        const testsupport::Competition c = b.league();
        const QString f = pfad("geprueft.xml");
        // A file already exists at the target. In the valid row it is overwritten, and in the
        // other row nothing may remain, not even the old content.
        schreibe(f, "alt");
        // The result is true in both rows: a failed validation is reported by the message and the
        // deleted file, not by the return value.
        QVERIFY(u->exportiere(f, QString::number(c.id), {}, true));
        QCOMPARE(meldungen(), shown);
        QCOMPARE(QFile::exists(f), fileStays);
    }

    // Each row imports the same two competition referees and one matchday referee. Only the kind
    // changes, and with it the message and the middle number of links: two for Turnier, one for
    // Liga and none for the other two.
    void importKinds_data()
    {
        QTest::addColumn<QString>("art");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("links");   // wettbewerb_spielleiter korvatspiel_spielleiter spielleiter_spieltage
        QTest::newRow("Turnier") << "Turnier" << kTurnierOk << "2 2 1";
        QTest::newRow("Liga") << "Liga" << kSpieltagOk << "2 1 1";
        QTest::newRow("other kind") << "Pokal" << kSpieltagOk << "2 0 1";
        QTest::newRow("empty kind") << "" << kSpieltagOk << "2 0 1";
    }
    void importKinds()
    {
        QFETCH(QString, art);
        QFETCH(QString, message);
        QFETCH(QString, links);
        const QString rest = QStringLiteral("<Kommissaere>%1%2</Kommissaere><Spieltage>%3</Spieltage>")
                                 .arg(kommissaer("Hartmann", "Gerd", "Hauptschiedsrichter"), kommissaer("Nötzold", "Klaus"),
                                      spieltag("1", "Dreifelderhalle", kommissaer("Roßberg", "Dieter")));
        QVERIFY(importiereText(datei(art, rest)));
        QCOMPARE(meldungen(), QStringList{message});
        // rdb$database is Firebird's system table with a single row, so the three counts come back
        // as one string such as "2 2 1".
        QCOMPARE(wert(u->db(), "select (select count(*) from wettbewerb_spielleiter) || ' ' || (select count(*) from "
                               "korvatspiel_spielleiter) || ' ' || (select count(*) from spielleiter_spieltage) from rdb$database"),
                 links);
        // The matchday's venue is the competition's: found again, not created twice.
        QCOMPARE(wert(u->db(), "select count(*) from austragungsorte"), QString("1"));
        QCOMPARE(wert(u->db(), "select count(*) from person where istkampfrichter = '1' and istsportler = '0'"), QString("3"));
        // The inner join drops links without a role, so both names appear only if both roles were
        // found in the master data.
        QCOMPARE(wert(u->db(), "select list(k.typ, ',') from wettbewerb_spielleiter w join kommissaer k "
                               "on k.kommissaer_id = w.kommissaer_id"), QString("Hauptschiedsrichter,Schiedsrichter"));
    }

    // One file mixes exact matches, near matches and repetitions, so that each rule for
    // recognising a club, person, team or game shows up in the row counts and links checked below.
    void importIdentities()
    {
        // Existing rows the file must find only by exact keys.
        db::Query(u->db(), "insert into vereine (vereinsname, anzeigename, lv_id) values ('RV Kirchberg', 'RV Kirchberg', 1)").exec();
        // 'Altort' marks this row: if the import updated or replaced the person, the value would
        // be gone.
        db::Query(u->db(), "insert into person (name, vorname, ort) values ('Müller', 'Jonas', 'Altort')").exec();
        // The first team lists the same player twice and holds a trainer and a comment between
        // them. The second spells the club in lower case, and the third adds a trailing blank to
        // it.
        const QString mannschaften =
            mannschaft("Kirchberg 1", "RV Kirchberg", sportler("Müller", "Jonas") + sportler("Weiß", "Till")
                       + "<Trainer><Nachname>Nicht</Nachname></Trainer><!-- kein Sportler -->" + sportler("Weiß", "Till"), 1)
            + "<!-- Kommentar --><?pi keine Mannschaft?>"
            + mannschaft("Kirchberg 2", "rv kirchberg", sportler("Weiß", "Till"), 2)
            + mannschaft("Kirchberg 3", "RV Kirchberg ", {}, 3);
        // The second game has another element name, an unknown opponent and empty day and place.
        // The third lacks a second team, repeats its order number and has only blanks as goals.
        const QString spiele = spiel(1, "Kirchberg 1", "Kirchberg 2")
                               + spiel(2, "Kirchberg 2", "Unbekannt", {}, {}, QStringLiteral("Begegnung"))
                               + "<Spiel><Reihenfolge>3</Reihenfolge><Reihenfolge>9</Reihenfolge><Mannschaft1>Kirchberg 3</Mannschaft1>"
                                 "<Tore1>   </Tore1></Spiel>";
        const QString rest = QStringLiteral("<Mannschaften>%1</Mannschaften><Spiele>%2</Spiele><Kommissaere>%3</Kommissaere>")
                                 .arg(mannschaften, spiele, kommissaer("Weiß", "Till"));
        // Verletzungszeit occurs twice, as 2 and later as 9, to show which one is used.
        QVERIFY(importiereText(datei("Turnier", rest, "<Verletzungszeit>2</Verletzungszeit><Pausenzeit>3</Pausenzeit>"
                                                      "<Spielzeit>7</Spielzeit><Verletzungszeit>9</Verletzungszeit>")));
        QCOMPARE(meldungen(), QStringList{kTurnierOk});

        // The stored person is reused unchanged; one person for the same names; comments, PIs and
        // other children of a team are no rows.
        QCOMPARE(wert(u->db(), "select count(*) || ' ' || min(ort) from person where name = 'Müller'"), QString("1 Altort"));
        QCOMPARE(wert(u->db(), "select count(*) from person where name = 'Weiß'"), QString("1"));
        // Only Müller and Weiß are stored: the trainer "Nicht" leaves no row, and the referee Weiß
        // shares the player's row.
        QCOMPARE(wert(u->db(), "select count(*) from person"), QString("2"));
        QCOMPARE(wert(u->db(), "select count(*) from mannschaften"), QString("3"));
        // The inner select sorts by gesetzt so that the list comes out in team order. Kirchberg 1
        // has three links although two of them lead to the same person, so a repeated player is
        // linked again.
        QCOMPARE(wert(u->db(), "select list(m.name || ':' || (select count(*) from mannschaft_person mp "
                               "where mp.mannschaft_id = m.mannschaften_id), ',') from (select * from mannschaften order by gesetzt) m"),
                 QString("Kirchberg 1:3,Kirchberg 2:1,Kirchberg 3:0"));
        // Clubs: found only by the exact name, other case and a trailing blank are other clubs.
        QCOMPARE(wert(u->db(), "select count(*) from vereine where vereinsname starting with 'RV Kirchberg' "
                               "or vereinsname = 'rv kirchberg'"), QString("3"));
        // SQL ignores trailing blanks when comparing, so '=' alone would also accept "RV Kirchberg
        // ". The length settles it: 12 bytes for the exact name against 13 with the blank.
        QCOMPARE(wert(u->db(), "select count(*) from mannschaften m join vereine v on v.vereine_id = m.vereine_id "
                               "where v.vereinsname = 'RV Kirchberg' and m.name = 'Kirchberg 1' and octet_length(v.vereinsname) = 12"),
                 QString("1"));
        // Games: by position, whatever the element's name; unknown team -1; first child counts; empty
        // day and place become "1"; whitespace-only text is empty.
        db::Query s(u->db(), "select s.*, m.name as erste from spiele s left join mannschaften m on m.mannschaften_id = s.mannschaft1_id "
                             "order by reihenfolge");
        s.open();
        QCOMPARE(s.recordCount(), 3);
        QCOMPARE(s.text("erste") + '|' + s.text("anzeige2") + '|' + s.text("spieltag"), QString("Kirchberg 1|Kirchberg 2|1"));
        s.next();
        // The last two digits are spieltag and spieltag2, both filled with "1" from an empty
        // element.
        QCOMPARE(s.text("mannschaft2_id") + '|' + s.text("spieltag") + s.text("spieltag2"), QString("-1|11"));
        s.next();
        // The order number is 3 and not 9. The goals are an empty string and not null, which is
        // why the check writes the two differently.
        QCOMPARE(s.text("reihenfolge") + '|' + s.text("erste") + '|' + s.text("mannschaft2_id") + '|' + s.text("mannschaft2") + '|'
                     + (s.isNull("tore1") ? "null" : "'" + s.text("tore1") + "'"),
                 QString("3|Kirchberg 3|-1||''"));
        // The referee is the player; the three times are read, the first of two counts.
        QCOMPARE(wert(u->db(), "select count(*) from wettbewerb_spielleiter w join person p on p.person_id = w.person_id "
                               "where p.name = 'Weiß' and p.istsportler = '1'"), QString("1"));
        // The final "01" is aktuell = 0 followed by live = 1, joined without a blank.
        QCOMPARE(wert(u->db(), "select verletzungszeit || ' ' || pausenzeit || ' ' || spielzeit || ' ' || aktuell || live "
                               "from wettbewerb"), QString("2 3 7 01"));
    }

    // The file has only the Wettbewerbsdaten block. Leaving out teams, games, referees and
    // matchdays altogether is accepted, and the import still creates the competition, its venue
    // and the venue's club.
    void importMinimal()
    {
        QVERIFY(importiereText(datei("Liga", {})));
        QCOMPARE(meldungen(), QStringList{kSpieltagOk});
        const QMap<QString, int> n = zeilen(u->db());
        QCOMPARE(n.value("WETTBEWERB"), 1);
        QCOMPARE(n.value("AUSTRAGUNGSORTE"), 1);
        // Counts cannot be negative, so a sum of 0 means that each of the four tables is empty.
        // The keys are in upper case because Firebird stores unquoted table names that way.
        QCOMPARE(n.value("MANNSCHAFTEN") + n.value("SPIELE") + n.value("SPIELTAGE") + n.value("PERSON"), 0);
        // The inner joins give no row if the discipline, venue or club reference leads nowhere. A
        // club created by the import gets association 1.
        QCOMPARE(wert(u->db(), "select w.wettbewerbsname || '|' || d.text || '|' || a.hallenname || '|' || v.vereinsname || '|' || "
                               "v.lv_id from wettbewerb w join disziplin d on d.diszi_id = w.diszi_id join austragungsorte a "
                               "on a.austragungsorte_id = w.ort join vereine v on v.vereine_id = a.vereine_id"),
                 QString("Hallenpokal|Elite Männer|Dreifelderhalle|Hallenverein Kirchberg|1"));
        // The time of import is set by the import itself. It may be up to a minute old but not in
        // the future.
        QCOMPARE(wert(u->db(), "select count(*) from wettbewerb where datediff(second from downloadzeitpunkt to localtimestamp) "
                               "between 0 and 60"), QString("1"));
    }

    void importEncodings()
    {
        // The file's own declaration decides; the seven competition values are repaired only where
        // the repair gives sound text.
        QByteArray latin1 = datei("Turnier", "<Mannschaften>" + mannschaft("München 1", "RV München") + "</Mannschaften>");
        latin1.replace("encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\"");
        latin1.replace("<Veranstalter>LRV Sachsen</Veranstalter>", "<Veranstalter>MÃ¼nchener Verband</Veranstalter>");
        latin1.replace("<Ausrichter>RV Kirchberg</Ausrichter>", "<Ausrichter>Grün-Weiß</Ausrichter>");
        // Has to come last: the replacements above insert UTF-8 from the source, and this step
        // turns the complete text into the Latin-1 bytes that the new declaration promises.
        latin1 = QString::fromUtf8(latin1).toLatin1();
        QVERIFY(importiereText(latin1));
        // "Ã¼" is stored as bytes C3 BC, which form a valid UTF-8 "ü" and are repaired. The "ü" in
        // "Grün" is the single byte FC, which is not valid UTF-8, so that value stays as read.
        QCOMPARE(wert(u->db(), "select veranstalter || '|' || ausrichter from wettbewerb"), QString("Münchener Verband|Grün-Weiß"));
        QCOMPARE(wert(u->db(), "select name from mannschaften"), QString("München 1"));
    }

    // The function turns the text back into its Windows-1252 bytes and reads those as UTF-8. The
    // rows show when the result replaces the input and when the input is kept.
    void zweiteDekodierung_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("ascii") << "09:30" << "09:30";
        QTest::newRow("utf-8 read as 1252") << "MÃ¼nchen" << "München";
        // The three characters are bytes E2 82 AC in 1252, which is the UTF-8 form of the euro
        // sign. Characters outside Latin-1 therefore have to be mapped back too.
        QTest::newRow("euro sign via 1252 punctuation") << "5 â‚¬" << "5 €";
        // Byte 81 has no character in 1252, so U+0081 must pass through as that byte for C3 81 to
        // become "Á". The final d is written as \x64 because a plain d would be read as another
        // digit of the hex escape before it.
        QTest::newRow("undefined 1252 byte") << QString::fromUtf8("\xc3\x83\xc2\x81rp\xc3\x83\xc2\xa1\x64") << QString::fromUtf8("\xc3\x81rp\xc3\xa1\x64");
        QTest::newRow("sound umlauts stay") << "Grün-Weiß" << "Grün-Weiß";
        // "Ł" has no byte in 1252, so the way back is impossible and the text is returned
        // unchanged.
        QTest::newRow("outside 1252 stays") << "Łódź" << "Łódź";
        QTest::newRow("empty") << "" << "";
        // Sound text whose 1252 bytes happen to be valid UTF-8 of a script no such value holds.
        QTest::newRow("sound text, bytes valid UTF-8: kept") << "RV Weiß·Blau" << "RV Weiß·Blau";
        // "Ã" and "Ÿ" are bytes C3 and 9F, together the UTF-8 form of "ß". In the row above, "ß·"
        // gives DF B7, which is valid UTF-8 as well but stands for a letter-like sign of the NKo
        // script.
        QTest::newRow("sz read as 1252: repaired") << "WeiÃŸ" << "Weiß";
        QTest::newRow("dash and quotes read as 1252: repaired") << "â€žLâ€œ â€“ Ãœ" << "„L“ – Ü";
        // The bytes form valid UTF-8 here too, starting with D0 A1 for a Cyrillic letter. Being
        // decodable is therefore not enough: the result must also be in a script expected for
        // these values.
        QTest::newRow("repair to Cyrillic: kept as read") << "Ð¡Ð¿Ð¾Ñ€Ñ‚" << "Ð¡Ð¿Ð¾Ñ€Ñ‚";
    }
    void zweiteDekodierung()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(wettbewerbxml::ZweiteDekodierung(in), out);
    }

    // The stored competition values before (in the file) and after the import.
    void zweiteDekodierungGespeichert_data()
    {
        QTest::addColumn<QString>("datei");
        QTest::addColumn<QString>("gespeichert");
        QTest::newRow("Weiß·Blau kept") << "RV Weiß·Blau" << "RV Weiß·Blau";
        QTest::newRow("WeiÃŸ repaired") << "RV WeiÃŸ-Blau" << "RV Weiß-Blau";
        QTest::newRow("plain ASCII") << "LRV Sachsen" << "LRV Sachsen";
    }
    void zweiteDekodierungGespeichert()
    {
        QFETCH(QString, datei);
        QFETCH(QString, gespeichert);
        // The local variable datei hides the helper of the same name, so the call needs the
        // leading "::".
        QByteArray xml = ::datei("Turnier", {});
        // The searched text must match what datei() writes; otherwise the default organiser would
        // be imported and the comparison would fail for the first two rows.
        xml.replace("<Veranstalter>LRV Sachsen</Veranstalter>", "<Veranstalter>" + datei.toUtf8() + "</Veranstalter>");
        QVERIFY(importiereText(xml));
        QCOMPARE(wert(u->db(), "select veranstalter from wettbewerb"), gespeichert);
    }

    void corpusBaseImports()
    {
        // The file the broken ones are made from imports: each refusal below is its breakage.
        QVERIFY(u->importiere(korpus("gueltig_liga.xml"), QStringLiteral("Landesliga")));
        QCOMPARE(meldungen(), QStringList{kSpieltagOk});
        // Shows that the base file really contains games and referees, so the refused files are
        // tested against an import that reaches those parts.
        QCOMPARE(wert(u->db(), "select count(*) from spiele"), QString("3"));
        QCOMPARE(wert(u->db(), "select count(*) from korvatspiel_spielleiter"), QString("2"));
    }

    void unknownRefereeRoleIsStoredWithoutRole()
    {
        // Missing master data does not stop a matchday: the referee is stored without a role;
        // the results file lists only referees with a known role.
        QVERIFY(u->importiere(korpus("rolle_unbekannt.xml"), QStringLiteral("Landesliga")));
        QCOMPARE(meldungen(), QStringList{kSpieltagOk});
        // The link itself is kept with a null role, so the referee is still assigned to the
        // matchday in the database.
        QCOMPARE(wert(u->db(), "select count(*) from spielleiter_spieltage where kommissaer_id is null"), QString("1"));
        const QString datei = pfad("rolle.xml");
        // Exports through the form class directly, on the same data module as the import. The
        // competition has to be set first, since the export call takes only the file name and the
        // validation switch.
        TFormWettbewerbImport holder(nullptr, u->dm.get());
        holder.Wettbewerb = wert(u->db(), "select id from wettbewerb");
        QVERIFY(holder.WettbewerbExport(datei, false));
        QFile f(datei);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(!text.contains(QStringLiteral("Roßberg")));
        QVERIFY(text.contains(QStringLiteral("<Kommissaer>")));   // the others are there
    }

    // Each row names a file and the beginning of the text expected after the caption. Only the
    // beginning is compared, so parser details or long values after it are not fixed here.
    void brokenFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");   // start of the text shown
        const QString lesen = QStringLiteral("Die Wettbewerbsdatei kann NICHT gelesen werden - Kein Import möglich!\n");
        QTest::newRow("missing") << "gibt_es_nicht.xml" << lesen;
        // The parser's own message, with its line number, follows the general sentence after the
        // line break.
        QTest::newRow("not well-formed") << "nicht_wohlgeformt.xml" << lesen + "line 5: Opening and ending tag mismatch";
        QTest::newRow("wrong root") << "falsche_wurzel.xml" << "Keine Wettbewerbsdatei";
        QTest::newRow("prefixed root") << "praefix_wurzel.xml" << "Keine Wettbewerbsdatei";
        QTest::newRow("discipline not in master data") << "spielklasse_fehlt.xml"
                                                       << "Spielklasse ist NICHT in den Stammdaten vorhanden - Kein Import möglich!";
        // The message names the game by its number and both teams so that the user can find the
        // faulty entry in the file.
        QTest::newRow("order number no number") << "reihenfolge_keine_zahl.xml"
                                                << "Import bei Spiel 2 (\"Zwönitz 2\" - \"Plauen 2\") abgebrochen, es wurde nichts importiert!\n";
        // The long name is cut off with "..." in the message, while the first name and the team
        // still follow.
        QTest::newRow("name too long") << "name_zu_lang.xml" << "Import bei Sportler \"Ehrenfriedersdorf-Großrückerswalde-Wolkenstein-Marienberg..., Erik\" der Mannschaft";
        // The matchday comes after other data has been imported, so this row shows that rows
        // already written are taken back.
        QTest::newRow("late failure in a matchday") << "spieltag_zu_lang.xml" << "Import bei Spieltag 12345678901234567890123456789 (Ort 1) abgebrochen";
        QTest::newRow("control character") << "steuerzeichen.xml" << lesen;
        QTest::newRow("entity expansion bomb") << "entitaeten_bombe.xml" << lesen;
        // These entities are harmless in size and the file can be read, yet it is refused with its
        // own message instead of the general reading error.
        QTest::newRow("internal entities") << "interne_entitaet.xml"
                                           << "Die Wettbewerbsdatei enthält Entitäten oder eine externe DTD - Kein Import möglich!";
        QTest::newRow("external entity naming a local file") << "externe_entitaet.xml"
                                                             << "Die Wettbewerbsdatei enthält Entitäten oder eine externe DTD";
        // The angle brackets mark a placeholder, not a file name: the test generates this file
        // when it runs.
        QTest::newRow("50 MB value") << "<50MB>" << "Import bei Mannschaft \"xxxxxxxx";
    }
    void brokenFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        QString path = korpus(file);
        if (file == "<50MB>") {
            path = pfad("gross.xml");
            // The file object lives only in this block, so it is closed and fully written before
            // the import opens it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray head = datei("Liga", "<Mannschaften><Mannschaft><Mannschaftsname>");
            // 17 is the length of "<Mannschaftsname>", so the cut falls directly behind the
            // opening tag and drops the closing root tag that datei() added.
            f.write(head.left(head.indexOf("<Mannschaftsname>") + 17));
            const QByteArray block(1 << 20, 'x');
            // 50 blocks of 1,048,576 bytes make a value of 52,428,800 characters while only one
            // block is held in memory here.
            for (int i = 0; i < 50; ++i)
                f.write(block);
            f.write("</Mannschaftsname></Mannschaft></Mannschaften></KorvatWettbewerb>\n");
        }
        // Something stored before, which must stay as it is.
        db::Query(u->db(), "insert into vereine (vereinsname, anzeigename, lv_id) values ('RV Zwönitz', 'RV Zwönitz', 1)").exec();
        // The row counts per table are taken after the insert, so they include the stored club and
        // form the state that a refused import has to leave.
        const QMap<QString, int> vorher = zeilen(u->db());

        QVERIFY(!u->importiere(path, QStringLiteral("Landesliga")));
        const QStringList shown = meldungen();
        // Exactly one message: a failure must not be followed by a second one or by a success
        // text.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith(kImport + '|' + message), qPrintable(shown[0]));
        QVERIFY(!shown[0].endsWith("|OK"));
        QCOMPARE(zeilen(u->db()), vorher);
        QVERIFY(!shown[0].contains(QStringLiteral("root:")));   // nothing of /etc/passwd
        // Also holds for the 50 MB name, so values quoted in a message have to be shortened.
        QVERIFY(shown[0].size() < 1000);
    }
};

// The test class is defined in this source file, so the output of moc has to be included after it
// for its slots and meta-object to be compiled.
QTEST_MAIN(TestWettbewerbXml)
#include "test_wettbewerbxml.moc"

// The local schema as the programs use it: tables and columns, value forms, ids, master data,
// layout rows and the deletions the programs perform.
#include "db/error.h"
#include "db/query.h"
#include "tests/support/builder.h"
#include "tests/support/testdb.h"
#include <QRect>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using testsupport::TestDatabase;

namespace {

// Every table and column the two programs name.
const QList<std::pair<const char*, const char*>> kTables = {
    {"korvatspiel", "token, apilink, liveupload"},
    {"optionen", "ProtokollTore, Blitztabelle, gedreht1, gedreht2, gedreht3, SpielendetonBlob, SpielendetonBlob2, "
                 "SpielendetonBlob3, LVinBild, zeitendeinanzeigeabspielen"},
    {"softwareversion", "application, datenbank"},
    {"anzeigetore", "flaeche, namelanglinks, namelangrechts, namekurzlinks, namekurzrechts, torelinks, torerechts, minuten, "
                    "sekunden, halbzeit, mannschaftlinks, mannschaftrechts, ausblenden, spielname, spiel_id, uhrlaeuft, uhrstart, uhrdauer"},
    {"anzeige", "flaeche, art, wettbewerb_id, Seite, Blaettern"},
    {"tabellenanzeige", "flaeche, wettbewerb_id, mannschaften_id, platz, punkte1, punkte2, tore1, tore2, tordifferenz, anzspiele"},
    {"darstellung", "DARSTELLUNG_ID, Name, Links, Oben, Breite, Hoehe, Farbe, FarbeBlitztabelle, Groesse, Sichtbar, Ausblenden, "
                    "Ausrichtung, Text, BildBlob, BILD, EINBLENDEN"},
    {"wettbewerb", "id, wettbewerbsname, art, datum, beginn, ort, Veranstalter, Ausrichter, spielzeit, verletzungszeit, "
                   "pausenzeit, diszi_id, aktuell, live, Spielsystem_Id, Ligasystem_Id, downloadzeitpunkt, nameanzeige, "
                   "anzeigeinspiel, DateinameLive, token, bemerkungen, turniergruppe, eventcode, eventname, berichtdrucken"},
    {"disziplin", "diszi_id, text, spielzeit, geschlecht"},
    {"spieltage", "spieltage_id, wettbewerb_id, spieltag, spieltag2, datum, beginn, gruppe1, gruppe2, token, "
                  "austragungsorte_id, verantwortlich, bemerkungen"},
    {"spiele", "spiel_id, wettbewerb_id, reihenfolge, mannschaft1, mannschaft2, mannschaft1_id, mannschaft2_id, anzeige1, "
               "anzeige2, spielname, tore1, tore2, halbzeittore1, halbzeittore2, gespielt, art, spieltag, spieltag2, "
               "nichtanwesend1, nichtanwesend2, spielende, spielleiter_id, spielleiter2_id, chief_id, bemerkung, anspiel, spielleiter"},
    {"mannschaften", "mannschaften_id, wettbewerb_id, name, gesetzt, ausserkonkurrenz, vereine_id, aktiv"},
    {"mannschaft_person", "mannschaft_id, person_id, stamm, aktiv"},
    {"person", "person_id, name, vorname, gebdat, strasse, lkz, plz, ort, telefon, fax, mobil, email, krlizenz, splizenz, "
               "WQVLizenz, istkampfrichter, istsportler, istvereinsadresse, iststaffelleiter, art, disziplin_id, vereine_id, "
               "vollname, vollname2"},
    {"vereine", "vereine_id, vereinsname, anzeigename, lv_id, grafikblob, grafik"},
    {"lv", "lv_id, name, name_kurz, bildblob"},
    {"austragungsorte", "austragungsorte_id, hallenname, strasse, plz, ort, telnr, lkz, vereine_id"},
    {"korvatspiel_spielleiter", "person_id, wettbewerb_id, kommissaer_id"},
    {"wettbewerb_spielleiter", "wettbewerb_id, person_id, kommissaer_id"},
    {"spielleiter_spieltage", "spielleiter_spieltage_id, spieltage_id, person_id, kommissaer_id"},
    {"kartevergeben", "kartevergeben_id, spiel_id, person_id, mannschaft_id, wettbewerb_id, gelb, gelbrot, rot, grundgelb_id, "
                      "grundgelbrot_id, grundrot_id, zeitgelb, zeitgelbrot, zeitrot"},
    {"viermeter", "viermeter_id, spiel_id, reihenfolge, person_id, mannschaften_id, getroffen, zeit, art"},
    {"kommissaer", "kommissaer_id, typ"},
    {"kartetyp", "kartetyp_id, typ"},
    {"kartegrund", "kartegrund_id, grund, kartetyp_id"},
};

// Tables with an id of their own and that id's column.
const QList<std::pair<const char*, const char*>> kIds = {
    {"darstellung", "darstellung_id"}, {"wettbewerb", "id"}, {"spieltage", "spieltage_id"}, {"spiele", "spiel_id"},
    {"mannschaften", "mannschaften_id"}, {"person", "person_id"}, {"vereine", "vereine_id"},
    {"austragungsorte", "austragungsorte_id"}, {"spielleiter_spieltage", "spielleiter_spieltage_id"},
    {"kartevergeben", "kartevergeben_id"}, {"viermeter", "viermeter_id"}, {"disziplin", "diszi_id"}, {"lv", "lv_id"},
    {"kommissaer", "kommissaer_id"}, {"kartetyp", "kartetyp_id"}, {"kartegrund", "kartegrund_id"},
};

// The complete set of layout names, compared in both directions by layoutRowForEveryElement: a
// name missing here fails that test just as a row missing in the database does.
QStringList layoutNames()
{
    QStringList names = {"Hintergrund-Spiel", "Halbzeit", "Name-Lang-Links", "Name-Lang-Rechts", "Name-Kurz-Links",
                         "Name-Kurz-Rechts", "Tore-Links", "Tore-Rechts", "Text: Hälfte", "Zeit", "Trennung-Tore",
                         "Spielname", "Wettbewerb-Spiel", "TextSpiele-Spiel", "TextPunkte-Spiel", "TextTore-Spiel",
                         "TextDifferenz-Spiel", "Linie-Spiel", "Bild-Spiel", "Logo-Spiel", "Logo2-Spiel", "Logo3-Spiel",
                         "Logo4-Spiel", "Grafik-Links", "Grafik-Rechts", "Zweit:TextSpiele-Spiel", "Zweit:TextPunkte-Spiel",
                         "Zweit:TextTore-Spiel", "Zweit:TextDifferenz-Spiel"};
    // Six elements for each of eight lines, for example "Platz3-Spiel" for n = 3. With the 29
    // fixed names this makes 77.
    for (int n = 1; n <= 8; ++n)
        for (const char* e : {"Grafik%1-Spiel", "Platz%1-Spiel", "Punkte%1-Spiel", "Tore%1-Spiel", "Tordifferenz%1-Spiel",
                              "Anzahlspiele%1-Spiel"})
            names << QString::fromLatin1(e).arg(n);
    return names;
}

}

// Gets a fresh database for each test function and data row, so tests may empty tables or close
// the connection without disturbing one another. Table and column names go into the SQL text with
// arg(), because SQL parameters can stand for values but not for names.
class TestSchema : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> t;

    void exec(const QString& sql)
    {
        db::Query q(t->db(), sql);
        q.exec();
    }
    // The statement must name its result n, otherwise there is no field to read.
    int count(const QString& sql)
    {
        db::Query q(t->db(), sql);
        q.open();
        return q.integer("n");
    }

    // Shared by the two id tests, so a table added to kIds is covered by both. The table's name is
    // the row's name and has to be unique in the list.
    static void ids_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("id");
        for (const auto& [table, id] : kIds)
            QTest::newRow(table) << QString(table) << QString(id);
    }

private slots:
    void init() { t = std::make_unique<TestDatabase>(); }
    void cleanup() { t.reset(); }

    void everyTableAndColumnExists_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        for (const auto& [table, columns] : kTables)
            QTest::newRow(table) << QString(table) << QString(columns);
    }
    void everyTableAndColumnExists()
    {
        QFETCH(QString, table);
        QFETCH(QString, columns);
        // Naming the columns lets the database do the check: a statement with an unknown table or
        // column cannot be prepared. It works on empty tables as well.
        db::Query q(t->db(), QStringLiteral("select %1 from %2").arg(columns, table));
        q.open();
        // The column list is split at its commas, so "kommissaer_id, typ" must give two fields. A
        // comma for any other purpose in kTables would upset the count.
        QCOMPARE(q.fieldNames().size(), columns.split(',').size());
    }

    // CHAR pads what it stores, so a flag or score would come back with blanks.
    void noCharColumns()
    {
        // Names in the system tables are padded with blanks, hence the trim. The flag is 0 or NULL
        // for tables that do not belong to the system, and coalesce treats both alike.
        db::Query q(t->db(), "select trim(rf.rdb$relation_name) || '.' || trim(rf.rdb$field_name) as col "
                             "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                             "join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name "
                             "where coalesce(r.rdb$system_flag, 0) = 0 and f.rdb$field_type = 14");
        q.open();
        QStringList found;
        for (q.first(); !q.eof(); q.next())
            found << q.text("col");
        // Compares the list and not a number, so a failure prints the columns concerned.
        QCOMPARE(found, QStringList());
    }

    // Deleting must never be stopped by a reference (the programs delete table by table).
    void noForeignKeys()
    {
        // Looks at the whole database, so a reference added to any table fails here, even if none
        // of the deletions below touches it.
        QCOMPARE(count("select count(*) as n from rdb$relation_constraints where rdb$constraint_type = 'FOREIGN KEY'"), 0);
    }

    void textComesBackExactly_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        // A number column would give back 1067. The same holds for the matchday "01" further down.
        QTest::newRow("postcode with leading zero") << "person" << "plz" << "01067";
        QTest::newRow("venue postcode") << "austragungsorte" << "plz" << "04109";
        // The flag's column must take two characters, so a width of one would not do.
        QTest::newRow("two letters in a flag") << "spiele" << "gespielt" << "ab";
        QTest::newRow("team absent") << "spiele" << "tore1" << "*";
        QTest::newRow("end time") << "spiele" << "spielende" << "14:32:07";
        QTest::newRow("member active") << "mannschaft_person" << "aktiv" << "nein";
        QTest::newRow("hiding flag") << "anzeigetore" << "ausblenden" << "j";
        QTest::newRow("displayed goals") << "anzeigetore" << "torelinks" << "12";
        QTest::newRow("matchday number") << "spieltage" << "spieltag" << "01";
        QTest::newRow("date as delivered") << "wettbewerb" << "datum" << "08.03.2025";
        QTest::newRow("upload mode") << "korvatspiel" << "liveupload" << "2";
        QTest::newRow("shot time") << "viermeter" << "zeit" << "6:05";
        QTest::newRow("card time") << "kartevergeben" << "zeitgelbrot" << "3:41";
        QTest::newRow("umlauts") << "vereine" << "vereinsname" << "RV Solidarität Weißenfels";
        // The leading blank belongs to the text and must survive.
        QTest::newRow("layout text with blank") << "darstellung" << "text" << " . Halbzeit";
    }
    // The insert names a single column, so the test also requires that the others can be left out.
    // The row is found again by its own value, and exactly one hit means that no row delivered
    // with the schema already holds it.
    void textComesBackExactly()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, value);
        db::Query ins(t->db(), QStringLiteral("insert into %1 (%2) values (:Wert)").arg(table, column));
        ins.setParam("Wert", value);
        ins.exec();
        // SQL comparison ignores trailing blanks, so the where clause would accept a padded value;
        // char_length reveals the padding. It counts characters, not bytes: "RV Solidarität
        // Weißenfels" has 25 characters but 27 bytes in UTF-8.
        db::Query q(t->db(), QStringLiteral("select %2 as v, char_length(%2) as n from %1 where %2 = :Wert").arg(table, column));
        q.setParam("Wert", value);
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.text("v"), value);
        QCOMPARE(q.integer("n"), int(value.size()));
    }

    // The programs pass ids and numbers as text; empty text must store NULL there, and a number
    // must come back as that number.
    void emptyTextInNumberColumnsIsNull_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        // Pairs of table and column that hold numbers although the programs send them text. A
        // column belongs here if an empty input field can reach it.
        const QList<std::pair<const char*, const char*>> cols = {
            {"wettbewerb", "spielsystem_id"}, {"wettbewerb", "ligasystem_id"}, {"wettbewerb", "verletzungszeit"},
            {"wettbewerb", "pausenzeit"}, {"wettbewerb", "diszi_id"}, {"wettbewerb", "ort"}, {"person", "disziplin_id"},
            {"person", "vereine_id"}, {"vereine", "lv_id"}, {"austragungsorte", "vereine_id"},
            {"korvatspiel_spielleiter", "kommissaer_id"}, {"wettbewerb_spielleiter", "kommissaer_id"},
            {"spielleiter_spieltage", "kommissaer_id"}, {"mannschaften", "gesetzt"}, {"spiele", "reihenfolge"},
            {"spiele", "mannschaft1_id"}, {"spiele", "spielleiter_id"}, {"spiele", "chief_id"},
            {"kartevergeben", "grundrot_id"}, {"viermeter", "reihenfolge"}, {"anzeige", "seite"}, {"anzeige", "blaettern"},
            {"anzeige", "wettbewerb_id"}, {"anzeigetore", "minuten"}, {"anzeigetore", "mannschaftlinks"},
            {"anzeigetore", "spiel_id"}, {"darstellung", "links"}, {"darstellung", "groesse"}, {"optionen", "gedreht1"},
            {"tabellenanzeige", "platz"}};
        for (const auto& [table, column] : cols)
            QTest::newRow((QByteArray(table) + "." + column).constData()) << QString(table) << QString(column);
    }
    void emptyTextInNumberColumnsIsNull()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        // Some tables come with rows, optionen for instance, and the check below expects exactly
        // the two inserted here.
        exec(QStringLiteral("delete from %1").arg(table));
        // The empty value must turn into NULL, while "-1" must arrive as the number -1. Having
        // both in one table shows that the conversion depends on the content and not on the
        // column.
        for (const QString& value : {QString(), QStringLiteral("-1")}) {
            db::Query ins(t->db(), QStringLiteral("insert into %1 (%2) values (:Wert)").arg(table, column));
            ins.setParam("Wert", value);
            ins.exec();
        }
        // "nulls first" fixes the order of the two rows: the NULL comes first and -1 after it.
        // Without it their places would depend on the database's default.
        db::Query q(t->db(), QStringLiteral("select %2 as v from %1 order by %2 nulls first").arg(table, column));
        q.open();
        QCOMPARE(q.recordCount(), 2);
        // open() leaves the query on the first row, so the NULL can be checked before next().
        QVERIFY2(q.isNull("v"), qPrintable(q.text("v")));
        q.next();
        QCOMPARE(q.integer("v"), -1);
        QCOMPARE(q.text("v"), QString("-1"));
    }

    void longRemarksRoundTrip()
    {
        const QString piece = QStringLiteral("Schöne Grüße an die Mannschaft aus Weißenfels – Spiel Nr. 7 übertragen. ");
        QString text;
        // Repeats the sentence past 30000 characters and then cuts to exactly that length. The
        // umlauts and the dash take several bytes in UTF-8, so a column measured in bytes would
        // need more than 30000.
        while (text.size() < 30000)
            text += piece;
        text.truncate(30000);
        db::Query ins(t->db(), "insert into spieltage (wettbewerb_id, bemerkungen) values (1, :Bemerkungen) returning spieltage_id");
        // Starts with a short text and lengthens it by update, so the test covers a remark that
        // grows in an existing row.
        ins.setParam("Bemerkungen", text.left(10));
        ins.exec();
        const QString id = ins.text("spieltage_id");

        db::Query up(t->db(), "update spieltage set bemerkungen = :Bemerkungen where spieltage_id = :Id");
        up.setParam("Bemerkungen", text);
        up.setParam("Id", id);
        up.exec();

        db::Query q(t->db(), "select bemerkungen, char_length(bemerkungen) as n from spieltage where spieltage_id = :Id");
        q.setParam("Id", id);
        q.open();
        // The length is counted in the database, which tells a text cut while storing from one cut
        // while reading.
        QCOMPARE(q.integer("n"), 30000);
        QCOMPARE(q.text("bemerkungen"), text);
    }

    void computedFullNames_data()
    {
        QTest::addColumn<QString>("vorname");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("vollname");
        QTest::addColumn<QString>("vollname2");
        QTest::newRow("both") << "Jörg" << "Müller" << "Jörg Müller" << "Müller, Jörg";
        // A null QString stands for SQL NULL and "" for empty text. The two rows expect the same
        // result, with no stray blank or comma next to the missing part.
        QTest::newRow("no given name") << QString() << "Müller" << "Müller" << "Müller";
        QTest::newRow("empty given name") << "" << "Müller" << "Müller" << "Müller";
        QTest::newRow("no surname") << "Jörg" << QString() << "Jörg" << "Jörg";
        QTest::newRow("neither") << QString() << QString() << "" << "";
    }
    void computedFullNames()
    {
        QFETCH(QString, vorname);
        QFETCH(QString, name);
        QFETCH(QString, vollname);
        QFETCH(QString, vollname2);
        db::Query ins(t->db(), "insert into person (name, vorname) values (:Name, :Vorname) returning person_id");
        // The distinction has to be made here, because NULL is bound through a call of its own and
        // the data rows need both forms.
        name.isNull() ? ins.setParamNull("Name") : ins.setParam("Name", name);
        vorname.isNull() ? ins.setParamNull("Vorname") : ins.setParam("Vorname", vorname);
        ins.exec();
        db::Query q(t->db(), "select vollname, vollname2 from person where person_id = :Id");
        q.setParam("Id", ins.text("person_id"));
        q.open();
        // In SQL, joining text with NULL gives NULL, so the computed columns must handle a missing
        // part themselves. Even with neither name the result is empty text and not NULL.
        QVERIFY(!q.isNull("vollname"));
        QVERIFY(!q.isNull("vollname2"));
        QCOMPARE(q.text("vollname"), vollname);
        QCOMPARE(q.text("vollname2"), vollname2);
    }

    // The scoreboard inserts layout rows naming the id with an explicit NULL; others leave it out.
    void idFilledForExplicitNullAndOmission_data() { ids_data(); }
    void idFilledForExplicitNullAndOmission()
    {
        QFETCH(QString, table);
        QFETCH(QString, id);
        db::Query explicitNull(t->db(), QStringLiteral("insert into %1 (%2) values (:Id) returning %2").arg(table, id));
        // Empty text arrives as NULL in a number column, as emptyTextInNumberColumnsIsNull shows,
        // so this is the explicit NULL for the id.
        explicitNull.setParam("Id", "");
        explicitNull.exec();
        QVERIFY(!explicitNull.isNull(id));
        // "default values" names no column at all, so the table must fill or leave empty all of
        // them by itself.
        db::Query omitted(t->db(), QStringLiteral("insert into %1 default values returning %2").arg(table, id));
        omitted.exec();
        QVERIFY(!omitted.isNull(id));
        QVERIFY(omitted.integer(id) != explicitNull.integer(id));
        // Also compares with the rows delivered with the schema. kartetyp, for example, starts
        // with the ids 1 to 3, so numbering must continue behind them; starting again at 1 would
        // lower the distinct count.
        QCOMPARE(count(QStringLiteral("select count(distinct %2) as n from %1").arg(table, id)),
                 count(QStringLiteral("select count(*) as n from %1").arg(table)));
    }

    // A deleted competition's ids are never handed out again (old exports and logs name them).
    void idNotReusedAfterAllRowsWereDeleted_data() { ids_data(); }
    void idNotReusedAfterAllRowsWereDeleted()
    {
        QFETCH(QString, table);
        QFETCH(QString, id);
        // Several rows, so that the highest id lies above what a numbering restarted at 1 would
        // give to the single row inserted later.
        for (int i = 0; i < 3; ++i)
            exec(QStringLiteral("insert into %1 default values").arg(table));
        // Taken before the deletion, and it includes the ids of delivered rows.
        db::Query max(t->db(), QStringLiteral("select max(%2) as m from %1").arg(table, id));
        max.open();
        const int highest = max.integer("m");
        exec(QStringLiteral("delete from %1").arg(table));
        // The counter must survive in the database, not in the connection. The next statement runs
        // on t->db() again, so the connection has to open itself on demand.
        t->db().close();   // a new connection, as at the next start of the program
        db::Query ins(t->db(), QStringLiteral("insert into %1 (%2) values (null) returning %2").arg(table, id));
        ins.exec();
        // An id computed as the highest existing one plus one would begin at 1 again on the empty
        // table and fail here.
        QVERIFY2(ins.integer(id) > highest, qPrintable(QStringLiteral("%1 <= %2").arg(ins.integer(id)).arg(highest)));
    }

    // Fixed rows that programs or import look up by id or by exact text. Changing such a text or
    // number breaks the lookup, although the schema itself stays valid.
    void masterData()
    {
        db::Query types(t->db(), "select kartetyp_id, typ from kartetyp order by kartetyp_id");
        types.open();
        QStringList found;
        for (types.first(); !types.eof(); types.next())
            found << types.text("kartetyp_id") + "=" + types.text("typ");
        QCOMPARE(found, (QStringList{"1=gelb", "2=gelb-rot", "3=rot"}));

        // The join drops a reason whose card type does not exist, so equal counts mean that each
        // reason has a valid type. The loop below then asks for at least two reasons for each of
        // the three types.
        QCOMPARE(count("select count(*) as n from kartegrund g join kartetyp k on k.kartetyp_id = g.kartetyp_id"),
                 count("select count(*) as n from kartegrund"));
        for (const char* typ : {"1", "2", "3"})
            QVERIFY(count(QStringLiteral("select count(*) as n from kartegrund where kartetyp_id = %1").arg(typ)) >= 2);

        QCOMPARE(count("select count(*) as n from kommissaer where kommissaer_id = 2 and typ = 'Schiedsrichter'"), 1);
        // The comparison with '' excludes empty text and NULL alike.
        QCOMPARE(count("select count(*) as n from lv where lv_id = 1 and name > '' and name_kurz > ''"), 1);

        // The import finds the class by its exact text; the match clock takes its minutes.
        db::Query d(t->db(), "select spielzeit from disziplin where text = :Text");
        d.setParam("Text", QStringLiteral("Elite Männer"));
        d.open();
        // Exactly one row: with two of the same text it would be left to chance which playing time
        // applies.
        QCOMPARE(d.recordCount(), 1);
        QCOMPARE(d.integer("spielzeit"), 7);
        for (const char* klasse : {"U19", "U17", "U15", "Frauen"})
            QCOMPARE(count(QStringLiteral("select count(*) as n from disziplin where text = '%1' and spielzeit > 0").arg(klasse)), 1);
    }

    // The options live in a single row, so a second one would make the settings ambiguous.
    void oneOptionsRowWithSounds()
    {
        db::Query q(t->db(), "select * from optionen");
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.text("ProtokollTore"), QString("0"));
        QCOMPARE(q.text("Blitztabelle"), QString("1"));
        QCOMPARE(q.text("LVinBild"), QString("0"));
        for (const char* g : {"gedreht1", "gedreht2", "gedreht3"}) {
            // The value must be an explicit 0 and not NULL, so it is checked before the number is
            // read.
            QVERIFY(!q.isNull(g));
            QCOMPARE(q.integer(g), 0);
        }
        // "RIFF" are the first four bytes of a WAV file, so this shows that sound data was stored
        // and not an empty or damaged field.
        for (const char* s : {"SpielendetonBlob", "SpielendetonBlob2", "SpielendetonBlob3"})
            QVERIFY(q.blob(s).startsWith("RIFF"));
    }

    void oneVersionRow()
    {
        db::Query q(t->db(), "select application, datenbank from softwareversion");
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.text("application"), QString("korvatspiel"));
        // The row must match the version the test is built with, so the schema and the build have
        // to be raised together.
        QCOMPARE(q.text("datenbank"), QString(KORVAT_VERSION_SHORT));
    }

    // Works in three steps: it checks the values row by row and collects the rectangles of visible
    // elements, then compares those rectangles pair by pair, and finally matches the names with
    // layoutNames.
    void layoutRowForEveryElement()
    {
        db::Query q(t->db(), "select * from darstellung");
        q.open();
        QHash<QString, int> seen;
        // Elements may touch: a QRect with left 0 and width 10 ends at 9 and does not intersect
        // one starting at 10. A repeated name would overwrite its entry here, but the count in
        // seen reports it.
        QHash<QString, QRect> shown;
        // Exactly a # and six hex digits; the anchors rule out anything before or after. An empty
        // colour is accepted separately.
        const QRegularExpression colour("^#[0-9A-Fa-f]{6}$");
        for (q.first(); !q.eof(); q.next()) {
            const QString name = q.text("name");
            ++seen[name];
            for (const char* c : {"farbe", "farbeblitztabelle"})
                QVERIFY2(q.text(c).isEmpty() || colour.match(q.text(c)).hasMatch(), qPrintable(name));
            const QString sichtbar = q.text("sichtbar");
            QVERIFY2(sichtbar == "0" || sichtbar == "1", qPrintable(name));
            QVERIFY2(q.text("ausblenden") == "0" || q.text("ausblenden") == "1", qPrintable(name));
            // Hidden rows are exempt from the position checks, and so is Hintergrund-Spiel, which
            // is left out of the overlap check as well.
            if (sichtbar != "1" || name == "Hintergrund-Spiel")
                continue;
            // Inside the 1920 x 1080 screen.
            QVERIFY2(q.integer("links") >= 0 && q.integer("oben") >= 0, qPrintable(name));
            // The right edge may reach the border but not pass it: links 1900 with breite 20 gives
            // 1920 and fits, breite 21 does not.
            QVERIFY2(q.integer("links") + q.integer("breite") <= 1920, qPrintable(name));
            QVERIFY2(q.integer("oben") + q.integer("hoehe") <= 1080, qPrintable(name));
            if (!q.isNull("groesse"))
                QVERIFY2(q.integer("groesse") <= q.integer("hoehe"), qPrintable(name));
            // Without a width there is no area to compare, so such a row stays out of the overlap
            // check.
            if (!q.isNull("breite"))
                shown[name] = QRect(q.integer("links"), q.integer("oben"), q.integer("breite"), q.integer("hoehe"));
        }
        // No element covers another.
        for (auto a = shown.begin(); a != shown.end(); ++a)
            for (auto b = std::next(a); b != shown.end(); ++b)
                QVERIFY2(!a.value().intersects(b.value()), qPrintable(a.key() + " / " + b.key()));
        for (const QString& name : layoutNames())
            QVERIFY2(seen.value(name) == 1, qPrintable(name));
        // The loop above proves that each expected name occurs once; equal sizes then rule out
        // rows with a name that is not in the list.
        QCOMPARE(seen.size(), int(layoutNames().size()));

        // Elements the scoreboard always needs to show a game and its standings.
        for (const char* name : {"Wettbewerb-Spiel", "Name-Lang-Links", "Name-Kurz-Rechts", "Tore-Links", "Tore-Rechts",
                                 "Trennung-Tore", "Zeit", "Halbzeit", "Text: Hälfte", "Grafik-Links", "Linie-Spiel",
                                 "TextPunkte-Spiel", "Platz8-Spiel", "Punkte8-Spiel", "Grafik8-Spiel"}) {
            db::Query e(t->db(), "select sichtbar from darstellung where name = :Name");
            // "Text: Hälfte" contains an umlaut, so the bytes must be read as UTF-8 to match the
            // stored name.
            e.setParam("Name", QString::fromUtf8(name));
            e.open();
            QVERIFY2(e.text("sichtbar") == "1", name);
        }
    }

    // "Daten Löschen" in the programs' order, then a single game and a game's cards.
    void programDeletionsAreNotStopped()
    {
        testsupport::CompetitionBuilder b(t->db());
        const testsupport::Competition c = b.tournament();
        QCOMPARE(c.games.size(), 30);
        QCOMPARE(c.teams.size(), 12);

        db::Query card(t->db(), "insert into kartevergeben (spiel_id, person_id, mannschaft_id, wettbewerb_id, gelb, gelbrot, rot) "
                                "values (:Spiel, :Person, :Mannschaft, :Wettbewerb, '1', '0', '0')");
        card.setParam("Spiel", QString::number(c.games[0].id));
        card.setParam("Person", QString::number(c.teams[0].players[0]));
        card.setParam("Mannschaft", QString::number(c.teams[0].id));
        card.setParam("Wettbewerb", QString::number(c.id));
        card.exec();
        db::Query delCards(t->db(), "delete from kartevergeben where spiel_id = :Spiel");
        // The card hangs on games[0], whose cards are removed here, while the game deleted next is
        // games[1]. That takes the 30 games down to 29.
        delCards.setParam("Spiel", QString::number(c.games[0].id));
        delCards.exec();
        db::Query delGame(t->db(), "delete from spiele where spiel_id = :Spiel");
        delGame.setParam("Spiel", QString::number(c.games[1].id));
        delGame.exec();
        QCOMPARE(count("select count(*) as n from spiele"), 29);

        // The tournament builder is not relied on for a row in korvatspiel, so one is added to
        // make the deletion from it meaningful.
        exec("insert into korvatspiel (token, apilink, liveupload) values ('A1B2', 'https://localhost/live', '1')");
        // The order leaves references dangling on the way: mannschaften goes before
        // mannschaft_person and wettbewerb before spielleiter_spieltage. Foreign keys without
        // cascading would stop it there, so do not reorder the list to suit a constraint.
        for (const char* table : {"wettbewerb_spielleiter", "korvatspiel_spielleiter", "spiele", "spieltage", "mannschaften",
                                  "wettbewerb", "spielleiter_spieltage", "vereine", "korvatspiel", "mannschaft_person", "person"}) {
            exec(QStringLiteral("delete from %1").arg(table));
            QCOMPARE(count(QStringLiteral("select count(*) as n from %1").arg(table)), 0);
        }
        // The venues are not on the list and must remain, which shows that no deletion spreads to
        // them.
        QVERIFY(count("select count(*) as n from austragungsorte") > 0);
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"

/*
 * Moves one competition between the XML exchange file and the local database, in both directions.
 * The import tests the parsed document and then lets one ImportLauf write it: it reads the lists
 * of known rows, inserts step by step, with later steps using ids that earlier ones returned, and
 * ends with a single commit. The export walks the same structure through the widget's own queries
 * and writes the file in one go. Import problems are shown and returned as false, while a failed
 * export write is thrown. The widget stays invisible and only holds the queries and the state.
 */
#include "exchange/kowettbewerbimport.h"
#include "common/mifehler.h"
#include "common/installation.h"
#include "db/error.h"
#include "db/transaction.h"
#include "exchange/austausch.h"
#include "exchange/wettbewerbxml.h"
#include "matchday/dmkospiel.h"
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <memory>
#include <stdexcept>

TFormWettbewerbImport* FormWettbewerbImport = nullptr;

using platform::xml::addElement;
using wettbewerbxml::Liste;
using wettbewerbxml::Wert;

namespace {

const QString kImportCaption = QStringLiteral("Wettbewerb Importieren - Meldung");
const QString kExportCaption = QStringLiteral("Wettbewerb Exportieren   -   Meldung");

// Lets the constructor take a null dm, which then means the program's data module.
TDMKorvatSpiel& modul(TDMKorvatSpiel* dm) { return austausch::DatenModul(dm); }

// A value of the file as it appears in a message: long values are cut.
QString kurz(const QString& wert)
{
    constexpr int kLaenge = 60;
    // 60 characters stay as they are; 61 become the first 57 plus three dots, so the result is
    // never longer than 60.
    return wert.size() <= kLaenge ? wert : wert.left(kLaenge - 3) + QStringLiteral("...");
}

// A refusal of the file before anything is written, with its message.
struct Abweisung {
    // The type is not derived from std::exception, so WettbewerbImport() catches it separately and
    // shows this text alone, without the step or the words about an aborted import.
    QString text;
};

// One run of the import: every statement on one transaction, which is committed only when the
// whole competition is in. The lists of existing rows are read once at the start and kept up to
// date with every row the run inserts, so each look-up sees what a fresh read would show.
class ImportLauf {
public:
    explicit ImportLauf(db::Database& d) : tr(d) {}

    // Must stay ahead of the queries: they are initialised with it, and members are destroyed in
    // reverse order, so it outlives them.
    db::Transaction tr;

    // Sorting by the id makes the first row of a duplicate key the one with the lowest id; lies()
    // keeps that one.
    db::Query IBQDisziVorhanden{tr, "select diszi_id, text from disziplin order by diszi_id"};
    db::Query IBQAustragungsorteVorhanden{tr,
        "select austragungsorte_id, hallenname, strasse, plz, ort from austragungsorte order by austragungsorte_id"};
    db::Query IBQAustragungsortEinfueg{tr,
        "insert into austragungsorte (hallenname, strasse, plz, ort, telnr, vereine_id, lkz) "
        "values (:hallenname, :strasse, :plz, :ort, :telnr, :vereine_id, :lkz) returning austragungsorte_id"};
    db::Query IBQVereineVorhanden{tr, "select vereine_id, vereinsname from vereine order by vereine_id"};
    db::Query IBQVereinEinfueg{tr,
        "insert into vereine (Vereinsname, Anzeigename, LV_Id) values (:Vereinsname, :Anzeigename, :LV_Id) "
        "returning vereine_id"};
    // An imported competition starts with Aktuell '0' and Live '1', both fixed in the statement;
    // the download time comes from the database.
    db::Query IBQWettbewerbEinfueg{tr,
        "insert into wettbewerb (wettbewerbsname, Datum, Ort, Veranstalter, Ausrichter, Beginn, Spielsystem_Id, "
        "Ligasystem_Id, Verletzungszeit, Pausenzeit, Spielzeit, Aktuell, Diszi_Id, Art, Live, downloadzeitpunkt) "
        "values (:wettbewerbsname, :Datum, :Ort, :Veranstalter, :Ausrichter, :Beginn, :Spielsystem_Id, "
        ":Ligasystem_Id, :Verletzungszeit, :Pausenzeit, :Spielzeit, '0', :Diszi_Id, :Art, '1', current_timestamp) "
        "returning id"};
    db::Query IBQMannschaftEinfueg{tr,
        "insert into mannschaften (Name, Gesetzt, AusserKonkurrenz, Wettbewerb_Id, Vereine_Id) "
        "values (:Name, :Gesetzt, :AusserKonkurrenz, :Wettbewerb_Id, :Vereine_Id) returning mannschaften_id"};
    db::Query IBQPersonVorhanden{tr, "select person_id, name, vorname from person order by person_id"};
    // Shared by person() and kampfrichter(). Each of them sets all 21 parameters, so no value of
    // the previous person can remain in the row.
    db::Query IBQPersonEinfueg{tr,
        "insert into person (Name, Vorname, Gebdat, Strasse, LKZ, PLZ, Ort, Telefon, Fax, Mobil, EMail, KRLizenz, "
        "SPLizenz, IstKampfrichter, IstSportler, Art, IstVereinsAdresse, IstStaffelleiter, WQVLizenz, Disziplin_Id, "
        "Vereine_Id) values (:Name, :Vorname, :Gebdat, :Strasse, :LKZ, :PLZ, :Ort, :Telefon, :Fax, :Mobil, :EMail, "
        ":KRLizenz, :SPLizenz, :IstKampfrichter, :IstSportler, :Art, :IstVereinsAdresse, :IstStaffelleiter, "
        ":WQVLizenz, :Disziplin_Id, :Vereine_Id) returning person_id"};
    db::Query IBQSportlerEinfueg{tr,
        "insert into mannschaft_person (Mannschaft_Id, Person_Id, Stamm, aktiv) values (:Mannschaft_Id, :Person_Id, 'ja', 'ja')"};
    db::Query IBQSpielEinfueg{tr,
        "insert into spiele (Mannschaft1, Mannschaft2, Wettbewerb_id, Reihenfolge, Mannschaft1_id, Mannschaft2_Id, "
        "Spielname, Tore1, Tore2, Art, Spieltag, Spieltag2, Anzeige1, Anzeige2, Gespielt) values (:Mannschaft1, "
        ":Mannschaft2, :Wettbewerb_id, :Reihenfolge, :Mannschaft1_id, :Mannschaft2_Id, :Spielname, :Tore1, :Tore2, "
        ":Art, :Spieltag, :Spieltag2, :Anzeige1, :Anzeige2, :Gespielt)"};
    db::Query IBQKommissaer{tr, "select kommissaer_id, typ from kommissaer order by kommissaer_id"};
    db::Query IBQSpielleiterEinfueg{tr,
        "insert into wettbewerb_spielleiter (wettbewerb_id, person_id, kommissaer_id) "
        "values (:wettbewerb_id, :person_id, :kommissaer_id)"};
    // A second list of referees with the same columns: filled by kommissaere() for a Turnier and
    // by spieltage() for a Liga.
    db::Query IBQKorvatSpiel_SpielleiterEinfueg{tr,
        "insert into korvatspiel_spielleiter (wettbewerb_id, person_id, kommissaer_id) "
        "values (:wettbewerb_id, :person_id, :kommissaer_id)"};
    db::Query IBQSpieltagEinfueg{tr,
        "insert into spieltage (wettbewerb_id, spieltag, spieltag2, datum, beginn, gruppe1, gruppe2, token, "
        "austragungsorte_id, verantwortlich, bemerkungen) values (:wettbewerb_id, :spieltag, :spieltag2, :datum, "
        ":beginn, :gruppe1, :gruppe2, :token, :austragungsorte_id, :verantwortlich, :bemerkungen) "
        "returning spieltage_id"};
    db::Query IBQSpielleiterSpieltagEinfueg{tr,
        "insert into spielleiter_spieltage (spieltage_id, person_id, kommissaer_id) "
        "values (:spieltage_id, :person_id, :kommissaer_id)"};

    // What failed, for the message when the database refuses a row.
    QString schritt;

    // Must run before the other methods; they search only the lists filled here and would insert
    // known rows again.
    void lies();
    // Empty when the text is unknown; the import then refuses the file.
    QString disziplin(const QString& text) const { return m_disziplinen.value(text); }
    QString verein(const QString& name, const QString& lv);
    QString austragungsort(xmlNodePtr ort, const QString& lv);
    QString wettbewerb(xmlNodePtr daten, const QString& name, const QString& disziId, const QString& ortId);
    void mannschaften(xmlNodePtr root, const QString& wettbewerbId);
    void spiele(xmlNodePtr root, const QString& wettbewerbId);
    void kommissaere(xmlNodePtr root, const QString& wettbewerbId, const QString& art);
    void spieltage(xmlNodePtr root, const QString& wettbewerbId, const QString& art);

private:
    using Schluessel = QStringList;
    // An empty string means not found, so the callers test the id with isEmpty().
    static QString erster(const QHash<Schluessel, QString>& h, const Schluessel& k) { return h.value(k); }
    QString person(xmlNodePtr p, const QString& vereinId);
    QString kampfrichter(xmlNodePtr k);
    // An existing key keeps its id, so the first row wins here as well as for rows added later.
    void merke(QHash<Schluessel, QString>& h, const Schluessel& k, const QString& id) { if (!h.contains(k)) h.insert(k, id); }

    QHash<QString, QString> m_disziplinen;    // text -> diszi_id
    QHash<QString, QString> m_rollen;         // typ -> kommissaer_id
    QHash<Schluessel, QString> m_orte;        // hallenname, plz, ort, strasse -> austragungsorte_id
    QHash<Schluessel, QString> m_vereine;     // vereinsname -> vereine_id
    QHash<Schluessel, QString> m_personen;    // name, vorname -> person_id
    QHash<QString, QString> m_mannschaften;   // name -> mannschaften_id of the new competition
};

// The first row of each key counts, as a search from the top of the list finds it.
void ImportLauf::lies()
{
    IBQDisziVorhanden.open();
    for (auto& q = IBQDisziVorhanden; !q.eof(); q.next())
        if (!m_disziplinen.contains(q.text("text")))
            m_disziplinen.insert(q.text("text"), q.text("diszi_id"));
    IBQKommissaer.open();
    for (auto& q = IBQKommissaer; !q.eof(); q.next())
        if (!m_rollen.contains(q.text("typ")))
            m_rollen.insert(q.text("typ"), q.text("kommissaer_id"));
    IBQAustragungsorteVorhanden.open();
    // The order of the key parts must be the same as in austragungsort(): hall, postcode, town,
    // street. With another order the known venues would not be found and would be inserted again.
    for (auto& q = IBQAustragungsorteVorhanden; !q.eof(); q.next())
        merke(m_orte, {q.text("hallenname"), q.text("plz"), q.text("ort"), q.text("strasse")}, q.text("austragungsorte_id"));
    IBQVereineVorhanden.open();
    for (auto& q = IBQVereineVorhanden; !q.eof(); q.next())
        merke(m_vereine, {q.text("vereinsname")}, q.text("vereine_id"));
    IBQPersonVorhanden.open();
    for (auto& q = IBQPersonVorhanden; !q.eof(); q.next())
        merke(m_personen, {q.text("name"), q.text("vorname")}, q.text("person_id"));
}

// Returns the id of the club with exactly this name and inserts it if there is none. lv only goes
// into a new row; a known club keeps its own LV_Id. The file gives a single name, so it fills both
// Vereinsname and Anzeigename.
QString ImportLauf::verein(const QString& name, const QString& lv)
{
    const QString found = erster(m_vereine, {name});
    if (!found.isEmpty())
        return found;
    schritt = QStringLiteral("Verein \"%1\"").arg(kurz(name));
    IBQVereinEinfueg.setParam("Vereinsname", name);
    IBQVereinEinfueg.setParam("Anzeigename", name);
    IBQVereinEinfueg.setParam("LV_Id", lv);
    IBQVereinEinfueg.exec();
    const QString id = IBQVereinEinfueg.text("vereine_id");
    merke(m_vereine, {name}, id);
    return id;
}

// Returns the id of the venue that matches in all four parts, or inserts it. The same hall name
// with another street is therefore a new venue. lv is only passed on for a club that has to be
// created.
QString ImportLauf::austragungsort(xmlNodePtr ort, const QString& lv)
{
    const QString halle = Wert(ort, QStringLiteral("Hallenname")), strasse = Wert(ort, QStringLiteral("Strasse"));
    const QString plz = Wert(ort, QStringLiteral("PLZ")), stadt = Wert(ort, QStringLiteral("Ort"));
    const Schluessel key{halle, plz, stadt, strasse};
    const QString found = erster(m_orte, key);
    if (!found.isEmpty())
        return found;
    // The club comes first because the venue row needs its id. schritt is set after it, since
    // verein() may put its own text there and a failing venue insert would then be reported as the
    // club.
    const QString vereinId = verein(Wert(ort, QStringLiteral("Verein")), lv);
    schritt = QStringLiteral("Austragungsort \"%1\"").arg(kurz(halle));
    auto& q = IBQAustragungsortEinfueg;
    q.setParam("hallenname", halle);
    q.setParam("strasse", strasse);
    q.setParam("plz", plz);
    q.setParam("ort", stadt);
    q.setParamNull("telnr");
    q.setParam("vereine_id", vereinId);
    q.setParamNull("lkz");
    q.exec();
    const QString id = q.text("austragungsorte_id");
    merke(m_orte, key, id);
    return id;
}

// Inserts the competition and returns its id, which teams, games, referees and matchdays refer to.
// The name comes from the caller and not from the file. The texts taken from Wettbewerbsdaten pass
// through ZweiteDekodierung(), except Art, which is stored as Wert() returns it.
QString ImportLauf::wettbewerb(xmlNodePtr daten, const QString& name, const QString& disziId, const QString& ortId)
{
    using wettbewerbxml::ZweiteDekodierung;
    schritt = QStringLiteral("Wettbewerb \"%1\"").arg(kurz(name));
    auto& q = IBQWettbewerbEinfueg;
    q.setParam("wettbewerbsname", name);
    q.setParam("Datum", ZweiteDekodierung(Wert(daten, QStringLiteral("Datum"))));
    // The column Ort holds the id of the venue, not a place name.
    q.setParam("Ort", ortId);
    q.setParam("Veranstalter", ZweiteDekodierung(Wert(daten, QStringLiteral("Veranstalter"))));
    q.setParam("Ausrichter", ZweiteDekodierung(Wert(daten, QStringLiteral("Ausrichter"))));
    q.setParam("Beginn", ZweiteDekodierung(Wert(daten, QStringLiteral("Beginn"))));
    q.setParam("Spielsystem_Id", QString());
    q.setParam("Ligasystem_Id", QString());
    q.setParam("Verletzungszeit", ZweiteDekodierung(Wert(daten, QStringLiteral("Verletzungszeit"))));
    q.setParam("Pausenzeit", ZweiteDekodierung(Wert(daten, QStringLiteral("Pausenzeit"))));
    q.setParam("Spielzeit", ZweiteDekodierung(Wert(daten, QStringLiteral("Spielzeit"))));
    q.setParam("Diszi_Id", disziId);
    q.setParam("Art", Wert(daten, QStringLiteral("Art")));
    q.exec();
    return q.text("id");
}

// Returns the id of the person with this surname and first name, or inserts one with the fields of
// the element. A known person is not updated, and two athletes with the same two names share one
// row. schritt is left to the caller, who knows the team.
QString ImportLauf::person(xmlNodePtr p, const QString& vereinId)
{
    const QString name = Wert(p, QStringLiteral("Nachname")), vorname = Wert(p, QStringLiteral("Vorname"));
    const QString found = erster(m_personen, {name, vorname});
    if (!found.isEmpty())
        return found;
    auto& q = IBQPersonEinfueg;
    q.setParam("Name", name);
    // Besides Nachname, this is the field whose element has another name than its parameter; the
    // loop below covers those with equal names.
    q.setParam("SPLizenz", Wert(p, QStringLiteral("UCI-Id")));
    for (const char* f : {"Vorname", "Gebdat", "Strasse", "PLZ", "LKZ", "Ort", "Telefon", "Fax", "Mobil", "EMail", "KRLizenz",
                          "IstKampfrichter", "IstSportler", "Art", "IstVereinsAdresse", "IstStaffelleiter", "WQVLizenz"})
        q.setParam(QString::fromLatin1(f), Wert(p, QString::fromLatin1(f)));
    q.setParam("Disziplin_Id", QString());
    q.setParam("Vereine_Id", vereinId);
    q.exec();
    const QString id = q.text("person_id");
    merke(m_personen, {name, vorname}, id);
    return id;
}

// A referee not yet known becomes a person who is a referee and nothing else.
QString ImportLauf::kampfrichter(xmlNodePtr k)
{
    // The search uses the same list as person(): somebody imported as an athlete of a team is
    // found here by name and keeps IstKampfrichter as it was stored.
    const QString name = Wert(k, QStringLiteral("Nachname")), vorname = Wert(k, QStringLiteral("Vorname"));
    const QString found = erster(m_personen, {name, vorname});
    if (!found.isEmpty())
        return found;
    auto& q = IBQPersonEinfueg;
    q.setParam("Name", name);
    q.setParam("Vorname", vorname);
    q.setParam("IstKampfrichter", "1");
    q.setParam("IstSportler", "0");
    q.setParam("IstVereinsAdresse", "0");
    q.setParam("IstStaffelleiter", "0");
    for (const char* f : {"Gebdat", "Strasse", "PLZ", "LKZ", "Ort", "Telefon", "Fax", "Mobil", "EMail", "KRLizenz", "SPLizenz",
                          "Art", "WQVLizenz", "Disziplin_Id", "Vereine_Id"})
        q.setParam(QString::fromLatin1(f), QString());
    q.exec();
    const QString id = q.text("person_id");
    merke(m_personen, {name, vorname}, id);
    return id;
}

// Inserts each team with its athletes and fills m_mannschaften, from which spiele() takes the ids,
// so it must run before that. Clubs created here get LV_Id 1.
void ImportLauf::mannschaften(xmlNodePtr root, const QString& wettbewerbId)
{
    for (xmlNodePtr m : Liste(root, QStringLiteral("Mannschaften"))) {
        const QString name = Wert(m, QStringLiteral("Mannschaftsname"));
        const QString vereinId = verein(Wert(m, QStringLiteral("Verein")), QStringLiteral("1"));
        schritt = QStringLiteral("Mannschaft \"%1\"").arg(kurz(name));
        auto& q = IBQMannschaftEinfueg;
        q.setParam("Name", name);
        q.setParam("Gesetzt", Wert(m, QStringLiteral("Gesetzt")));
        q.setParam("AusserKonkurrenz", Wert(m, QStringLiteral("Ausserkonkurrenz")));
        q.setParam("Wettbewerb_Id", wettbewerbId);
        q.setParam("Vereine_Id", vereinId);
        q.exec();
        const QString mannschaftId = q.text("mannschaften_id");
        // If two teams have the same name, both are stored, but games are linked to the first one.
        if (!m_mannschaften.contains(name))
            m_mannschaften.insert(name, mannschaftId);

        for (xmlNodePtr s : platform::xml::elements(m, QStringLiteral("Sportler"))) {
            schritt = QStringLiteral("Sportler \"%1, %2\" der Mannschaft \"%3\"")
                          .arg(kurz(Wert(s, QStringLiteral("Nachname"))), kurz(Wert(s, QStringLiteral("Vorname"))), kurz(name));
            // The athlete's club is that of the team, and it counts only if the person is new.
            const QString personId = person(s, vereinId);
            IBQSportlerEinfueg.setParam("Mannschaft_Id", mannschaftId);
            IBQSportlerEinfueg.setParam("Person_Id", personId);
            IBQSportlerEinfueg.exec();
        }
    }
}

// Inserts the games in file order. Teams are linked by name: one that is not among the imported
// teams gets the id -1, while its name is still stored as text.
void ImportLauf::spiele(xmlNodePtr root, const QString& wettbewerbId)
{
    int nr = 0;
    for (xmlNodePtr s : Liste(root, QStringLiteral("Spiele"))) {
        const QString m1 = Wert(s, QStringLiteral("Mannschaft1")), m2 = Wert(s, QStringLiteral("Mannschaft2"));
        // nr is only for the message; the stored order comes from Reihenfolge. Both names go into
        // one arg() call, so that a %3 inside the first name is not taken for a place marker.
        schritt = QStringLiteral("Spiel %1 (\"%2\" - \"%3\")").arg(++nr).arg(kurz(m1), kurz(m2));
        auto& q = IBQSpielEinfueg;
        q.setParam("Mannschaft1", m1);
        q.setParam("Anzeige1", m1);
        q.setParam("Mannschaft2", m2);
        q.setParam("Anzeige2", m2);
        q.setParam("Wettbewerb_id", wettbewerbId);
        q.setParam("Reihenfolge", Wert(s, QStringLiteral("Reihenfolge")));
        q.setParam("Mannschaft1_id", m_mannschaften.value(m1, QStringLiteral("-1")));
        q.setParam("Mannschaft2_Id", m_mannschaften.value(m2, QStringLiteral("-1")));
        for (const char* f : {"Spielname", "Tore1", "Tore2", "Art", "Gespielt"})
            q.setParam(QString::fromLatin1(f), Wert(s, QString::fromLatin1(f)));
        const QString tag = Wert(s, QStringLiteral("Spieltag")), ort = Wert(s, QStringLiteral("Spielort"));
        // Empty values become 1: a game with neither Spieltag nor Spielort is stored with 1 in
        // both columns. The element Spielort fills the column Spieltag2, which the export writes
        // back under the same element name.
        q.setParam("Spieltag", tag.isEmpty() ? QStringLiteral("1") : tag);
        q.setParam("Spieltag2", ort.isEmpty() ? QStringLiteral("1") : ort);
        q.exec();
    }
}

// Inserts the referees of the whole competition. For a Turnier each one gets two rows, one in each
// referee table; otherwise only wettbewerb_spielleiter is filled here, and for a Liga spieltage()
// fills the second table from the matchdays.
void ImportLauf::kommissaere(xmlNodePtr root, const QString& wettbewerbId, const QString& art)
{
    for (xmlNodePtr k : Liste(root, QStringLiteral("Kommissaere"))) {
        schritt = QStringLiteral("Kommissär \"%1, %2\"").arg(kurz(Wert(k, QStringLiteral("Nachname"))), kurz(Wert(k, QStringLiteral("Vorname"))));
        const QString personId = kampfrichter(k);
        // An Eingesetzt without an equal typ in kommissaer gives an empty id; the code does not
        // stop here but passes it on to the insert.
        const QString rolle = m_rollen.value(Wert(k, QStringLiteral("Eingesetzt")));
        QList<db::Query*> ziele{&IBQSpielleiterEinfueg};
        if (art == QLatin1String("Turnier"))
            ziele << &IBQKorvatSpiel_SpielleiterEinfueg;
        for (db::Query* q : ziele) {
            q->setParam("wettbewerb_id", wettbewerbId);
            q->setParam("person_id", personId);
            q->setParam("kommissaer_id", rolle);
            q->exec();
        }
    }
}

// Inserts each matchday and then its referees, which need the id returned for it. The venue is
// looked up or created first; a club created along with it is given an empty LV_Id, unlike one
// created for the venue of the competition, which gets 1.
void ImportLauf::spieltage(xmlNodePtr root, const QString& wettbewerbId, const QString& art)
{
    for (xmlNodePtr t : Liste(root, QStringLiteral("Spieltage"))) {
        const QString tag = Wert(t, QStringLiteral("Tag")), ort = Wert(t, QStringLiteral("Ort"));
        const QString ortId = austragungsort(platform::xml::element(t, QStringLiteral("Austragungsort")), QString());
        // Set after austragungsort(), which may overwrite it.
        schritt = QStringLiteral("Spieltag %1 (Ort %2)").arg(kurz(tag), kurz(ort));
        auto& q = IBQSpieltagEinfueg;
        q.setParam("wettbewerb_id", wettbewerbId);
        q.setParam("spieltag", tag);
        q.setParam("spieltag2", ort);
        q.setParam("datum", Wert(t, QStringLiteral("Datum")));
        q.setParam("beginn", Wert(t, QStringLiteral("Beginn")));
        q.setParam("gruppe1", Wert(t, QStringLiteral("Gruppe1")));
        q.setParam("gruppe2", Wert(t, QStringLiteral("Gruppe2")));
        q.setParam("token", Wert(t, QStringLiteral("Token")));
        q.setParam("austragungsorte_id", ortId);
        q.setParam("verantwortlich", Wert(t, QStringLiteral("Verantwortlich")));
        q.setParam("bemerkungen", Wert(t, QStringLiteral("Bemerkungen")));
        q.exec();
        const QString spieltagId = q.text("spieltage_id");

        for (xmlNodePtr k : platform::xml::elements(t, QStringLiteral("Kommissaer"))) {
            schritt = QStringLiteral("Kommissär \"%1, %2\" des Spieltags %3")
                          .arg(kurz(Wert(k, QStringLiteral("Nachname"))), kurz(Wert(k, QStringLiteral("Vorname"))), kurz(tag));
            const QString personId = kampfrichter(k);
            const QString rolle = m_rollen.value(Wert(k, QStringLiteral("Eingesetzt")));
            IBQSpielleiterSpieltagEinfueg.setParam("spieltage_id", spieltagId);
            IBQSpielleiterSpieltagEinfueg.setParam("person_id", personId);
            IBQSpielleiterSpieltagEinfueg.setParam("kommissaer_id", rolle);
            IBQSpielleiterSpieltagEinfueg.exec();
            // kommissaere() writes this table only for a Turnier, so for a Liga its rows come from
            // here.
            if (art == QLatin1String("Liga")) {
                auto& l = IBQKorvatSpiel_SpielleiterEinfueg;
                l.setParam("wettbewerb_id", wettbewerbId);
                l.setParam("person_id", personId);
                l.setParam("kommissaer_id", rolle);
                l.exec();
            }
        }
    }
}

}

// Sets up the export queries on the local connection; the import uses its own ones in ImportLauf.
// Left joins keep a team or venue whose club is missing, while the inner joins drop a referee
// entry without a person or role. Teams, athletes, games and matchdays end their sort order with
// an id, so that rows with equal values come out in a fixed order.
TFormWettbewerbImport::TFormWettbewerbImport(QWidget* owner, TDMKorvatSpiel* dm)
    : QWidget(owner, Qt::Window),
      IBQWettb(modul(dm).IBDBKorvat,
               "select w.*, d.text from wettbewerb w join disziplin d on d.diszi_id = w.diszi_id where w.id = :Wettbewerb"),
      IBQAustragungsortWettb(modul(dm).IBDBKorvat,
               "select a.hallenname, a.strasse, a.plz, v.vereinsname, a.ort, a.telnr from wettbewerb w "
               "join austragungsorte a on a.austragungsorte_id = w.ort left join vereine v on v.vereine_id = a.vereine_id "
               "where w.id = :Wettbewerb"),
      IBQMannschaften(modul(dm).IBDBKorvat,
               "select m.mannschaften_id, m.name, m.gesetzt, m.ausserkonkurrenz, v.vereinsname, v.anzeigename, v.lv_id, "
               "l.name as LVName, l.name_kurz as LVNamekurz from mannschaften m "
               "left join vereine v on v.vereine_id = m.vereine_id left join lv l on l.lv_id = v.lv_id "
               "where m.wettbewerb_id = :wettbewerb order by m.gesetzt, m.mannschaften_id"),
      IBQSportler(modul(dm).IBDBKorvat,
               "select p.* from mannschaft_person mp join person p on p.person_id = mp.person_id "
               "where mp.mannschaft_id = :Mannschaft order by p.name, p.vorname, p.person_id"),
      IBQSpiele(modul(dm).IBDBKorvat,
               "select * from spiele where wettbewerb_id = :Wettbewerb order by reihenfolge, spiel_id"),
      IBQSpielleiter(modul(dm).IBDBKorvat,
               "select ws.wettbewerb_id, p.name, p.vorname, k.typ from wettbewerb_spielleiter ws "
               "join person p on p.person_id = ws.person_id join kommissaer k on k.kommissaer_id = ws.kommissaer_id "
               "where ws.wettbewerb_id = :Wettbewerb order by p.name, p.vorname, k.typ"),
      IBQSpieltage(modul(dm).IBDBKorvat,
               "select * from spieltage where wettbewerb_id = :Wettbewerb order by spieltag, spieltag2, spieltage_id"),
      IBQAustragungsort(modul(dm).IBDBKorvat,
               "select a.hallenname, a.strasse, a.plz, v.vereinsname, a.ort, a.telnr from spieltage s "
               "join austragungsorte a on a.austragungsorte_id = s.austragungsorte_id "
               "left join vereine v on v.vereine_id = a.vereine_id where s.spieltage_id = :Spieltag"),
      IBQSpielleiterSpieltag(modul(dm).IBDBKorvat,
               "select ss.spielleiter_spieltage_id, ss.spieltage_id, ss.person_id, k.typ, p.vollname, ss.kommissaer_id, "
               "p.name, p.vorname from spielleiter_spieltage ss join person p on p.person_id = ss.person_id "
               "join kommissaer k on k.kommissaer_id = ss.kommissaer_id where ss.spieltage_id = :Spieltag "
               "order by k.typ, p.vollname, ss.spielleiter_spieltage_id"),
      m_dm(&modul(dm))
{
    setObjectName(QStringLiteral("FormWettbewerbImport"));
    // Only a holder: it never appears, also not with its owner.
    setAttribute(Qt::WA_DontShowOnScreen);
    hide();
}

TFormWettbewerbImport::~TFormWettbewerbImport()
{
    // Callers let the global point to the holder they create; a newer one that has replaced this
    // is left in place.
    if (FormWettbewerbImport == this)
        FormWettbewerbImport = nullptr;
}

// The widget is never on screen and so makes a poor owner for a message box; the parent takes that
// part, or else the active window, which may be null.
QWidget* TFormWettbewerbImport::meldungsBesitzer() const
{
    return parentWidget() ? parentWidget() : QApplication::activeWindow();
}

// Returns true only after the commit. Wettbewerbsname is stored instead of the name in the file,
// and Abschluss, if given, may add rows on the same transaction. Refusals and errors derived from
// std::exception are shown here and returned as false, so the caller needs no message of its own.
bool TFormWettbewerbImport::WettbewerbImport(const QString& Dateiname, const QString& Wettbewerbsname,
                                             const std::function<void(db::Transaction&)>& Abschluss)
{
    WarteCursor cursor;
    // The busy cursor ends before the message box, which waits for the user.
    auto melde = [&](const QString& text, bool ok = false) {
        cursor.ende();
        ZeigeMeldung(meldungsBesitzer(), kImportCaption, text, ok);
    };
    // Set again only after a successful import, so a failed one does not leave the value of the
    // previous file.
    m_art.clear();

    QString fehler;
    XMLDokument = platform::xml::Document::parseFile(Dateiname, &fehler);
    if (XMLDokument.isNull()) {
        melde(QStringLiteral("Die Wettbewerbsdatei kann NICHT gelesen werden - Kein Import möglich!\n") + fehler);
        return false;
    }
    // Comes before the root is used, so that no value is imported from a document with entities or
    // an external DTD.
    if (wettbewerbxml::HatEntitaeten(XMLDokument)) {
        melde(QStringLiteral("Die Wettbewerbsdatei enthält Entitäten oder eine externe DTD - Kein Import möglich!"));
        return false;
    }
    if (!wettbewerbxml::IstWettbewerbsdatei(XMLDokument)) {
        melde(QStringLiteral("Keine Wettbewerbsdatei"));
        return false;
    }

    xmlNodePtr root = XMLDokument.root();
    xmlNodePtr daten = platform::xml::element(root, QStringLiteral("Wettbewerbsdaten"));
    const QString art = Wert(daten, QStringLiteral("Art"));
    // Declared outside the try block so that the handlers can still read schritt and decide when
    // the transaction ends.
    std::unique_ptr<ImportLauf> lauf;
    try {
        lauf = std::make_unique<ImportLauf>(m_dm->IBDBKorvat);
        lauf->schritt = QStringLiteral("Stammdaten");
        lauf->lies();
        // The discipline is not created when it is missing; the file is refused before the first
        // insert.
        const QString disziId = lauf->disziplin(Wert(daten, QStringLiteral("Spielklasse")));
        if (disziId.isEmpty())
            throw Abweisung{QStringLiteral("Spielklasse ist NICHT in den Stammdaten vorhanden - Kein Import möglich!")};

        // The order follows the ids: the competition needs the venue, teams and matchdays need the
        // competition, and games need the teams.
        const QString ortId = lauf->austragungsort(platform::xml::element(daten, QStringLiteral("Austragungsort")), QStringLiteral("1"));
        const QString wettbewerbId = lauf->wettbewerb(daten, Wettbewerbsname, disziId, ortId);
        lauf->mannschaften(root, wettbewerbId);
        lauf->spiele(root, wettbewerbId);
        lauf->kommissaere(root, wettbewerbId, art);
        lauf->spieltage(root, wettbewerbId, art);
        // An exception from Abschluss undoes the competition too, since nothing is committed yet.
        if (Abschluss) {
            lauf->schritt = QStringLiteral("Einstellungen");
            Abschluss(lauf->tr);
        }
        lauf->schritt = QStringLiteral("Abschluss");
        lauf->tr.commit();
    } catch (const Abweisung& a) {
        // Ends the transaction before the message box, so that it does not stay open while the
        // user reads.
        lauf.reset();
        melde(a.text);
        return false;
    } catch (const std::exception& e) {
        // Copied before the reset, because schritt lives in lauf. An empty lauf means that its
        // construction already failed.
        const QString schritt = lauf ? lauf->schritt : QStringLiteral("Verbindung");
        const QString meldung = dynamic_cast<const db::Error*>(&e) ? static_cast<const db::Error&>(e).message()
                                                                   : QString::fromUtf8(e.what());
        lauf.reset();   // rolls everything back before the message
        melde(QStringLiteral("Import bei %1 abgebrochen, es wurde nichts importiert!\n%2").arg(schritt, meldung.trimmed()));
        return false;
    }
    lauf.reset();
    m_art = art;
    melde(art == QLatin1String("Turnier") ? QStringLiteral("Turnier wurde erfolgreich importiert !")
                                          : QStringLiteral("Spieltag wurde erfolgreich importiert !"),
          true);
    return true;
}

// Builds the document for the competition in Wettbewerb and writes it to Dateiname. Returns false
// without touching the file when the query finds no such competition, and throws
// std::runtime_error when the file can't be written. With Meldungsfenster the schema check and the
// success message follow here; the upload passes false because it checks the file itself.
bool TFormWettbewerbImport::WettbewerbExport(const QString& Dateiname, bool Meldungsfenster)
{
    using platform::xml::setAttribute;
    using wettbewerbxml::Schreibwert;
    WarteCursor cursor;

    XMLDokument = platform::xml::Document();
    xmlNodePtr root = XMLDokument.setRoot(wettbewerbxml::kRoot);
    setAttribute(root, QStringLiteral("xsi:noNamespaceSchemaLocation"),
                 Installation::current().schemaBaseUrl + wettbewerbxml::kSchemaDatei);
    setAttribute(root, QStringLiteral("xmlns:xsi"), wettbewerbxml::kXsiNamespace);
    addElement(root, QStringLiteral("Hauptversion"), QStringLiteral("1"));
    addElement(root, QStringLiteral("Nebenversion"), QStringLiteral("2"));
    addElement(root, QStringLiteral("DatumZeit"), wettbewerbxml::DatumZeit(QDateTime::currentDateTime()));
    xmlNodePtr daten = addElement(root, QStringLiteral("Wettbewerbsdaten"));

    IBQWettb.setParam("Wettbewerb", Wettbewerb);
    IBQWettb.open();
    if (IBQWettb.isEmpty())
        return false;

    // Values of a row: trimmed, or exactly as held for the venue groups, the responsible person
    // and a game's order number.
    auto feld = [](xmlNodePtr parent, const QString& name, const db::Query& q, const QString& spalte, bool trimmen = true) {
        addElement(parent, name, Schreibwert(q.text(spalte), trimmen));
    };
    using Felder = std::initializer_list<std::pair<const char*, const char*>>;   // element, column
    // Writes one child for each pair in list order; pairs are needed because names differ, as with
    // Spielort from spieltag2 or UCI-Id from splizenz.
    auto felder = [&](xmlNodePtr parent, const db::Query& q, Felder liste) {
        for (const auto& [element, spalte] : liste)
            feld(parent, QString::fromLatin1(element), q, QString::fromLatin1(spalte));
    };
    auto austragungsort = [&](xmlNodePtr parent, db::Query& q) {
        xmlNodePtr ort = addElement(parent, QStringLiteral("Austragungsort"));
        // Without a venue row the group is still written with its six children, all empty, so that
        // the structure of the file stays the same.
        const bool da = !q.isEmpty();
        const std::pair<const char*, const char*> kinder[] = {{"Hallenname", "hallenname"}, {"Strasse", "strasse"}, {"PLZ", "plz"},
                                                              {"Ort", "ort"}, {"TelNr", "telnr"}, {"Verein", "vereinsname"}};
        for (const auto& [element, spalte] : kinder)
            addElement(ort, QString::fromLatin1(element), da ? Schreibwert(q.text(QString::fromLatin1(spalte)), false) : QString());
    };
    auto kommissaer = [&](xmlNodePtr parent, const db::Query& q) {
        xmlNodePtr k = addElement(parent, QStringLiteral("Kommissaer"));
        felder(k, q, {{"Nachname", "name"}, {"Vorname", "vorname"}, {"Eingesetzt", "typ"}});
    };

    felder(daten, IBQWettb,
           {{"Wettbewerbsname", "wettbewerbsname"}, {"DateinameLive", "dateinamelive"}, {"Code", "token"}, {"Datum", "datum"},
            {"Beginn", "beginn"}, {"Veranstalter", "veranstalter"}, {"Ausrichter", "ausrichter"}, {"Spielklasse", "text"},
            {"Art", "art"}, {"Bemerkungen", "bemerkungen"}});
    // Taken from the member and not from the database, so the upload can send what was typed into
    // its field without storing it locally.
    addElement(daten, QStringLiteral("Verantwortlicher"), Schreibwert(Verantwortlich, false));
    IBQAustragungsortWettb.setParam("Wettbewerb", IBQWettb.text("id"));
    IBQAustragungsortWettb.open();
    austragungsort(daten, IBQAustragungsortWettb);

    xmlNodePtr mannschaften = addElement(root, QStringLiteral("Mannschaften"));
    IBQMannschaften.setParam("wettbewerb", Wettbewerb);
    IBQMannschaften.open();
    for (auto& m = IBQMannschaften; !m.eof(); m.next()) {
        xmlNodePtr e = addElement(mannschaften, QStringLiteral("Mannschaft"));
        felder(e, m, {{"Mannschaftsname", "name"}, {"Verein", "vereinsname"}, {"LV", "LVName"}, {"Gesetzt", "gesetzt"},
                      {"Ausserkonkurrenz", "ausserkonkurrenz"}});
        addElement(e, QStringLiteral("Spielt"), QStringLiteral("0"));
        // The athletes are read again for each team; IBQSportler is a query of its own, so the
        // loop over IBQMannschaften keeps its position.
        IBQSportler.setParam("Mannschaft", m.text("mannschaften_id"));
        IBQSportler.open();
        for (auto& s = IBQSportler; !s.eof(); s.next()) {
            felder(addElement(e, QStringLiteral("Sportler")), s,
                   {{"Nachname", "name"}, {"Vorname", "vorname"}, {"Gebdat", "gebdat"}, {"Strasse", "strasse"}, {"PLZ", "plz"},
                    {"LKZ", "lkz"}, {"Ort", "ort"}, {"Telefon", "telefon"}, {"Fax", "fax"}, {"Mobil", "mobil"}, {"EMail", "email"},
                    {"KRLizenz", "krlizenz"}, {"UCI-Id", "splizenz"}, {"IstKampfrichter", "istkampfrichter"},
                    {"IstSportler", "istsportler"}, {"Art", "art"}, {"IstVereinsAdresse", "istvereinsadresse"},
                    {"IstStaffelleiter", "iststaffelleiter"}, {"WQVLizenz", "wqvlizenz"}});
        }
    }

    xmlNodePtr spiele = addElement(root, QStringLiteral("Spiele"));
    IBQSpiele.setParam("Wettbewerb", Wettbewerb);
    IBQSpiele.open();
    for (auto& s = IBQSpiele; !s.eof(); s.next()) {
        xmlNodePtr e = addElement(spiele, QStringLiteral("Spiel"));
        feld(e, QStringLiteral("Spielname"), s, QStringLiteral("spielname"));
        // The order number goes out as stored, so it is written apart from the trimmed fields,
        // right after Spielname.
        feld(e, QStringLiteral("Reihenfolge"), s, QStringLiteral("reihenfolge"), false);
        felder(e, s,
               {{"Mannschaft1", "mannschaft1"}, {"Mannschaft2", "mannschaft2"}, {"Tore1", "tore1"}, {"Tore2", "tore2"},
                {"Gespielt", "gespielt"}, {"Art", "art"}, {"Spieltag", "spieltag"}, {"Spielort", "spieltag2"},
                {"Nichtanwesend1", "nichtanwesend1"}, {"Nichtanwesend2", "nichtanwesend2"}});
    }

    xmlNodePtr kommissaere = addElement(root, QStringLiteral("Kommissaere"));
    // These are the referees of wettbewerb_spielleiter; those of single matchdays follow inside
    // each Spieltag.
    IBQSpielleiter.setParam("Wettbewerb", Wettbewerb);
    IBQSpielleiter.open();
    for (auto& k = IBQSpielleiter; !k.eof(); k.next())
        kommissaer(kommissaere, k);

    xmlNodePtr spieltage = addElement(root, QStringLiteral("Spieltage"));
    IBQSpieltage.setParam("Wettbewerb", Wettbewerb);
    IBQSpieltage.open();
    for (auto& t = IBQSpieltage; !t.eof(); t.next()) {
        xmlNodePtr e = addElement(spieltage, QStringLiteral("Spieltag"));
        // The venue stands between Datum and Beginn, so the matchday's fields are written in two
        // parts.
        felder(e, t, {{"Tag", "spieltag"}, {"Ort", "spieltag2"}, {"Datum", "datum"}});
        IBQAustragungsort.setParam("Spieltag", t.text("spieltage_id"));
        IBQAustragungsort.open();
        austragungsort(e, IBQAustragungsort);
        felder(e, t, {{"Beginn", "beginn"}, {"Gruppe1", "gruppe1"}, {"Gruppe2", "gruppe2"}, {"Token", "token"},
                      {"Verantwortlich", "verantwortlich"}, {"Bemerkungen", "bemerkungen"}});
        IBQSpielleiterSpieltag.setParam("Spieltag", t.text("spieltage_id"));
        IBQSpielleiterSpieltag.open();
        for (auto& k = IBQSpielleiterSpieltag; !k.eof(); k.next())
            kommissaer(e, k);
    }

    // QSaveFile writes to a temporary file and puts it in place with commit(), so a failed export
    // leaves an earlier file as it was. Opening, a short write and the commit are each tested.
    QSaveFile datei(Dateiname);
    const QByteArray bytes = XMLDokument.toUtf8(true);
    if (!datei.open(QIODevice::WriteOnly) || datei.write(bytes) != bytes.size() || !datei.commit())
        throw std::runtime_error(QStringLiteral("%1 kann NICHT geschrieben werden: %2").arg(Dateiname, datei.errorString()).toStdString());
    cursor.ende();

    if (Meldungsfenster) {
        // The check is given the name of the finished file, so it can come only after the commit;
        // a file that fails it is deleted again.
        if (m_dm->XMLCheck(Dateiname, wettbewerbxml::kSchemaDatei))
            ZeigeMeldung(meldungsBesitzer(), kExportCaption, QStringLiteral("Spieltag wurde erfolgreich exportiert!"), true);
        else
            QFile::remove(Dateiname);
    }
    return true;
}

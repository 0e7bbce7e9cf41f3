/*
 * Sends the local competition's results to the federation: the importer class writes them as XML
 * into the program folder, the file is checked against the schema, and its bytes go as a blob into
 * the row found for the code. hochladen() runs these steps in that order and names the current one
 * in m_schritt, which BitBtnUploadClick() puts into the error message. The dialog stays open after
 * an upload, so each click opens the federation connection anew and closes it when the attempt is
 * over.
 */
#include "exchange/koupload.h"
#include "common/feldwert.h"
#include "common/mifehler.h"
#include "exchange/austausch.h"
#include "exchange/kowettbewerbimport.h"
#include "exchange/wettbewerbxml.h"
#include "matchday/dmkospiel.h"
#include "matchday/miloeschabfrage.h"
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <stdexcept>

TFormUpload* FormUpload = nullptr;

namespace {

const QString kExportDatei = QStringLiteral("exportspielergebnisse.xml");
const QString kUploadThema = QStringLiteral("KorvatSpielErgebnisse Upload");
const QString kUploadCaption = kUploadThema + QStringLiteral("   ---   Meldung");

// Returns the whole file as one byte array, read in blocks; errors in opening or reading are
// thrown as std::runtime_error with the path.
QByteArray liesDatei(const QString& pfad)
{
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("%1: %2").arg(pfad, f.errorString()).toStdString());
    QByteArray inhalt;
    while (!f.atEnd()) {
        const QByteArray block = f.read(austausch::kBlockGroesse);
        // An empty block counts as a failure only together with an error state of the file.
        if (block.isEmpty() && f.error() != QFileDevice::NoError)
            throw std::runtime_error(QStringLiteral("%1: %2").arg(pfad, f.errorString()).toStdString());
        inhalt += block;
    }
    return inhalt;
}


}

TFormUpload::TFormUpload(QWidget* owner)
    : TAktivierungsDialog(owner),
      IBQVerantwortlich(austausch::DatenModul().IBDBKorvat,
                        "select spieltage_id, verantwortlich from spieltage where spieltage_id = :Spieltag"),
      m_dm(austausch::DatenModul())
{
    setObjectName(QStringLiteral("FormUpload"));
    setWindowTitle(QStringLiteral("Upload Daten"));

    using namespace austausch;
    LToken = Beschriftung(this, QStringLiteral("LToken"), QStringLiteral("Code:"));
    EToken = Eingabefeld(this, QStringLiteral("EToken"), 50, LToken);
    LVerantwortlich = Beschriftung(this, QStringLiteral("LVerantwortlich"), QStringLiteral("Verantwortllch:"));
    EVerantwortlich = Eingabefeld(this, QStringLiteral("EVerantwortlich"), 100, LVerantwortlich);
    BitBtnUpload = Knopf(this, QStringLiteral("BitBtnUpload"), QStringLiteral("&Upload"));
    BitBtnAbbrechen = Knopf(this, QStringLiteral("BitBtnAbbrechen"), QStringLiteral("&Abbrechen"));
    Anordnen(this, {{LToken, EToken}, {LVerantwortlich, EVerantwortlich}}, BitBtnUpload, BitBtnAbbrechen);
    connect(BitBtnUpload, &QPushButton::clicked, this, &TFormUpload::BitBtnUploadClick);
    FormCreate();
}

TFormUpload::~TFormUpload()
{
    // A newer dialog may already have taken over the global pointer, which then stays as it is.
    if (FormUpload == this)
        FormUpload = nullptr;
}

void TFormUpload::FormCreate() { EVerantwortlich->clear(); }

void TFormUpload::FormActivate()
{
    m_dm.IBQKorvatSpiel.open();
    IBQVerantwortlich.setParam("Spieltag", Spieltag);
    IBQVerantwortlich.open();
    // A matchday without a row shows an empty field. hochladen() reads the value back with
    // Gespeichert(), so both calls must work on the same field.
    feldwert::Zeige(EVerantwortlich, IBQVerantwortlich.isEmpty() ? QString() : IBQVerantwortlich.text("Verantwortlich"));
}

void TFormUpload::BitBtnUploadClick()
{
    // DatenGeladen() gates the upload: when it returns false, nothing is exported or sent.
    if (!DatenGeladen(QStringLiteral("Upload")))
        return;
    try {
        hochladen();
    } catch (...) {
        m_dm.IBDBExtern.close();
        austausch::MeldeFehler(this, m_schritt);
    }
}

void TFormUpload::hochladen()
{
    m_schritt = QStringLiteral("bei der Prüfung der Verbindung");
    if (!m_dm.InternetOK(TDMKorvatSpiel::TestHost())) {
        ZeigeMeldung(this, austausch::kKorvatSpielCaption, QStringLiteral("Keine Internetverbindung vorhanden!!!"));
        return;
    }
    if (!FrageJaNein(this, QStringLiteral("KorvatSpiel-Meldung"),
                     QStringLiteral("Wollen Sie die Ergebnisse von \"") + Wettbewerbsname + QStringLiteral("\" wirklich hochladen?")))
        return;

    m_schritt = QStringLiteral("beim Export der Ergebnisse");
    const QString pfad = austausch::ProgrammDatei(kExportDatei);
    // Without this, an export that ends before writing would leave the file of an earlier upload
    // here, and that one would be checked and sent.
    QFile::remove(pfad);
    {
        FormWettbewerbImport = new TFormWettbewerbImport(this, &m_dm);
        std::unique_ptr<TFormWettbewerbImport> holder(FormWettbewerbImport);
        holder->Wettbewerb = Wettbewerb;
        // What the fields show in part goes out as stored while untouched.
        holder->Verantwortlich = feldwert::Gespeichert(EVerantwortlich).value_or(EVerantwortlich->text());
        // The false leaves out the exporter's own schema check and messages; the check follows
        // below, where a failure must also close the federation connection.
        holder->WettbewerbExport(pfad, false);
    }

    m_schritt = QStringLiteral("bei der Verbindung zur Verbandsdatenbank");
    m_dm.IBDBExtern.close();
    m_dm.IBDBExtern.open();

    m_schritt = QStringLiteral("bei der Prüfung der Ergebnisdatei");
    // A file that fails the schema check never reaches the federation row.
    if (!m_dm.XMLCheck(pfad, wettbewerbxml::kSchemaDatei)) {
        m_dm.IBDBExtern.close();
        return;
    }

    m_schritt = QStringLiteral("bei der Suche nach dem Code in der Verbandsdatenbank");
    auto& ziel = m_dm.IBQSpieltagExternVorhanden;
    ziel.setParam("Token", Getrimmt(feldwert::Gespeichert(EToken).value_or(EToken->text())));
    ziel.open();

    // Only a single row that is not expired is written to: 0 rows and 2 or more rows end in a
    // message, and 1 row with Tokenabgelaufen 1 in a refusal.
    const int zeilen = ziel.recordCount();
    if (zeilen == 0) {
        ZeigeMeldung(this, kUploadCaption, QStringLiteral("Kein Wettbewerb zum Hochladen der Ergebnisse/Protokolle gefunden!"), true);
    } else if (zeilen == 1 && ziel.text("Tokenabgelaufen") == QLatin1String("1")) {
        ZeigeMeldung(this, kUploadCaption,
                     QStringLiteral("Zeit zum Senden an Staffelleiter ist abgelaufen, Hochladen der Ergebnisse/Protokolle nicht mehr möglich!"),
                     true);
        m_dm.IBDBExtern.close();
        return;
    } else if (zeilen == 1) {
        m_schritt = QStringLiteral("beim Hochladen der Ergebnisse");
        {
            WarteCursor cursor;
            auto& u = m_dm.IBUSpieltagExternVorhanden;
            u.setParam("UPLOADZEITPUNKT", QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
            u.setParamBlob("XMLDATEIERGEBNIS", liesDatei(pfad));
            // The keys come from the row just read and not from the input field, so the update
            // addresses the row that was tested above.
            u.setParam("OLD_TOKEN", ziel.text("Token"));
            u.setParam("OLD_ART", ziel.text("Art"));
            u.exec();
            // The commit comes before the test of the written row and the success message, so
            // success is reported only after the results are stored.
            ziel.transaction().commit();
        }
        // A row the federation removed after the look-up takes nothing: the results did not arrive.
        if (feldwert::ZeileGeschrieben(this, m_dm.IBUSpieltagExternVorhanden, kUploadThema,
                                       QStringLiteral("Daten konnten NICHT hochgeladen werden: Code nicht mehr vorhanden!"), true, true))
            ZeigeMeldung(this, kUploadCaption,
                         QStringLiteral("Ergebnisse/Protokolle zu ") + Wettbewerbsname + QStringLiteral(" erfolgreich hochgeladen!"), true);
    } else {
        ZeigeMeldung(this, kUploadCaption, QStringLiteral("Daten konnten NICHT hochgeladen werden: Code mehrmals vorhanden!"),
                     true, true);
    }
    m_dm.IBDBExtern.close();
}

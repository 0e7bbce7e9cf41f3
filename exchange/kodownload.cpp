/*
 * Lets the user enter a code, fetches the matching competition row from the federation database
 * and hands its XML to the importer. A click runs herunterladen(), which checks the input, the
 * connectivity, the program version and the code before it writes the file and imports it. Each
 * stage first puts its name into m_schritt, because an exception ends up in the handler of
 * BitBtnDownLoadClick(), which reports that name. The federation connection is opened for a
 * download and closed with the dialog or on an error; a version mismatch ends the whole program.
 */
#include "exchange/kodownload.h"
#include "common/mifehler.h"
#include "common/versionen.h"
#include "db/transaction.h"
#include "exchange/austausch.h"
#include "exchange/kowettbewerbimport.h"
#include "matchday/dmkospiel.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <stdexcept>

TFormDownload* FormDownload = nullptr;

using austausch::kKorvatSpielCaption;

namespace {

const QString kDownloadDatei = QStringLiteral("download.xml");

QString eigenesProgramm() { return QCoreApplication::applicationFilePath(); }

// Replaces the file at pfad with inhalt and throws std::runtime_error with the path and Qt's error
// text when opening or writing fails. Empty content skips the loop and leaves a file of size 0,
// which herunterladen() then detects.
void schreibeDatei(const QString& pfad, const QByteArray& inhalt)
{
    QFile::remove(pfad);
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("%1: %2").arg(pfad, f.errorString()).toStdString());
    for (qint64 pos = 0; pos < inhalt.size(); pos += austausch::kBlockGroesse) {
        // The last block is the remainder: 2500000 bytes go out as 1048576, 1048576 and 402848.
        const qint64 n = qMin(austausch::kBlockGroesse, qint64(inhalt.size()) - pos);
        if (f.write(inhalt.constData() + pos, n) != n)
            throw std::runtime_error(QStringLiteral("%1: %2").arg(pfad, f.errorString()).toStdString());
    }
    f.close();
}

}

// The look-up takes only rows of art 'Spieltag' whose expiry flag is null, '0' or empty and whose
// validity range includes today; a null bound leaves that side open. Both queries sit on the
// federation connection, so herunterladen() opens that connection first.
TFormDownload::TFormDownload(QWidget* owner)
    : QDialog(owner),
      IBQWettbewerbExtern(austausch::DatenModul().IBDBExtern,
          "select * from wettbewerbextern where token = :Token and art = 'Spieltag' "
          "and (tokenabgelaufen is null or tokenabgelaufen = '0' or tokenabgelaufen = '') "
          "and (gueltigbis is null or gueltigbis >= current_date) "
          "and (gueltigvon is null or gueltigvon <= current_date)"),
      IBQSoftwareVersionExtern(austausch::DatenModul().IBDBExtern,
          "select datenbank from softwareversion where application = 'korvatspiel'"),
      m_dm(austausch::DatenModul())
{
    setObjectName(QStringLiteral("FormDownload"));
    setWindowTitle(QStringLiteral("Download Daten"));

    using namespace austausch;
    LToken = Beschriftung(this, QStringLiteral("LToken"), QStringLiteral("Code:"));
    EToken = Eingabefeld(this, QStringLiteral("EToken"), 40, LToken);
    BitBtnDownLoad = Knopf(this, QStringLiteral("BitBtnDownLoad"), QStringLiteral("&Download"));
    BitBtnAbbrechen = Knopf(this, QStringLiteral("BitBtnAbbrechen"), QStringLiteral("&Abbrechen"));
    Anordnen(this, {{LToken, EToken}}, BitBtnDownLoad, BitBtnAbbrechen);
    connect(BitBtnDownLoad, &QPushButton::clicked, this, &TFormDownload::BitBtnDownLoadClick);
    FormCreate();
}

TFormDownload::~TFormDownload()
{
    FormDeactivate();
    if (FormDownload == this)
        FormDownload = nullptr;
}

void TFormDownload::FormCreate() { EToken->clear(); }

void TFormDownload::FormActivate() { EToken->setFocus(); }

void TFormDownload::FormDeactivate() { m_dm.IBDBExtern.close(); }

void TFormDownload::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The focus is set once per opening, not on each later show event; done() clears the flag for
    // the next exec().
    if (!m_aktiviert) {
        m_aktiviert = true;
        FormActivate();
    }
}

void TFormDownload::done(int r)
{
    // QDialog's accept() and reject() lead here too, so closing the dialog also closes the
    // federation connection.
    FormDeactivate();
    m_aktiviert = false;
    QDialog::done(r);
}

void TFormDownload::beenden()
{
    // Set before done(), since the caller reads it once exec() has returned. BeendeProgramm()
    // comes last, after both databases are closed.
    ProgrammBeenden = true;
    m_dm.IBDBExtern.close();
    m_dm.IBDBKorvat.close();
    done(QDialog::Rejected);
    austausch::BeendeProgramm();
}

void TFormDownload::BitBtnDownLoadClick()
{
    setResult(0);
    try {
        herunterladen();
    } catch (...) {
        // The connection is closed before the message box waits for the user. The dialog stays
        // open for another try.
        m_dm.IBDBExtern.close();
        austausch::MeldeFehler(this, m_schritt);
    }
}

void TFormDownload::herunterladen()
{
    m_schritt = QStringLiteral("bei der Prüfung der Eingabe");
    if (Getrimmt(EToken->text()).isEmpty()) {
        ZeigeMeldung(this, kKorvatSpielCaption, QStringLiteral("Code darf NICHT leer sein!!!"));
        return;
    }
    if (!m_dm.InternetOK(TDMKorvatSpiel::TestHost())) {
        ZeigeMeldung(this, kKorvatSpielCaption, QStringLiteral("Keine Internetverbindung vorhanden!!!"));
        return;
    }

    WarteCursor cursor;
    m_schritt = QStringLiteral("bei der Verbindung zur Verbandsdatenbank");
    // Closing first gives each attempt a new connection, also when an earlier try returned with
    // the old one open, as after a code that was not found.
    m_dm.IBDBExtern.close();
    m_dm.IBDBExtern.open();

    m_schritt = QStringLiteral("bei der Versionsprüfung mit der Verbandsdatenbank");
    IBQSoftwareVersionExtern.open();
    const QString datenbank = IBQSoftwareVersionExtern.isEmpty() ? QString() : IBQSoftwareVersionExtern.text("Datenbank");
    // The match must be exact. A missing row gives an empty string, which differs from a filled
    // version text and so ends the program as well.
    if (datenbank != DateiVersionKurz(eigenesProgramm())) {
        cursor.ende();
        ZeigeMeldung(this, QStringLiteral("Korvatspiel   ---   Meldung"),
                     QStringLiteral("Die Version des Programms passt NICHT, bitte downloaden Sie zuerst Korvat-Spiel neu!"));
        beenden();
        return;
    }

    m_schritt = QStringLiteral("bei der Suche nach dem Code in der Verbandsdatenbank");
    IBQWettbewerbExtern.setParam("Token", EToken->text());
    IBQWettbewerbExtern.open();
    // 0 rows mean an unknown or expired code, 2 or more an ambiguous one; only exactly 1 row says
    // which XML to store.
    if (IBQWettbewerbExtern.recordCount() != 1) {
        cursor.ende();
        ZeigeMeldung(this, QStringLiteral("Download   ---   Meldung"),
                     QStringLiteral("Der eingegebene Code ist NICHT eindeutig oder Gültigkeit ist abgelaufen, kein Download möglich!"));
        return;
    }

    m_schritt = QStringLiteral("beim Schreiben von ") + kDownloadDatei;
    const QString pfad = austausch::ProgrammDatei(kDownloadDatei);
    schreibeDatei(pfad, IBQWettbewerbExtern.blob("XMLDatei"));
    if (QFileInfo(pfad).size() == 0) {
        cursor.ende();
        ZeigeMeldung(this, kKorvatSpielCaption, QStringLiteral("Download konnte NICHT durchgeführt werden!!!"));
        return;
    }
    const QString wettbewerbsname = IBQWettbewerbExtern.text("Wettbewerbsname");
    const QString apilink = IBQWettbewerbExtern.text("apilink");
    cursor.ende();

    // The competition and its settings row are stored together or not at all, so that a failed
    // download leaves the database empty for the next try. The import reports its outcome itself.
    m_schritt = QStringLiteral("beim Import");
    bool importiert = false;
    {
        // The holder owns the importer, so it is deleted at the end of this block and not only
        // with its parent dialog.
        FormWettbewerbImport = new TFormWettbewerbImport(this, &m_dm);
        std::unique_ptr<TFormWettbewerbImport> holder(FormWettbewerbImport);
        const QString token = EToken->text();
        // The callback runs inside WettbewerbImport() before its commit. It builds a new query on
        // that transaction from the SQL text of the data module's query, so the settings row
        // belongs to the same all-or-nothing run.
        importiert = holder->WettbewerbImport(pfad, wettbewerbsname, [&](db::Transaction& tr) {
            db::Query IBQKorvatSpielEinfueg(tr, m_dm.IBQKorvatSpielEinfueg.sql());
            IBQKorvatSpielEinfueg.setParam("Token", token);
            IBQKorvatSpielEinfueg.setParam("apilink", apilink);
            IBQKorvatSpielEinfueg.exec();
        });
    }
    if (importiert)
        accept();
}

bool VersionFuerDownloadAktuell(QWidget* owner)
{
    TDMKorvatSpiel& dm = austausch::DatenModul();
    if (!dm.InternetOK(TDMKorvatSpiel::TestHost()))
        return true;
    try {
        WarteCursor cursor;
        dm.IBDBExtern.open();
        dm.IBQSoftwareVersionKorvatSpiel.open();
        const QString version = dm.IBQSoftwareVersionKorvatSpiel.isEmpty() ? QString()
                                                                           : dm.IBQSoftwareVersionKorvatSpiel.text("Version");
        const bool aelter = CompareFileVersion(FileVersionToString(QCoreApplication::applicationFilePath()), version) < 0;
        dm.IBDBExtern.close();
        cursor.ende();
        if (aelter) {
            ZeigeMeldung(owner, kKorvatSpielCaption,
                         QStringLiteral("Der Korvat Matchepult muss erst neu heruntergeladen und das Setup ausgeführt werden !"), true);
            dm.IBDBExtern.close();
            dm.IBDBKorvat.close();
            return false;
        }
    } catch (...) {
        dm.IBDBExtern.close();
        austausch::MeldeFehler(owner, QStringLiteral("bei der Versionsprüfung mit der Verbandsdatenbank"));
    }
    return true;
}

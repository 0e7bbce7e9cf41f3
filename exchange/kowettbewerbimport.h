#pragma once
#include "db/query.h"
#include "platform/xml.h"
#include <QString>
#include <QWidget>
#include <functional>

class TDMKorvatSpiel;
namespace db { class Transaction; }

// Holder of the competition import and export. The download and upload dialogs create one with
// themselves as owner, call one routine and release it; it is never shown.
//
//   TFormWettbewerbImport holder(this);
//   holder.WettbewerbImport(path, name);          // true when the competition is stored
//
//   holder.Wettbewerb = id; holder.Verantwortlich = text;
//   holder.WettbewerbExport(path, false);          // true when the file was written
//
// The data module is DMKorvatSpiel unless one is given; all local statements run on its
// IBDBKorvat. Messages appear over the owner.
class TFormWettbewerbImport : public QWidget {
    Q_OBJECT
public:
    explicit TFormWettbewerbImport(QWidget* owner = nullptr, TDMKorvatSpiel* dm = nullptr);
    ~TFormWettbewerbImport() override;

    // Read by the export.
    QString Wettbewerb;       // wettbewerb.id of the competition to export
    QString Verantwortlich;   // written unchanged as Wettbewerbsdaten/Verantwortlicher

    // Reads the competition file Dateiname into the local database under the name
    // Wettbewerbsname, all in one transaction: on a refusal or any error nothing of it stays.
    // Abschluss, when given, writes what belongs to the competition on that same transaction
    // before it is committed (the download's settings row). Every outcome is reported in a
    // message box ("Wettbewerb Importieren - Meldung"), success only once all is committed; the
    // result tells whether the competition was stored.
    bool WettbewerbImport(const QString& Dateiname, const QString& Wettbewerbsname,
                          const std::function<void(db::Transaction&)>& Abschluss = {});

    // Writes the competition Wettbewerb as a competition file Dateiname (replacing it). With
    // Meldungsfenster the file is validated against korvatwettbewerb.xsd and reported, or deleted
    // when not valid. False without a file when there is no such competition (no message).
    // Database and file errors are thrown (db::Error, std::runtime_error).
    bool WettbewerbExport(const QString& Dateiname, bool Meldungsfenster);

    // The document of the last import or export.
    platform::xml::Document XMLDokument;

    // Read statements of the export, each with a transaction of its own.
    db::Query IBQWettb;
    db::Query IBQAustragungsortWettb;
    db::Query IBQMannschaften;
    db::Query IBQSportler;
    db::Query IBQSpiele;
    db::Query IBQSpielleiter;
    db::Query IBQSpieltage;
    db::Query IBQAustragungsort;
    db::Query IBQSpielleiterSpieltag;

    // The kind of competition of the last import ("Turnier", "Liga", ...).
    QString Wettbewerbsart() const { return m_art; }

private:
    QWidget* meldungsBesitzer() const;
    TDMKorvatSpiel* m_dm;
    QString m_art;
};

extern TFormWettbewerbImport* FormWettbewerbImport;

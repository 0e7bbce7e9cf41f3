#pragma once
#include "db/query.h"
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class TDMKorvatSpiel;

// The download dialog: fetches the competition published under an access code from the
// federation database, imports it and stores the code and the live address in the settings row.
//
//   TFormDownload dlg(mainWindow);
//   if (dlg.exec() == QDialog::Accepted) ...   // the competition is stored
//   if (dlg.ProgrammBeenden) ...               // this build may not download: the program ends
//
// It works on the data module DMKorvatSpiel (its federation and local connections).
class TFormDownload : public QDialog {
    Q_OBJECT
public:
    explicit TFormDownload(QWidget* owner = nullptr);
    ~TFormDownload() override;

    QLabel* LToken = nullptr;
    QLineEdit* EToken = nullptr;
    QPushButton* BitBtnDownLoad = nullptr;
    QPushButton* BitBtnAbbrechen = nullptr;

    // On the federation connection: the code look-up (:Token) and the download gate.
    db::Query IBQWettbewerbExtern;
    db::Query IBQSoftwareVersionExtern;

    // Set when the federation's download version differs from this program's: the dialog has
    // closed the connections and itself and asked the application to quit (austausch::BeendeProgramm).
    bool ProgrammBeenden = false;

public slots:
    // The download; closes the dialog with Accepted only when the competition is stored.
    void BitBtnDownLoadClick();

    void done(int r) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormActivate();
    void FormDeactivate();
    void herunterladen();
    void beenden();

    TDMKorvatSpiel& m_dm;
    QString m_schritt;
    bool m_aktiviert = false;
};

extern TFormDownload* FormDownload;

// The download command's version check against the federation (with the connectivity check):
// true when the program may go on, also when the federation does not answer, refuses the login or
// names a version that is no version (reported in a message box); false when this program is
// older than the federation's Version: then "Der Korvat Matchepult muss erst neu heruntergeladen
// und das Setup ausgeführt werden !" has been shown, both connections are closed, and the caller
// ends the program.
bool VersionFuerDownloadAktuell(QWidget* owner);

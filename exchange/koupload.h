#pragma once
#include "db/query.h"
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class TDMKorvatSpiel;

// The upload dialog: exports the local competition with its results, validates the file against
// the federation's schema and stores it in the federation row of the access code.
//
//   TFormUpload dlg(mainWindow);
//   dlg.EToken->setText(code);            // the settings row's token
//   dlg.Wettbewerbsname = name;           // wettbewerb.wettbewerbsname
//   dlg.Wettbewerb = id;                  // wettbewerb.id
//   dlg.Spieltag = matchdayId;            // spieltage.spieltage_id (its responsible person)
//   dlg.exec();                           // the user closes it; each click uploads once
//
// It works on the data module DMKorvatSpiel. The local database is not changed.
class TFormUpload : public QDialog {
    Q_OBJECT
public:
    explicit TFormUpload(QWidget* owner = nullptr);
    ~TFormUpload() override;

    QString Wettbewerbsname;
    QString Wettbewerb;
    QString Spieltag;

    QLabel* LToken = nullptr;
    QLineEdit* EToken = nullptr;
    QLabel* LVerantwortlich = nullptr;
    QLineEdit* EVerantwortlich = nullptr;
    QPushButton* BitBtnUpload = nullptr;
    QPushButton* BitBtnAbbrechen = nullptr;

    // On the local connection: the matchday's responsible person (:Spieltag).
    db::Query IBQVerantwortlich;

public slots:
    void BitBtnUploadClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormActivate();
    void hochladen();

    TDMKorvatSpiel& m_dm;
    QString m_schritt;
    bool m_aktiviert = false;
};

extern TFormUpload* FormUpload;

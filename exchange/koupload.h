#pragma once
#include "common/aktivierungsdialog.h"
#include "db/query.h"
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
// It works on the data module DMKorvatSpiel. The local database is not changed. The responsible
// person is read when the dialog is first shown; while that read failed, Upload reads it again
// instead of exporting an empty one.
class TFormUpload : public TAktivierungsDialog {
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
    void FormActivate() override;

private:
    void FormCreate();
    void hochladen();

    TDMKorvatSpiel& m_dm;
    QString m_schritt;
};

extern TFormUpload* FormUpload;

#pragma once
#include "common/aktivierungsdialog.h"
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// "Spielleiter Einfügen": adds a referee to the competition Wettbew by surname and first name,
// reusing a person of exactly that name.
class TFormPerson : public TAktivierungsDialog {
    Q_OBJECT
public:
    explicit TFormPerson(QWidget* owner = nullptr);
    ~TFormPerson() override;

    QString Wettbew;   // wettbewerb.id the referee is linked to

    QLabel* LName = nullptr;
    QLineEdit* EditName = nullptr;
    QLabel* LVorname = nullptr;
    QLineEdit* EditVorname = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnAbbrechen = nullptr;

public slots:
    void FormActivate() override;
    void BitBtnOKClick();

private:
};

extern TFormPerson* FormPerson;

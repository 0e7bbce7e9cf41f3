#pragma once
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// "Spielleiter Einfügen": adds a referee to the competition Wettbew by surname and first name,
// reusing a person of exactly that name.
class TFormPerson : public QDialog {
    Q_OBJECT
public:
    explicit TFormPerson(QWidget* owner = nullptr);

    QString Wettbew;   // wettbewerb.id the referee is linked to

    QLabel* LName = nullptr;
    QLineEdit* EditName = nullptr;
    QLabel* LVorname = nullptr;
    QLineEdit* EditVorname = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnAbbrechen = nullptr;

public slots:
    void FormActivate();
    void BitBtnOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_aktiviert = false;
};

extern TFormPerson* FormPerson;

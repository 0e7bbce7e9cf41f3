#pragma once
#include "common/aktivierungsdialog.h"
#include <QString>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// The options dialog "Optionen": the live-upload mode and the address of the live result
// service, the two values of the settings row that the live publication works with, and a test
// request to the typed address.
class TFormOptionen : public TAktivierungsDialog {
    Q_OBJECT
public:
    explicit TFormOptionen(QWidget* owner = nullptr);

    QGroupBox* RGLiveUpload = nullptr;        // three columns: "Kein Upload", ... per game, per goal
    QRadioButton* RGLiveUploadItems[3] = {};
    QButtonGroup* RGLiveUploadGruppe = nullptr;
    QLabel* LAPILink = nullptr;
    QLineEdit* EAPILink = nullptr;
    QToolButton* SBAPITest = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnAbbrechen = nullptr;

    // The radio group's item index, 0 to 2.
    int ItemIndex() const;
    void SetItemIndex(int index);

    // Test seam: the time-outs of the API test.
    int VerbindenMs = 3000;
    int AntwortMs = 5000;

public slots:
    void FormActivate() override;
    void BitBtnOKClick();
    void SBAPITestClick();

private:
};

extern TFormOptionen* FormOptionen;

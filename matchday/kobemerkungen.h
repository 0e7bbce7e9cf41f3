#pragma once
#include "common/aktivierungsdialog.h"
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The matchday remarks dialog "Bemerkungen": one large text field for the remarks of the
// matchday Spieltag (column bemerkungen of its spieltage row), saved with OK.
class TFormBemerkungen : public TAktivierungsDialog {
    Q_OBJECT
public:
    explicit TFormBemerkungen(QWidget* owner = nullptr);

    QString Spieltag;   // spieltage_id, set by the caller before the dialog is shown

    QLabel* LMemoText = nullptr;
    QPlainTextEdit* MemoBemerkungen = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnAbbrechen = nullptr;

    // What the scorer can type or paste into the memo; stored remarks are shown whole even when longer.
    static constexpr int MaxLaenge = 30000;

    // Line breaks as the database keeps them (CR LF) and as the text field shows them (LF).
    static QString FuerAnzeige(const QString& gespeichert);
    static QString FuerDatenbank(const QString& angezeigt);

public slots:
    void FormActivate() override;
    void BitBtnOKClick();
};

extern TFormBemerkungen* FormBemerkungen;

#include "matchday/kobemerkungen.h"
#include "common/feldwert.h"
#include "common/mifehler.h"
#include "db/query.h"
#include "matchday/dmkospiel.h"
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTextCursor>

TFormBemerkungen* FormBemerkungen = nullptr;

TFormBemerkungen::TFormBemerkungen(QWidget* owner)
    : TAktivierungsDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormBemerkungen"));
    setWindowTitle(QStringLiteral("Bemerkungen"));
    setFixedSize(700, 520);

    LMemoText = new QLabel(QStringLiteral("Text:"), this);
    LMemoText->setObjectName(QStringLiteral("LMemoText"));
    LMemoText->setGeometry(16, 12, 200, 20);

    MemoBemerkungen = new QPlainTextEdit(this);
    MemoBemerkungen->setObjectName(QStringLiteral("MemoBemerkungen"));
    MemoBemerkungen->setGeometry(16, 34, 668, 420);
    MemoBemerkungen->setTabChangesFocus(true);
    LMemoText->setBuddy(MemoBemerkungen);
    connect(MemoBemerkungen, &QPlainTextEdit::textChanged, this, &TFormBemerkungen::BegrenzeLaenge);

    BitBtnOK = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    BitBtnOK->setGeometry(446, 472, 113, 30);
    BitBtnOK->setDefault(true);
    connect(BitBtnOK, &QPushButton::clicked, this, &TFormBemerkungen::BitBtnOKClick);

    BitBtnAbbrechen = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Abbrechen"), this);
    BitBtnAbbrechen->setObjectName(QStringLiteral("BitBtnAbbrechen"));
    BitBtnAbbrechen->setGeometry(571, 472, 113, 30);
    connect(BitBtnAbbrechen, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

QString TFormBemerkungen::FuerAnzeige(const QString& gespeichert)
{
    QString t = gespeichert;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

QString TFormBemerkungen::FuerDatenbank(const QString& angezeigt)
{
    // The remarks keep the line breaks the matchday files have always carried: CR LF.
    QString t = angezeigt;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

void TFormBemerkungen::BegrenzeLaenge()
{
    const QString text = MemoBemerkungen->toPlainText();
    if (text.size() <= MaxLaenge)
        return;
    // Typing or pasting past the limit keeps only what fits.
    const QSignalBlocker sperre(MemoBemerkungen);
    MemoBemerkungen->setPlainText(text.left(MaxLaenge));
    MemoBemerkungen->moveCursor(QTextCursor::End);
}

void TFormBemerkungen::FormActivate()
{
    db::Query IBQBemerkungen(DMKorvatSpiel->IBDBKorvat,
        QStringLiteral("select spieltage_id, bemerkungen from spieltage where spieltage_id = :Spieltag"));
    IBQBemerkungen.setParam(QStringLiteral("Spieltag"), Spieltag);
    IBQBemerkungen.open();
    const QString gespeichert = IBQBemerkungen.eof() ? QString() : IBQBemerkungen.text(QStringLiteral("bemerkungen"));
    // Remarks from the matchday file may be longer than the memo takes or carry other line breaks;
    // untouched they are saved back as they are.
    feldwert::Zeige(MemoBemerkungen, gespeichert, FuerAnzeige(gespeichert));
}

void TFormBemerkungen::BitBtnOKClick()
{
    if (!DatenGeladen(QStringLiteral("Bemerkungen")))
        return;
    db::Database& datenbank = DMKorvatSpiel->IBDBKorvat;
    db::Query vorhanden(datenbank, QStringLiteral("select spieltage_id from spieltage where spieltage_id = :Spieltag"));
    vorhanden.setParam(QStringLiteral("Spieltag"), Spieltag);
    vorhanden.open();
    if (vorhanden.isEmpty()) {
        // Remarks belong to a matchday; a row holding nothing but remarks would be a stray matchday.
        ZeigeMeldung(this, QStringLiteral("Bemerkungen   ---   Meldung"),
                     QStringLiteral("Es ist kein Spieltag vorhanden, die Bemerkungen können NICHT gespeichert werden!"));
        return;
    }
    db::Query IBUBemerkungen(datenbank,
        QStringLiteral("update spieltage set bemerkungen = :BEMERKUNGEN where spieltage_id = :OLD_SPIELTAGE_ID"));
    const QString text = feldwert::Gespeichert(MemoBemerkungen).value_or(FuerDatenbank(MemoBemerkungen->toPlainText()));
    if (text.isEmpty())
        IBUBemerkungen.setParamNull(QStringLiteral("BEMERKUNGEN"));
    else
        IBUBemerkungen.setParamBlob(QStringLiteral("BEMERKUNGEN"), text.toUtf8());
    IBUBemerkungen.setParam(QStringLiteral("OLD_SPIELTAGE_ID"), Spieltag);
    IBUBemerkungen.exec();
    done(mrOk);
}

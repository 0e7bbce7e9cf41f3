/*
 * Edits the live-upload mode and the service address kept in the table korvatspiel. FormActivate
 * copies both from the shared query IBQKorvatSpiel into the controls, and BitBtnOKClick writes
 * them back after checking that a settings row exists. SBAPITestClick stands apart from this: it
 * sends a request to whatever the address field holds at that moment and stores nothing.
 */
#include "matchday/kospieloptionen.h"
#include "common/feldwert.h"
#include "common/hilfen.h"
#include "common/installation.h"
#include "common/mifehler.h"
#include "db/query.h"
#include "matchday/dmkospiel.h"
#include "platform/http.h"
#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>

TFormOptionen* FormOptionen = nullptr;

namespace {

// Gives an empty text when the query has no row, so that FormActivate needs no case of its own for
// missing settings.
QString ersteZeile(const db::Query& q, const QString& feld) { return q.eof() ? QString() : q.text(feld); }

}

TFormOptionen::TFormOptionen(QWidget* owner)
    : TAktivierungsDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormOptionen"));
    setWindowTitle(QStringLiteral("Optionen"));
    setFixedSize(651, 392);

    RGLiveUpload = new QGroupBox(QStringLiteral("Live Upload zu Pedalis-Wexel"), this);
    RGLiveUpload->setObjectName(QStringLiteral("RGLiveUpload"));
    RGLiveUpload->setGeometry(16, 16, 619, 81);
    auto* spalten = new QHBoxLayout(RGLiveUpload);
    RGLiveUploadGruppe = new QButtonGroup(this);
    const QString texte[3] = {QStringLiteral("Kein Upload"), QStringLiteral("Upload nach jedem Spiel"),
                              QStringLiteral("Upload nach jedem  Tor")};
    // The loop index is at once the button's group id, its place in RGLiveUploadItems and the
    // digit stored in LiveUpload. Reordering the captions would therefore change the meaning of
    // stored values.
    for (int i = 0; i < 3; ++i) {
        RGLiveUploadItems[i] = new QRadioButton(texte[i], RGLiveUpload);
        RGLiveUploadItems[i]->setObjectName(QStringLiteral("RGLiveUpload%1").arg(i));
        RGLiveUploadGruppe->addButton(RGLiveUploadItems[i], i);
        spalten->addWidget(RGLiveUploadItems[i], 1);
    }

    LAPILink = new QLabel(QStringLiteral("API-Link:"), this);
    LAPILink->setObjectName(QStringLiteral("LAPILink"));
    LAPILink->setGeometry(16, 120, 200, 20);
    EAPILink = new QLineEdit(this);
    EAPILink->setObjectName(QStringLiteral("EAPILink"));
    EAPILink->setGeometry(16, 142, 573, 26);
    EAPILink->setMaxLength(200);
    EAPILink->setFocusPolicy(Qt::ClickFocus);   // skipped by the Tab key
    QPalette p = EAPILink->palette();
    p.setColor(QPalette::Base, QColor(0x00, 0x80, 0x80));   // teal
    p.setColor(QPalette::Text, Qt::white);
    EAPILink->setPalette(p);
    LAPILink->setBuddy(EAPILink);

    SBAPITest = new QToolButton(this);
    SBAPITest->setObjectName(QStringLiteral("SBAPITest"));
    SBAPITest->setGeometry(597, 140, 30, 30);
    SBAPITest->setAutoRaise(true);
    SBAPITest->setIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    SBAPITest->setToolTip(QStringLiteral("Rest-API Test"));
    connect(SBAPITest, &QToolButton::clicked, this, &TFormOptionen::SBAPITestClick);

    BitBtnOK = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    BitBtnOK->setGeometry(396, 344, 113, 30);
    BitBtnOK->setDefault(true);
    connect(BitBtnOK, &QPushButton::clicked, this, &TFormOptionen::BitBtnOKClick);

    BitBtnAbbrechen = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Abbrechen"), this);
    BitBtnAbbrechen->setObjectName(QStringLiteral("BitBtnAbbrechen"));
    BitBtnAbbrechen->setGeometry(521, 344, 113, 30);
    connect(BitBtnAbbrechen, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// checkedId is -1 while no button is checked; this is reported as 0, so OK stores one of the three
// modes in that case too.
int TFormOptionen::ItemIndex() const
{
    const int id = RGLiveUploadGruppe->checkedId();
    return id < 0 ? 0 : id;
}

// An index outside 0 to 2, such as -1 or 3, falls back to the first button instead of reading past
// the array.
void TFormOptionen::SetItemIndex(int index) { RGLiveUploadItems[(index >= 0 && index < 3) ? index : 0]->setChecked(true); }

void TFormOptionen::FormActivate()
{
    db::Query& einstellungen = DMKorvatSpiel->IBQKorvatSpiel;
    einstellungen.open();
    const QString modus = ersteZeile(einstellungen, QStringLiteral("LiveUpload"));
    // "Kein Upload" is set first and stays when the stored text is none of the three digits.
    // Comparing texts before converting keeps out values such as "01", which toInt would turn into
    // 1.
    SetItemIndex(0);
    if (modus == QLatin1String("0") || modus == QLatin1String("1") || modus == QLatin1String("2"))
        SetItemIndex(modus.toInt());
    // The federation may send a longer address than the field lets the scorer type.
    feldwert::Zeige(EAPILink, ersteZeile(einstellungen, QStringLiteral("APILink")));
}

// Checks for a settings row before updating, because an update that meets no row stores nothing.
// The dialog closes with mrOk after the update has run; with no settings row it stays open and the
// input is kept.
void TFormOptionen::BitBtnOKClick()
{
    if (!DatenGeladen(QStringLiteral("Optionen")))
        return;
    db::Database& datenbank = DMKorvatSpiel->IBDBKorvat;
    db::Query zeilen(datenbank, QStringLiteral("select count(*) as anzahl from korvatspiel"));
    zeilen.open();
    // count(*) returns one row even for an empty table, so the value can be read without testing
    // for the end.
    if (zeilen.integer(QStringLiteral("anzahl")) == 0) {
        // Without a settings row nothing could be stored: say so instead of pretending.
        ZeigeMeldung(this, QStringLiteral("Optionen   ---   Meldung"),
                     QStringLiteral("Es sind keine Einstellungen gespeichert, bitte zuerst die Spiele downloaden!"));
        return;
    }
    // There is no where clause: the table is treated as holding one settings row, and further rows
    // would receive the same values.
    db::Query IBQKorvatSpielOptionenUpdate(datenbank,
        QStringLiteral("update korvatspiel set apilink = :APILink, liveupload = :LiveUpload"));
    IBQKorvatSpielOptionenUpdate.setParam(QStringLiteral("LiveUpload"), QString::number(ItemIndex()));
    // Gespeichert has precedence over the text on display; without a value from it, the typed
    // address is stored trimmed.
    IBQKorvatSpielOptionenUpdate.setParam(QStringLiteral("APILink"), feldwert::Gespeichert(EAPILink).value_or(EAPILink->text().trimmed()));
    IBQKorvatSpielOptionenUpdate.exec();
    done(mrOk);
}

// Sends a HEAD request, which asks for the status without a body, to the address on screen, saved
// or not.
void TFormOptionen::SBAPITestClick()
{
    platform::http::Response antwort;
    {
        // Lives only inside this block, so the wait cursor is gone before the result box opens;
        // `antwort` is declared outside to outlive it.
        WarteCursor cursor;
        // The address exactly as typed; only web addresses are requested.
        antwort = platform::http::head(EAPILink->text(), {VerbindenMs, AntwortMs, {QStringLiteral("http"), QStringLiteral("https")},
                                                          false, Installation::current().caBundle});
    }
    // Whatever status arrives counts as an answer: a 404 is shown with its reason, not as a
    // connection error.
    if (antwort.error.isEmpty() && antwort.status > 0)
        ZeigeInfo(this, QString::number(antwort.status) + QStringLiteral("  ") + antwort.reason);
    else
        ZeigeInfo(this, antwort.error);
}

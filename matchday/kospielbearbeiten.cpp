/*
 * Lets the user pick the two sides of a game from the competition's teams and hands the choice
 * back to the caller. LeseMannschaften fills both lists, ZeigeSeite then shows a stored side in
 * one of them, and GewaehlteSeite tells what is to be stored. Each list has its own query, tied to
 * it by position: entry i of a freshly filled list is row i of its query. The data module has to
 * exist before the dialog is built, because both queries take its connection in the constructor.
 */
#include "matchday/kospielbearbeiten.h"
#include "common/feldwert.h"
#include "common/mifehler.h"
#include "matchday/dmkospiel.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>

TFormSpielBearbeiten* FormSpielBearbeiten = nullptr;

namespace {

// The left join keeps a team without a club in the list. The id as second sort key gives teams of
// equal seeding a fixed order, so both lists come out alike.
const char* const kMannschaftenSql =
    "select m.mannschaften_id, m.name, m.gesetzt, v.anzeigename, v.grafik from mannschaften m "
    "left join vereine v on v.vereine_id = m.vereine_id where m.wettbewerb_id = :wettbewerb "
    "order by m.gesetzt, m.mannschaften_id";

// Entry i stems from row i, which the seek calls of this class rely on; leaving out or sorting
// rows here would break that. The query is rewound at the end, so it stands on its first row
// again.
QList<feldwert::Eintrag> Mannschaften(db::Query& query)
{
    QList<feldwert::Eintrag> eintraege;
    for (query.first(); !query.eof(); query.next())
        eintraege.append({query.text(QStringLiteral("name")), query.text(QStringLiteral("mannschaften_id"))});
    query.first();
    return eintraege;
}

QFont pixelFont(int pixels)
{
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(pixels);
    return f;
}

}

TFormSpielBearbeiten::TFormSpielBearbeiten(QWidget* owner)
    : TAktivierungsDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      IBQMannschaften1(DMKorvatSpiel->IBDBKorvat, QString::fromLatin1(kMannschaftenSql)),
      IBQMannschaften2(DMKorvatSpiel->IBDBKorvat, QString::fromLatin1(kMannschaftenSql))
{
    setObjectName(QStringLiteral("FormSpielBearbeiten"));
    setFont(pixelFont(12));
    setFixedSize(430, 210);

    auto liste = [&](const char* labelName, const QString& text, const char* name, int top, QLabel*& label) {
        label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setGeometry(16, top, 100, 24);
        auto* box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(120, top, 292, 24);
        QPalette p = box->palette();
        p.setColor(QPalette::Base, QColor(0x00, 0x80, 0x80));   // teal
        p.setColor(QPalette::Text, Qt::white);
        p.setColor(QPalette::Button, QColor(0x00, 0x80, 0x80));
        p.setColor(QPalette::ButtonText, Qt::white);
        box->setPalette(p);
        label->setBuddy(box);
        return box;
    };
    DBLookupComboBoxMannschaft1 = liste("LMannschaft1", QStringLiteral("Mannschaft 1:"), "DBLookupComboBoxMannschaft1", 20, LMannschaft1);
    DBLookupComboBoxMannschaft2 = liste("LMannschaft2", QStringLiteral("Mannschaft 2:"), "DBLookupComboBoxMannschaft2", 56, LMannschaft2);
    // Choosing a team moves its list's query to that team.
    connect(DBLookupComboBoxMannschaft1, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Index -1 (nothing chosen) and an entry beyond the query's rows have no row to go to; the
        // query then stays where it is.
        if (i >= 0 && i < IBQMannschaften1.recordCount())
            IBQMannschaften1.seek(i);
    });
    connect(DBLookupComboBoxMannschaft2, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0 && i < IBQMannschaften2.recordCount())
            IBQMannschaften2.seek(i);
    });

    LSpielname = new QLabel(QStringLiteral("Spielname:"), this);
    LSpielname->setObjectName(QStringLiteral("LSpielname"));
    LSpielname->setGeometry(16, 92, 100, 24);
    ESpielname = new QLineEdit(this);
    ESpielname->setObjectName(QStringLiteral("ESpielname"));
    ESpielname->setGeometry(120, 92, 292, 24);
    ESpielname->setMaxLength(40);
    QPalette p = ESpielname->palette();
    p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
    ESpielname->setPalette(p);
    LSpielname->setBuddy(ESpielname);

    auto knopf = [&](const char* name, QStyle::StandardPixmap bild, const QString& text, int left) {
        auto* b = new QPushButton(style()->standardIcon(bild), text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(left, 160, 120, 30);
        return b;
    };
    BitBtnOK = knopf("BitBtnOK", QStyle::SP_DialogOkButton, QStringLiteral("OK"), 32);
    BitBtnOK->setDefault(true);
    connect(BitBtnOK, &QPushButton::clicked, this, [this] {
        // The dialog closes after this step, so an exception from Speichern skips done. Without a
        // Speichern set, OK just closes.
        if (Speichern)
            Speichern();
        done(mrOk);
    });
    BitBtnAbbrechen = knopf("BitBtnAbbrechen", QStyle::SP_DialogCancelButton, QStringLiteral("Abbrechen"), 157);
    connect(BitBtnAbbrechen, &QPushButton::clicked, this, [this] { done(mrCancel); });
    BitBtnHilfe = knopf("BitBtnHilfe", QStyle::SP_DialogHelpButton, QStringLiteral("&Hilfe"), 282);
}

TFormSpielBearbeiten::~TFormSpielBearbeiten()
{
    if (FormSpielBearbeiten == this)
        FormSpielBearbeiten = nullptr;
}

void TFormSpielBearbeiten::FuelleListe(db::Query& query, QComboBox* box, const QString& Wettbewerb)
{
    query.setParam(QStringLiteral("wettbewerb"), Wettbewerb);
    query.open();
    // Keeps the refilling from sending currentIndexChanged. Mannschaften leaves the query on its
    // first row, which already matches the index 0 set below.
    const QSignalBlocker sperre(box);
    box->clear();
    for (const feldwert::Eintrag& e : Mannschaften(query))
        box->addItem(e.text, e.schluessel);
    // The first team of the seeding order; none when the competition has no team.
    box->setCurrentIndex(query.isEmpty() ? -1 : 0);
}

void TFormSpielBearbeiten::LeseMannschaften(const QString& Wettbewerb)
{
    FuelleListe(IBQMannschaften1, DBLookupComboBoxMannschaft1, Wettbewerb);
    FuelleListe(IBQMannschaften2, DBLookupComboBoxMannschaft2, Wettbewerb);
}

void TFormSpielBearbeiten::ZeigeSeite(int Nr, const Seite& gespeichert)
{
    // Nr has to be 1 or 2: side 1 is kept at index 0, side 2 at index 1.
    m_gespeichert[Nr - 1] = gespeichert;
    // Choosing in the list moves its query along (the connection in the constructor).
    feldwert::ZeigeAuswahl(Auswahl(Nr), Mannschaften(Abfrage(Nr)), feldwert::Eintrag{gespeichert.Name, gespeichert.Id});
}

TFormSpielBearbeiten::Seite TFormSpielBearbeiten::GewaehlteSeite(int Nr)
{
    const QComboBox* box = Auswahl(Nr);
    // The stored side goes back whole, with its own display name, which may differ from the team
    // name; building it from the query would overwrite that.
    if (feldwert::ZeigtGespeichert(box))
        return m_gespeichert[Nr - 1];
    db::Query& query = Abfrage(Nr);
    const int i = box->currentIndex();
    if (i < 0 || i >= query.recordCount())
        return {};
    // Goes to the row of the entry now shown instead of relying on where the query stands. A team
    // Nord with id 7 gives {Nord, 7, Nord}.
    query.seek(i);
    const QString name = query.text(QStringLiteral("name"));
    return {name, query.text(QStringLiteral("mannschaften_id")), name};
}

void TFormSpielBearbeiten::FormActivate() { DBLookupComboBoxMannschaft1->setFocus(Qt::OtherFocusReason); }

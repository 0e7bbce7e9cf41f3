/*
 * Edits the result of one game at a time and writes it back to its row in spiele. IBQSpiele holds
 * the ordered game ids of the competition, m_pos is the row in that list, and m_spiel is the id of
 * the game whose values fill the fields. Nachladen reads the list and finds the game by id, then
 * Aktivieren fills the fields from it. ErgebnisEintragen checks the input and saves it under
 * m_spiel, and the arrow buttons run that save before they move m_pos and load the next game.
 * Wettbew and Spiel have to be set before the first FormActivate.
 */
#include "matchday/koergebnisse.h"
#include "common/feldwert.h"
#include "common/mifehler.h"
#include "matchday/dmkospiel.h"
#include "matchday/kospielleiter.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>

TFormErgebnisse* FormErgebnisse = nullptr;

namespace {

const QString kMeldung = QStringLiteral("Ergebnisse   ---   Meldung");

// A query without a current row gives an empty string, so a game deleted since the list was read
// shows blank fields and no column is read past the end.
QString feld(const db::Query& q, const QString& name) { return q.eof() ? QString() : q.text(name); }

}

// The queries run on the connection of DMKorvatSpiel, so that data module has to exist before the
// dialog is built. IBQSpielleiter2 takes its text from IBQSpielleiter, which works because the
// header declares IBQSpielleiter first and members are initialized in declaration order. No query
// is opened here.
TFormErgebnisse::TFormErgebnisse(QWidget* owner)
    : TAktivierungsDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      IBQSpiele(DMKorvatSpiel->IBDBKorvat,
                QStringLiteral("select spiel_id, reihenfolge from spiele where wettbewerb_id = :wettbewerb order by reihenfolge")),
      IBQSpiel(DMKorvatSpiel->IBDBKorvat,
               QStringLiteral("select spiel_id, mannschaft1, mannschaft2, reihenfolge, halbzeittore1, halbzeittore2, tore1, tore2, "
                              "spielleiter_id, spielleiter2_id, nichtanwesend1, nichtanwesend2 from spiele where spiel_id = :Spiel")),
      IBQSpielleiter(DMKorvatSpiel->IBDBKorvat,
                     QStringLiteral("select p.vollname, p.person_id from spielleiter_spieltage s "
                                    "join person p on p.person_id = s.person_id where p.istkampfrichter = '1' order by p.vollname")),
      IBQSpielleiter2(DMKorvatSpiel->IBDBKorvat, IBQSpielleiter.sql()),
      IBQErgebnisEintragen(DMKorvatSpiel->IBDBKorvat,
                           QStringLiteral("update spiele set tore1 = :Tore1, tore2 = :Tore2, halbzeittore1 = :HTore1, "
                                          "halbzeittore2 = :HTore2, gespielt = :gespielt, spielleiter_id = :Spielleiter, "
                                          "spielleiter2_id = :Spielleiter2, nichtanwesend1 = :nichtanwesend1, "
                                          "nichtanwesend2 = :nichtanwesend2 where spiel_id = :spiel"))
{
    setObjectName(QStringLiteral("FormErgebnisse"));
    setWindowTitle(QStringLiteral("Ergebnisse"));
    setFixedSize(560, 330);

    StSpielmannschaften = new QLabel(this);
    StSpielmannschaften->setObjectName(QStringLiteral("StSpielmannschaften"));
    StSpielmannschaften->setTextFormat(Qt::PlainText);
    StSpielmannschaften->setAlignment(Qt::AlignCenter);
    QFont fett = StSpielmannschaften->font();
    fett.setBold(true);
    StSpielmannschaften->setFont(fett);
    StSpielmannschaften->setGeometry(12, 14, 536, 24);

    CBNichtanwesend1 = new QCheckBox(QStringLiteral("Nichtanwesend"), this);
    CBNichtanwesend1->setObjectName(QStringLiteral("CBNichtanwesend1"));
    CBNichtanwesend1->setGeometry(150, 50, 130, 22);
    CBNichtanwesend2 = new QCheckBox(QStringLiteral("Nichtanwesend"), this);
    CBNichtanwesend2->setObjectName(QStringLiteral("CBNichtanwesend2"));
    CBNichtanwesend2->setGeometry(300, 50, 130, 22);
    // Only the scorer's click or key counts; loading a game sets the boxes without this.
    connect(CBNichtanwesend1, &QCheckBox::clicked, this, &TFormErgebnisse::CBNichtanwesend1Click);
    connect(CBNichtanwesend2, &QCheckBox::clicked, this, &TFormErgebnisse::CBNichtanwesend2Click);

    // The pattern takes an empty field, "7" or "12". It limits typing only: setText is not checked
    // against a validator, which is how "*" gets into the final score fields for a no-show. The
    // dialog owns the validator and the four fields share it.
    auto* ziffern = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), this);
    auto torfeld = [&](const char* name, int x, int y) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(2);
        e->setValidator(ziffern);
        e->setAlignment(Qt::AlignCenter);
        e->setGeometry(x, y, 60, 26);
        return e;
    };
    StHalbzeit = new QLabel(QStringLiteral("Halbzeitstand:"), this);
    StHalbzeit->setObjectName(QStringLiteral("StHalbzeit"));
    StHalbzeit->setGeometry(24, 88, 120, 26);
    EHalbzeit1 = torfeld("EHalbzeit1", 185, 88);
    EHalbzeit2 = torfeld("EHalbzeit2", 335, 88);
    StEndstand = new QLabel(QStringLiteral("Endstand:"), this);
    StEndstand->setObjectName(QStringLiteral("StEndstand"));
    StEndstand->setGeometry(24, 128, 120, 26);
    EGesamt1 = torfeld("EGesamt1", 185, 128);
    EGesamt2 = torfeld("EGesamt2", 335, 128);

    LSpielleiter = new QLabel(QStringLiteral("Kommissär 1:"), this);
    LSpielleiter->setObjectName(QStringLiteral("LSpielleiter"));
    LSpielleiter->setGeometry(24, 176, 120, 26);
    DBLookupComboBoxSpielleiter = new QComboBox(this);
    DBLookupComboBoxSpielleiter->setObjectName(QStringLiteral("DBLookupComboBoxSpielleiter"));
    DBLookupComboBoxSpielleiter->setGeometry(150, 176, 290, 26);
    LSpielleiter->setBuddy(DBLookupComboBoxSpielleiter);
    LSpielleiter2 = new QLabel(QStringLiteral("Kommissär 2:"), this);
    LSpielleiter2->setObjectName(QStringLiteral("LSpielleiter2"));
    LSpielleiter2->setGeometry(24, 212, 120, 26);
    DBLookupComboBoxSpielleiter2 = new QComboBox(this);
    DBLookupComboBoxSpielleiter2->setObjectName(QStringLiteral("DBLookupComboBoxSpielleiter2"));
    DBLookupComboBoxSpielleiter2->setGeometry(150, 212, 290, 26);
    LSpielleiter2->setBuddy(DBLookupComboBoxSpielleiter2);

    SBHoch = new QToolButton(this);
    SBHoch->setObjectName(QStringLiteral("SBHoch"));
    SBHoch->setArrowType(Qt::UpArrow);
    SBHoch->setGeometry(480, 86, 40, 32);
    // Both arrows stay off until SetzeMenu knows the length of the list.
    SBHoch->setEnabled(false);
    connect(SBHoch, &QToolButton::clicked, this, &TFormErgebnisse::SBHochClick);
    SBDown = new QToolButton(this);
    SBDown->setObjectName(QStringLiteral("SBDown"));
    SBDown->setArrowType(Qt::DownArrow);
    SBDown->setGeometry(480, 126, 40, 32);
    SBDown->setEnabled(false);
    connect(SBDown, &QToolButton::clicked, this, &TFormErgebnisse::SBDownClick);

    BitBtnOK = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    BitBtnOK->setGeometry(310, 282, 113, 30);
    // Enter in a score field presses this button, so it saves the game and closes the dialog.
    BitBtnOK->setDefault(true);
    connect(BitBtnOK, &QPushButton::clicked, this, &TFormErgebnisse::BitBtnOKClick);
    BitBtnAbbrechen = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Abbrechen"), this);
    BitBtnAbbrechen->setObjectName(QStringLiteral("BitBtnAbbrechen"));
    BitBtnAbbrechen->setGeometry(433, 282, 113, 30);
    // Drops only the input for the game on screen. Games already saved with the arrows stay saved.
    connect(BitBtnAbbrechen, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// Walks the list and leaves m_pos and the query cursor on the row found. With the ids 12, 15, 19,
// a search for 19 sets m_pos to 2 and returns true. A search for 14 falls back to row 0 and
// returns false, and an empty list gives m_pos -1. The callers here ignore the result and go on
// with whatever m_pos is left.
bool TFormErgebnisse::SucheSpiel(const QString& spielId)
{
    for (int i = 0; i < IBQSpiele.recordCount(); ++i) {
        IBQSpiele.seek(i);
        if (IBQSpiele.text(QStringLiteral("spiel_id")) == spielId) {
            m_pos = i;
            return true;
        }
    }
    m_pos = IBQSpiele.isEmpty() ? -1 : 0;
    IBQSpiele.first();
    return false;
}

// Moves the cursor of IBQSpiele to m_pos as a side effect. Before the first load m_pos is -1, so
// the range check returns before the query is read.
QString TFormErgebnisse::AktuellesSpiel()
{
    if (m_pos < 0 || m_pos >= IBQSpiele.recordCount())
        return QString();
    IBQSpiele.seek(m_pos);
    return IBQSpiele.text(QStringLiteral("spiel_id"));
}

void TFormErgebnisse::FormActivate()
{
    Nachladen();
    update();
}

void TFormErgebnisse::Nachladen()
{
    // The id has to be taken before the list is opened again, because m_pos refers to rows of the
    // old list.
    QString ziel = AktuellesSpiel();
    // On the first activation there is neither a list position nor a loaded game, so the id given
    // in Spiel is used. Later m_spiel steps in when m_pos points to no row.
    if (ziel.isEmpty())
        ziel = m_spiel.isEmpty() ? Spiel : m_spiel;
    IBQSpiele.setParam(QStringLiteral("wettbewerb"), Wettbew);
    IBQSpiele.open();
    // Found again by id and not by row: if a game was added in front, the game from row 1 is now
    // in row 2 and m_pos follows it.
    SucheSpiel(ziel);
    Aktivieren();
}

// Each entry pairs the name to show with the person_id as its key. The key stored for the game is
// passed along to choose the entry, and the save takes its value from the box as a key again, not
// as a name.
void TFormErgebnisse::LeseSpielleiter(db::Query& query, QComboBox* box, const QString& schluessel)
{
    query.open();
    QList<feldwert::Eintrag> eintraege;
    for (query.first(); !query.eof(); query.next())
        eintraege.append({query.text(QStringLiteral("vollname")), query.text(QStringLiteral("person_id"))});
    // In a tournament the referees are linked to the competition only, so the lists are empty;
    // a referee recorded in the match window stays the game's referee.
    feldwert::ZeigeAuswahl(box, eintraege, schluessel, kospielleiter::SpielleiterName);
}

// Locks the final scores only. The half-time fields stay open for input during a no-show.
void TFormErgebnisse::SetzeEndstandFelder(bool nichtanwesend)
{
    EGesamt1->setEnabled(!nichtanwesend);
    EGesamt2->setEnabled(!nichtanwesend);
}

void TFormErgebnisse::Aktivieren()
{
    const QString spiel = AktuellesSpiel();
    // With an empty list m_pos is -1, so SetzeMenu switches both arrows off. The fields are left
    // as they are.
    if (spiel.isEmpty()) {
        SetzeMenu();
        return;
    }
    IBQSpiel.setParam(QStringLiteral("Spiel"), spiel);
    IBQSpiel.open();
    StSpielmannschaften->setText(QStringLiteral("Spielpaarung:   ") + feld(IBQSpiel, QStringLiteral("Mannschaft1")) + QStringLiteral("   -   ")
                                 + feld(IBQSpiel, QStringLiteral("Mannschaft2")));
    // The scores go in through feldwert::Zeige and not setText, since ErgebnisEintragen later asks
    // feldwert::Gespeichert for the stored value of these same fields.
    feldwert::Zeige(EHalbzeit1, feld(IBQSpiel, QStringLiteral("Halbzeittore1")));
    feldwert::Zeige(EHalbzeit2, feld(IBQSpiel, QStringLiteral("Halbzeittore2")));
    feldwert::Zeige(EGesamt1, feld(IBQSpiel, QStringLiteral("Tore1")));
    feldwert::Zeige(EGesamt2, feld(IBQSpiel, QStringLiteral("Tore2")));
    CBNichtanwesend1->setChecked(feld(IBQSpiel, QStringLiteral("Nichtanwesend1")) == QLatin1String("1"));
    CBNichtanwesend2->setChecked(feld(IBQSpiel, QStringLiteral("Nichtanwesend2")) == QLatin1String("1"));
    // A stored no-show keeps the final scores as stored ("*") and locked, as ticking a box does.
    SetzeEndstandFelder(CBNichtanwesend1->isChecked() || CBNichtanwesend2->isChecked());
    LeseSpielleiter(IBQSpielleiter, DBLookupComboBoxSpielleiter, feld(IBQSpiel, QStringLiteral("Spielleiter_Id")));
    LeseSpielleiter(IBQSpielleiter2, DBLookupComboBoxSpielleiter2, feld(IBQSpiel, QStringLiteral("Spielleiter2_Id")));
    // Set only after the queries above have run, because the save writes to this id. If a query
    // breaks off the load, m_spiel still names the game loaded before.
    m_spiel = spiel;
    EHalbzeit1->setFocus(Qt::OtherFocusReason);
    setWindowTitle(QStringLiteral("Ergebnisse   Spiel Nr.:   ") + feld(IBQSpiel, QStringLiteral("Reihenfolge")));
    update();
    SetzeMenu();
}

void TFormErgebnisse::SetzeMenu()
{
    // By the game's place in the list: order numbers may have gaps after a deleted game.
    const int anzahl = IBQSpiele.recordCount();
    // With three games, row 0 allows only down, row 1 both ways and row 2 only up. With m_pos -1
    // both conditions fail.
    SBHoch->setEnabled(m_pos > 0 && m_pos < anzahl);
    SBDown->setEnabled(m_pos >= 0 && m_pos < anzahl - 1);
}

// Keeps the two boxes equal, whichever one was clicked. Ticking replaces both final scores with
// "*", which also lets them pass the test for empty fields in ErgebnisEintragen. Unticking clears
// both, so a score typed before the tick does not come back and has to be entered again.
void TFormErgebnisse::NichtanwesendGeaendert(QCheckBox* box, QCheckBox* andere)
{
    andere->setChecked(box->isChecked());
    const bool nichtanwesend = box->isChecked();
    SetzeEndstandFelder(nichtanwesend);
    EGesamt1->setText(nichtanwesend ? QStringLiteral("*") : QString());
    EGesamt2->setText(nichtanwesend ? QStringLiteral("*") : QString());
}

void TFormErgebnisse::CBNichtanwesend1Click() { NichtanwesendGeaendert(CBNichtanwesend1, CBNichtanwesend2); }
void TFormErgebnisse::CBNichtanwesend2Click() { NichtanwesendGeaendert(CBNichtanwesend2, CBNichtanwesend1); }

void TFormErgebnisse::Melde(const QString& text) { ZeigeMeldung(this, kMeldung, text); }

bool TFormErgebnisse::ErgebnisEintragen()
{
    // Fields that did not come from the database (a load that failed) are not saved.
    if (!DatenGeladen(QStringLiteral("Ergebnisse")))
        return false;
    // The target is the game whose values were loaded, not the row at m_pos, so a shifted list
    // cannot send the result to another game.
    const QString spiel = m_spiel;
    if (spiel.isEmpty())
        return false;
    // Only the final scores are required; blank half-time fields pass. With 3 and a blank and no
    // box ticked, the second message appears.
    const bool leer1 = EGesamt1->text().isEmpty(), leer2 = EGesamt2->text().isEmpty();
    const bool nicht1 = CBNichtanwesend1->isChecked(), nicht2 = CBNichtanwesend2->isChecked();
    if (leer1 && !nicht1) {
        Melde(QStringLiteral("Endstand Mannschaft1 muss eingetragen sein oder Mannschaft1 Nichtanwesend muss gesetzt sein!"));
        return false;
    }
    if (leer2 && !nicht2) {
        Melde(QStringLiteral("Endstand Mannschaft2 muss eingetragen sein oder Mannschaft2 Nichtanwesend muss gesetzt sein!"));
        return false;
    }
    // Reached when a blank side is covered by its own box: side 1 blank and ticked, side 2 with a
    // 3, passes both tests above and stops here.
    if (leer1 != leer2) {
        Melde(QStringLiteral("Es müssen beide Ergebnisse eingetragen sein!"));
        return false;
    }
    // The click handlers keep the boxes equal, so this concerns a row stored with just one flag
    // set, which Aktivieren shows as it is.
    if (nicht1 != nicht2) {
        Melde(QStringLiteral("Es müssen beide Mannschaften Nichtanwesend gesetzt werden oder keine!"));
        return false;
    }

    // A score the two-digit fields show only in part is saved back as stored while untouched.
    auto tore = [](const QLineEdit* e) { return feldwert::Gespeichert(e).value_or(e->text()); };
    db::Query& e = IBQErgebnisEintragen;
    // Scores are passed as text, so a no-show is stored as "*" in both final scores.
    e.setParam(QStringLiteral("Tore1"), tore(EGesamt1));
    e.setParam(QStringLiteral("Tore2"), tore(EGesamt2));
    e.setParam(QStringLiteral("HTore1"), tore(EHalbzeit1));
    e.setParam(QStringLiteral("HTore2"), tore(EHalbzeit2));
    // Set on every save, for a no-show as well as for a played game.
    e.setParam(QStringLiteral("gespielt"), QStringLiteral("J"));
    e.setParam(QStringLiteral("Spielleiter"), feldwert::Schluessel(DBLookupComboBoxSpielleiter));
    e.setParam(QStringLiteral("Spielleiter2"), feldwert::Schluessel(DBLookupComboBoxSpielleiter2));
    e.setParam(QStringLiteral("nichtanwesend1"), nicht1 ? QStringLiteral("1") : QStringLiteral("0"));
    e.setParam(QStringLiteral("nichtanwesend2"), nicht2 ? QStringLiteral("1") : QStringLiteral("0"));
    e.setParam(QStringLiteral("spiel"), spiel);
    e.exec();
    // A game deleted meanwhile takes no result; the typed one stays on screen.
    if (!feldwert::ZeileGeschrieben(this, e, QStringLiteral("Ergebnisse"),
                                    QStringLiteral("Das Ergebnis ist nicht gespeichert: das Spiel ist nicht mehr in der Datenbank !!!")))
        return false;
    // Set once the row is known to be written and not reset in this class, so Gespeichert() still
    // answers true when the dialog is later cancelled.
    m_gespeichert = true;

    // Without the list the arrows cannot go on: a failure here has the next save load first.
    Lade([&] {
        // The list is read again, so m_pos is looked up by id and the arrow handlers step from the
        // saved game in the new order.
        IBQSpiele.open();
        SucheSpiel(spiel);
    });
    // The result is stored at this point, so the answer is true even if reading the list again
    // failed.
    return true;
}

void TFormErgebnisse::BitBtnOKClick()
{
    if (ErgebnisEintragen())
        done(mrOk);
}

void TFormErgebnisse::SBDownClick()
{
    // A refused save keeps the typed values on screen for correcting them.
    if (!ErgebnisEintragen())
        return;
    // Tested against the list just read by the save. On the last row m_pos stays, and the same
    // game is loaded again.
    if (m_pos + 1 < IBQSpiele.recordCount())
        ++m_pos;
    Lade([this] { Aktivieren(); });
}

// Saves first like SBDownClick, then goes one row back; on row 0 the same game is loaded again.
void TFormErgebnisse::SBHochClick()
{
    if (!ErgebnisEintragen())
        return;
    if (m_pos > 0)
        --m_pos;
    Lade([this] { Aktivieren(); });
}

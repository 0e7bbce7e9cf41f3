/*
 * Lets the scorer edit the card rows stored for one team in one game and, after a red card, offers
 * to set the score to five goals for the opponent. Each visible row has an entry in m_zeilen with
 * the values as read (gelesen) and as edited (werte). The widgets write into werte as the scorer
 * uses them, and Speichern compares the two and updates just the changed rows in one transaction.
 * KartenVergeben is the way in: it sets KartenMannschaft and Spielid, which Laden needs, runs the
 * dialog and passes an accepted score to the match window.
 */
#include "matchday/kokartenvergeben.h"
#include "common/feldwert.h"
#include "common/mifehler.h"
#include "db/transaction.h"
#include "matchday/dmkospiel.h"
#include "matchday/kospielenschnittstelle.h"
#include "matchday/miloeschabfrage.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>

namespace {

// The nine card columns a player row edits, in the order they are written.
const QStringList kKartenSpalten = {"gelb",        "gelbrot",        "rot",         "grundgelb_id", "grundgelbrot_id",
                                    "grundrot_id", "zeitgelb",       "zeitgelbrot", "zeitrot"};

// The type is put into the SQL text and not bound as a parameter, so it has to stay a fixed
// literal without quotes. The id as second sort key keeps reasons with the same text in a stable
// order.
QString gruendeSql(const char* typ)
{
    return QStringLiteral("select g.grund, g.kartegrund_id from kartegrund g "
                          "join kartetyp t on t.kartetyp_id = g.kartetyp_id where t.typ = '%1' "
                          "order by g.grund, g.kartegrund_id")
        .arg(QLatin1String(typ));
}

// Rows start at y 64, 128, 192 and so on. A row is 48 high, since its reason box starts at 25 and
// is 23 high. Seven rows end at 64 + 6 * 64 + 48 = 496, above the buttons at 552; an eighth would
// end at 560 and overlap them.
constexpr int kZeilenAbstand = 64;
constexpr int kErsteZeile = 64;

}

// IBQPersonenSpiel only lists which card rows exist; their values are read one by one through
// IBQKarten. Its second sort key keeps several card rows of one player in a fixed order.
// IBQPersonenMannschaft does not feed the rows: KartenVergeben uses it to check that the team has
// active players.
TFormKartenVergeben::TFormKartenVergeben(QWidget* owner)
    : TAktivierungsDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      IBQPersonenMannschaft(DMKorvatSpiel->IBDBKorvat,
                            "select p.vollname, p.person_id from person p "
                            "join mannschaft_person mp on mp.person_id = p.person_id "
                            "where mp.mannschaft_id = :Mannschaft and mp.aktiv = 'ja' order by p.vollname"),
      IBQPersonenSpiel(DMKorvatSpiel->IBDBKorvat,
                       "select k.kartevergeben_id, p.vollname, m.name, m.wettbewerb_id from kartevergeben k "
                       "join person p on p.person_id = k.person_id "
                       "join mannschaften m on m.mannschaften_id = k.mannschaft_id "
                       "where k.mannschaft_id = :Mannschaft and k.spiel_id = :Spiel "
                       "order by p.vollname, k.kartevergeben_id"),
      IBQSpiel(DMKorvatSpiel->IBDBKorvat, "select * from spiele where spiel_id = :Spiel"),
      IBQKGGelb(DMKorvatSpiel->IBDBKorvat, gruendeSql("gelb")),
      IBQKGGelbRot(DMKorvatSpiel->IBDBKorvat, gruendeSql("gelb-rot")),
      IBQKGRot(DMKorvatSpiel->IBDBKorvat, gruendeSql("rot"))
{
    setObjectName("FormKartenVergeben");
    setWindowTitle("Karten Vergeben");
    setFixedSize(984, 602);

    DBTMannschaft = new QLabel(this);
    DBTMannschaft->setObjectName("DBTMannschaft");
    DBTMannschaft->setTextFormat(Qt::PlainText);
    DBTMannschaft->setAlignment(Qt::AlignCenter);
    QFont titel("Arial Black");
    titel.setPixelSize(24);
    DBTMannschaft->setFont(titel);
    DBTMannschaft->setGeometry(0, 12, 984, 40);

    // Every slot gets its own query and widgets now, because Laden clears and hides all slots
    // before it knows how many cards there are.
    for (int z = 0; z < Zeilen; ++z) {
        IBQKarten[z] = std::make_unique<db::Query>(
            DMKorvatSpiel->IBDBKorvat,
            "select k.kartevergeben_id, p.vollname, k.gelb, k.gelbrot, k.rot, k.grundgelb_id, k.grundgelbrot_id, "
            "k.grundrot_id, k.zeitgelb, k.zeitgelbrot, k.zeitrot from kartevergeben k "
            "join person p on p.person_id = k.person_id where k.kartevergeben_id = :Kartevergeben");
        baueZeile(z);
    }

    BitBtnOK = new QPushButton("OK", this);
    BitBtnOK->setObjectName("BitBtnOK");
    BitBtnOK->setDefault(true);
    BitBtnOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtnOK->setGeometry(600, 552, 112, 34);
    BitBtnAbbrechen = new QPushButton("Abbrechen", this);
    BitBtnAbbrechen->setObjectName("BitBtnAbbrechen");
    BitBtnAbbrechen->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    BitBtnAbbrechen->setGeometry(724, 552, 112, 34);
    BitBtnHilfe = new QPushButton("&Hilfe", this);
    BitBtnHilfe->setObjectName("BitBtnHilfe");
    BitBtnHilfe->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    BitBtnHilfe->setGeometry(848, 552, 112, 34);

    connect(BitBtnOK, &QPushButton::clicked, this, &TFormKartenVergeben::BitBtnOKClick);
    // Edits live only in m_zeilen until OK, so cancelling has nothing to undo in the database.
    connect(BitBtnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
}

TFormKartenVergeben::~TFormKartenVergeben() = default;

// Builds the widgets of one slot as children of the dialog, which deletes them; the member arrays
// only point to them. Slots count from 0 but object names from 1, so slot 0 holds DBTSpieler1 and
// DBCBGelb1.
void TFormKartenVergeben::baueZeile(int z)
{
    const QString nr = QString::number(z + 1);
    const int y = kErsteZeile + z * kZeilenAbstand;

    auto* name = new QLabel(this);
    name->setObjectName("DBTSpieler" + nr);
    name->setTextFormat(Qt::PlainText);
    QFont f("Arial Black");
    f.setPixelSize(16);
    name->setFont(f);
    QPalette np = name->palette();
    np.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
    name->setPalette(np);
    name->setGeometry(16, y, 265, 24);
    DBTSpieler[z] = name;

    // Describes one card type: its place, the member arrays that receive the widgets and the three
    // columns they edit. The column names have to appear in kKartenSpalten too, because loading
    // and saving go by that list and an edit under another name would not be written.
    struct Art {
        const char* name;
        const char* caption;
        int x;
        int editX;
        std::array<QCheckBox*, Zeilen>* box;
        std::array<QLineEdit*, Zeilen>* zeit;
        std::array<QComboBox*, Zeilen>* grund;
        const char* flag;
        const char* zeitSpalte;
        const char* grundSpalte;
    };
    const Art arten[] = {
        {"Gelb", "Gelbe Karte", 304, 432, &DBCBGelb, &DBEZeitGelb, &DBLBGelb, "gelb", "zeitgelb", "grundgelb_id"},
        {"GelbRot", "Gelb-Rote Karte", 528, 656, &DBCBGelbRot, &DBEZeitGelbRot, &DBLBGelbRot, "gelbrot", "zeitgelbrot",
         "grundgelbrot_id"},
        {"Rot", "Rote Karte", 752, 880, &DBCBRot, &DBEZeitRot, &DBLBRot, "rot", "zeitrot", "grundrot_id"},
    };
    for (const Art& a : arten) {
        auto* box = new QCheckBox(a.caption, this);
        box->setObjectName(QStringLiteral("DBCB%1%2").arg(a.name, nr));
        box->setGeometry(a.x, y, 124, 21);
        // The table and the reference a are gone when this method returns, so the handlers capture
        // their own copy of the column name.
        const QString flag = a.flag;
        connect(box, &QCheckBox::clicked, this,
                [this, z, flag](bool an) { m_zeilen[z].werte[flag] = an ? "1" : "0"; });
        (*a.box)[z] = box;

        auto* zeit = new QLineEdit(this);
        zeit->setObjectName(QStringLiteral("DBEZeit%1%2").arg(a.name, nr));
        // This also cuts a longer stored time on display. werte keeps the full text, and that is
        // what gets saved unless the scorer edits the field.
        zeit->setMaxLength(5);
        QPalette zp = zeit->palette();
        zp.setColor(QPalette::Base, zp.color(QPalette::ToolTipBase));
        zp.setColor(QPalette::Text, zp.color(QPalette::ToolTipText));
        zeit->setPalette(zp);
        zeit->setGeometry(a.editX, y, 73, 22);
        const QString zeitSpalte = a.zeitSpalte;
        // textEdited reports typing but not setText, so filling the field in Laden does not change
        // werte.
        connect(zeit, &QLineEdit::textEdited, this,
                [this, z, zeitSpalte](const QString& t) { m_zeilen[z].werte[zeitSpalte] = t; });
        (*a.zeit)[z] = zeit;

        auto* grund = new QComboBox(this);
        grund->setObjectName(QStringLiteral("DBLB%1%2").arg(a.name, nr));
        QPalette gp = grund->palette();
        gp.setColor(QPalette::Button, QColor(0, 0x80, 0x80));
        gp.setColor(QPalette::Base, QColor(0, 0x80, 0x80));
        gp.setColor(QPalette::ButtonText, Qt::white);
        gp.setColor(QPalette::Text, Qt::white);
        grund->setPalette(gp);
        grund->setGeometry(a.x, y + 25, 201, 23);
        const QString grundSpalte = a.grundSpalte;
        // activated comes only from a choice by the user, not from the clear, addItem and
        // setCurrentIndex calls in fuelleGruende. A negative index gives a null string, which
        // Speichern writes as NULL.
        connect(grund, &QComboBox::activated, this, [this, z, grund, grundSpalte](int index) {
            m_zeilen[z].werte[grundSpalte] = index < 0 ? QString() : grund->itemData(index).toString();
        });
        (*a.grund)[z] = grund;
    }
}

// The name label is not switched here. Laden empties its text instead, so an unused slot shows
// nothing.
void TFormKartenVergeben::zeigeZeile(int z, bool sichtbar)
{
    for (QWidget* w : std::initializer_list<QWidget*>{DBCBGelb[z], DBEZeitGelb[z], DBLBGelb[z], DBCBGelbRot[z],
                                                      DBEZeitGelbRot[z], DBLBGelbRot[z], DBCBRot[z], DBEZeitRot[z],
                                                      DBLBRot[z]})
        w->setVisible(sichtbar);
}

// The list is shared by all slots and has to be open; each call rewinds it. With the reasons 4, 9,
// 12 a stored 9 selects index 1. A stored 7 is not in the list and leaves the box without a
// selection, while werte keeps the 7 for saving.
void TFormKartenVergeben::fuelleGruende(QComboBox* box, db::Query& liste, const QString& gewaehlt)
{
    box->clear();
    int auswahl = -1;
    for (liste.first(); !liste.eof(); liste.next()) {
        box->addItem(liste.text("grund"), liste.text("kartegrund_id"));
        if (!gewaehlt.isEmpty() && liste.text("kartegrund_id") == gewaehlt && auswahl < 0)
            auswahl = box->count() - 1;
    }
    // Needed even for -1: a combo box selects its first item by itself when one is added to an
    // empty box, which would show a reason nobody chose.
    box->setCurrentIndex(auswahl);
}

// Each call throws away input that was not saved, since Laden starts every slot afresh.
void TFormKartenVergeben::FormActivate()
{
    // Rows that could not be loaded are never saved: OK loads them again first.
    m_geladen = false;   // and stays so when the database refuses
    m_geladen = datenbank::Versuche("Die Karten sind nicht geladen.", [this] { Laden(); });
}

void TFormKartenVergeben::Laden()
{
    RoteKarteGesetzt = false;
    // Empties all slots before the first query, so a load that fails shows no cards of an earlier
    // one. An empty id marks a slot as unused, and Speichern and the red card test skip it.
    for (int z = 0; z < Zeilen; ++z) {
        zeigeZeile(z, false);
        DBTSpieler[z]->clear();
        m_zeilen[z] = Zeile();
    }
    DBTMannschaft->clear();
    repaint();

    IBQSpiel.setParam("Spiel", Spielid);
    IBQSpiel.open();
    IBQPersonenSpiel.setParam("Mannschaft", KartenMannschaft);
    IBQPersonenSpiel.setParam("Spiel", Spielid);
    IBQPersonenSpiel.open();
    // The team name comes from the first card row, so the heading stays blank when the team has no
    // card in this game.
    if (!IBQPersonenSpiel.eof())
        DBTMannschaft->setText(IBQPersonenSpiel.text("name"));

    // The three reason lists have to be open before the loop, where fuelleGruende walks through
    // them for each slot.
    IBQKGGelb.open();
    IBQKGGelbRot.open();
    IBQKGRot.open();

    // Stops at whichever ends first, the slots or the card rows.
    for (int z = 0; z < Zeilen && !IBQPersonenSpiel.eof(); ++z) {
        db::Query& karte = *IBQKarten[z];
        karte.setParam("Kartevergeben", IBQPersonenSpiel.text("kartevergeben_id"));
        karte.open();
        // The slot stays hidden and is not used for the next card: if the second of three rows is
        // gone, slots 0 and 2 are filled and slot 1 is blank.
        if (karte.eof()) {   // the row went away since the list was read
            IBQPersonenSpiel.next();
            continue;
        }
        Zeile& zeile = m_zeilen[z];
        zeile.id = karte.text("kartevergeben_id");
        for (const QString& spalte : kKartenSpalten)
            zeile.gelesen[spalte] = karte.isNull(spalte) ? QString() : karte.text(spalte);
        // Both copies start equal, so an untouched row is not written. A flag read as null becomes
        // "0" in werte alone, which makes the row count as changed.
        zeile.werte = zeile.gelesen;
        // An empty flag counts as not given and is stored so when the dialog is confirmed.
        for (const char* flag : {"gelb", "gelbrot", "rot"})
            if (zeile.werte[flag].isEmpty())
                zeile.werte[flag] = "0";

        DBTSpieler[z]->setText(karte.text("vollname"));
        // Only "1" shows a tick. setChecked does not emit clicked, so the handlers leave werte
        // alone here.
        DBCBGelb[z]->setChecked(zeile.werte["gelb"] == "1");
        DBCBGelbRot[z]->setChecked(zeile.werte["gelbrot"] == "1");
        DBCBRot[z]->setChecked(zeile.werte["rot"] == "1");
        DBEZeitGelb[z]->setText(zeile.werte["zeitgelb"]);
        DBEZeitGelbRot[z]->setText(zeile.werte["zeitgelbrot"]);
        DBEZeitRot[z]->setText(zeile.werte["zeitrot"]);
        fuelleGruende(DBLBGelb[z], IBQKGGelb, zeile.werte["grundgelb_id"]);
        fuelleGruende(DBLBGelbRot[z], IBQKGGelbRot, zeile.werte["grundgelbrot_id"]);
        fuelleGruende(DBLBRot[z], IBQKGRot, zeile.werte["grundrot_id"]);
        zeigeZeile(z, true);
        IBQPersonenSpiel.next();
    }

    repaint();
    IBQSpiel.first();
    setWindowTitle("Karten Vergeben   ---   Spiel: " + IBQSpiel.text("reihenfolge") + "   " +
                   IBQSpiel.text("mannschaft1") + " - " + IBQSpiel.text("mannschaft2"));
}

void TFormKartenVergeben::BitBtnOKClick()
{
    if (!m_geladen) {
        FormActivate();   // the scorer sees the stored cards before anything is saved
        return;
    }
    // All changed rows in one transaction: an error leaves every row as it was, and the dialog
    // stays open with the scorer's input.
    bool gespeichert = false;
    // Two failures end here: Versuche returns false when the database refuses, and gespeichert
    // stays false when a card row no longer exists.
    if (!datenbank::Versuche("Die Karten sind nicht gespeichert.", [&] { gespeichert = Speichern(); }) || !gespeichert)
        return;
    // The id test matters because Laden does not untick the boxes of unused slots, so one could
    // still carry a tick from an earlier load. A red card that was already stored counts just like
    // one set now.
    RoteKarteGesetzt = (!m_zeilen[0].id.isEmpty() && DBCBRot[0]->isChecked()) ||
                       (!m_zeilen[1].id.isEmpty() && DBCBRot[1]->isChecked());
    accept();
}

bool TFormKartenVergeben::Speichern()
{
    db::Transaction tra(DMKorvatSpiel->IBDBKorvat);
    bool geschrieben = false;
    for (int z = 0; z < Zeilen; ++z) {
        const Zeile& zeile = m_zeilen[z];
        // Qt treats a null and an empty string as equal, so a time typed and deleted again in a
        // null field does not count as a change by itself.
        if (zeile.id.isEmpty() || zeile.werte == zeile.gelesen)
            continue;
        db::Query update(tra, "update kartevergeben set gelb = :gelb, gelbrot = :gelbrot, rot = :rot, "
                              "grundgelb_id = :grundgelb_id, grundgelbrot_id = :grundgelbrot_id, "
                              "grundrot_id = :grundrot_id, zeitgelb = :zeitgelb, zeitgelbrot = :zeitgelbrot, "
                              "zeitrot = :zeitrot where kartevergeben_id = :OLD_KARTEVERGEBEN_ID");
        // The columns double as parameter names, so a new column has to be added to the list and
        // to the statement together.
        for (const QString& spalte : kKartenSpalten) {
            const QString wert = zeile.werte.value(spalte);
            // An empty time stays empty text, as the edit shows it; an untouched null time stays null.
            if (wert.isNull())
                update.setParamNull(spalte);
            else
                update.setParam(spalte, wert);
        }
        update.setParam("OLD_KARTEVERGEBEN_ID", zeile.id);
        update.exec();
        // No row matched the id. The rollback comes before the message, so the transaction does
        // not stay open while the scorer is told.
        if (update.rowsAffected() == 0) {
            // A card row deleted meanwhile: the rows written before it go back too, and the
            // dialog keeps every row as the scorer set it.
            tra.rollback();
            return feldwert::ZeileGeschrieben(this, update, "Karten Vergeben",
                                              "Die Karten sind nicht gespeichert: die Karten von " + DBTSpieler[z]->text() +
                                                  " sind nicht mehr in der Datenbank !!!");
        }
        geschrieben = true;
    }
    // Without a changed row there is nothing to commit.
    if (geschrieben)
        tra.commit();
    // Only after the commit do the edited values count as stored. Had the commit failed, the rows
    // would still differ and the next OK would write them again.
    for (int z = 0; z < Zeilen; ++z)
        m_zeilen[z].gelesen = m_zeilen[z].werte;
    return true;
}

namespace kokartenvergeben {

// links chooses the team whose cards are edited, and thereby which side receives the five goals.
void KartenVergeben(TSpielenSchnittstelle& fenster, bool links)
{
    TFormKartenVergeben dialog(fenster.HoleFenster());
    dialog.KartenMannschaft = links ? fenster.HoleMLinksId() : fenster.HoleMRechtsId();

    // Serves as a check before the dialog is shown: a team without active players gets a message
    // instead.
    dialog.IBQPersonenMannschaft.setParam("Mannschaft", dialog.KartenMannschaft);
    if (!datenbank::Versuche("Die Karten können nicht geöffnet werden.", [&] { dialog.IBQPersonenMannschaft.open(); }))
        return;
    if (dialog.IBQPersonenMannschaft.isEmpty()) {
        ZeigeMeldung(fenster.HoleFenster(), "Karten Vergeben   ---   Meldung", "Es sind keine Sportler zugeordnet!!!",
                     false, true);
        return;
    }

    // Has to be set before exec, because Laden reads the game and its cards by this id.
    dialog.Spielid = fenster.HoleSpiel();
    if (dialog.exec() != QDialog::Accepted || !dialog.RoteKarteGesetzt)
        return;

    // The five goals go to the opponent of the team whose player was sent off.
    const QString frage = links ? "Wollen sie den Spielendstand 0:5 setzen?" : "Wollen sie den Spielendstand 5:0 setzen?";
    if (!FrageJaNein(fenster.HoleFenster(), "Spielstand Abfrage", frage))
        return;
    // A red card on the left gives 0:5, one on the right 5:0.
    const int toreLinks = links ? 0 : 5;
    const int toreRechts = links ? 5 : 0;
    // The window takes the score twice, as a number and as display text, so both have to be set
    // together.
    fenster.SetzeTLinks(toreLinks);
    fenster.SetzeTRechts(toreRechts);
    fenster.SetzeSTSpielstandlinks(QString::number(toreLinks));
    fenster.SetzeSTSpielstandrechts(QString::number(toreRechts));
    if (fenster.HoleBlitztabelle() == "1")
        fenster.SetzeToreSofort();
    fenster.SetzeAnzeigeKomplett(true);
}

}

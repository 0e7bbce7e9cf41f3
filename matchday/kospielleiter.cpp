#include "matchday/kospielleiter.h"
#include "common/feldwert.h"
#include "matchday/dmkospiel.h"
#include "matchday/kospielenschnittstelle.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyle>

// Points at a dialog that lives on the stack of Spielprotokollinformationen, so nobody may delete
// through it or keep it beyond that call.
TFormSpielleiter* FormSpielleiter = nullptr;

namespace {
// People qualify when they are listed in korvatspiel_spielleiter and flagged istkampfrichter =
// '1'. The three referee queries share this text but are separate objects, each read to its end
// for its own box.
const char* const kSchiedsrichter =
    "select p.vollname, p.person_id from korvatspiel_spielleiter k join person p on p.person_id = k.person_id "
    "where p.istkampfrichter = '1' order by p.vollname";
}

// The queries bind to DMKorvatSpiel's database here, so that object has to exist before the dialog
// is built. No data is read yet; that is left to FormActivate. IBQSpielleiterEinfueg is an update,
// not an insert: it needs an existing game row and sets all five columns together, changed or not.
TFormSpielleiter::TFormSpielleiter(QWidget* owner)
    : TAktivierungsDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      IBQSpiel(DMKorvatSpiel->IBDBKorvat, "select * from spiele where spiel_id = :Spiel"),
      IBQChief(DMKorvatSpiel->IBDBKorvat, kSchiedsrichter),
      IBQSpielleiter(DMKorvatSpiel->IBDBKorvat, kSchiedsrichter),
      IBQSpielleiter2(DMKorvatSpiel->IBDBKorvat, kSchiedsrichter),
      IBQSpielleiterEinfueg(DMKorvatSpiel->IBDBKorvat,
                            "update spiele set spielleiter_id = :Spielleiter_Id, spielleiter2_id = :Spielleiter2_Id, "
                            "chief_id = :Chief_Id, bemerkung = :Bemerkung, anspiel = :Anspielrecht "
                            "where spiel_id = :Spiel")
{
    setObjectName("FormSpielleiter");
    setWindowTitle("Kommissär");
    setFixedSize(480, 330);

    // Places a caption and its field on one line; the field must exist already because it becomes
    // the label's buddy. The label sits 3 pixels lower than the field: y = 52 puts the field at 52
    // and the label at 55.
    auto zeile = [this](const char* labelName, const QString& caption, int y, QWidget* feld) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(labelName);
        l->setGeometry(16, y + 3, 110, 21);
        l->setBuddy(feld);
        feld->setGeometry(130, y, 330, 25);
        return l;
    };
    // The event filter is what brings a box's key presses to eventFilter; a box made without it
    // could not be cleared with Ctrl+Del.
    auto liste = [this](const char* name) {
        auto* box = new QComboBox(this);
        box->setObjectName(name);
        box->installEventFilter(this);
        return box;
    };
    DBLookupComboBoxChief = liste("DBLookupComboBoxChief");
    LChief = zeile("LChief", "Chief:", 16, DBLookupComboBoxChief);
    DBLookupComboBoxSpielleiter = liste("DBLookupComboBoxSpielleiter");
    LSpielleiter = zeile("LSpielleiter", "Kommissär 1:", 52, DBLookupComboBoxSpielleiter);
    DBLookupComboBoxSpielleiter2 = liste("DBLookupComboBoxSpielleiter2");
    LSpielleiter2 = zeile("LSpielleiter2", "Kommissär 2:", 88, DBLookupComboBoxSpielleiter2);
    EVorkommnisse = new QLineEdit(this);
    EVorkommnisse->setObjectName("EVorkommnisse");
    EVorkommnisse->setMaxLength(100);
    LVorkommnisse = zeile("LVorkommnisse", "Bemerkung:", 124, EVorkommnisse);

    RGAnspielRecht = new QGroupBox("Anspiel-Recht", this);
    RGAnspielRecht->setObjectName("RGAnspielRecht");
    RGAnspielRecht->setGeometry(16, 166, 444, 70);
    RGAnspielRecht1 = new QRadioButton(RGAnspielRecht);
    RGAnspielRecht1->setObjectName("RGAnspielRecht1");
    RGAnspielRecht1->setGeometry(12, 28, 205, 24);
    RGAnspielRecht2 = new QRadioButton(RGAnspielRecht);
    RGAnspielRecht2->setObjectName("RGAnspielRecht2");
    RGAnspielRecht2->setGeometry(226, 28, 205, 24);
    m_anspiel = new QButtonGroup(this);
    // Once in a button group, radio buttons follow the group's exclusivity instead of their own,
    // which is why waehleAnspiel can lift it with a single switch. The ids 0 and 1 match the index
    // used there and in AnspielIndex.
    m_anspiel->addButton(RGAnspielRecht1, 0);
    m_anspiel->addButton(RGAnspielRecht2, 1);

    BitBtnOK = new QPushButton("OK", this);
    BitBtnOK->setObjectName("BitBtnOK");
    BitBtnOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtnOK->setGeometry(112, 276, 110, 34);
    BitBtnAbbrechen = new QPushButton("Abbrechen", this);
    BitBtnAbbrechen->setObjectName("BitBtnAbbrechen");
    BitBtnAbbrechen->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    BitBtnAbbrechen->setGeometry(231, 276, 110, 34);
    BitBtnHilfe = new QPushButton("Hilfe", this);
    BitBtnHilfe->setObjectName("BitBtnHilfe");
    BitBtnHilfe->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    BitBtnHilfe->setGeometry(350, 276, 110, 34);
    connect(BitBtnOK, &QPushButton::clicked, this, &TFormSpielleiter::BitBtnOKClick);
    // Cancelling ends with Rejected, so the caller leaves the kick-off label alone. OK goes
    // through BitBtnOKClick, which may keep the dialog open.
    connect(BitBtnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(DBLookupComboBoxChief, DBLookupComboBoxSpielleiter);
    setTabOrder(DBLookupComboBoxSpielleiter, DBLookupComboBoxSpielleiter2);
    setTabOrder(DBLookupComboBoxSpielleiter2, EVorkommnisse);
    setTabOrder(EVorkommnisse, RGAnspielRecht1);
    setTabOrder(RGAnspielRecht1, RGAnspielRecht2);
    setTabOrder(RGAnspielRecht2, BitBtnOK);
    setTabOrder(BitBtnOK, BitBtnAbbrechen);
    setTabOrder(BitBtnAbbrechen, BitBtnHilfe);
}

// Clears the global pointer also when exec is left by an exception. The comparison keeps the
// pointer intact if it refers to another instance.
TFormSpielleiter::~TFormSpielleiter()
{
    if (FormSpielleiter == this)
        FormSpielleiter = nullptr;
}

bool TFormSpielleiter::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+Del clears a referee list's choice.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* box = qobject_cast<QComboBox*>(watched);
        if (box && key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
            box->setCurrentIndex(-1);
            // The key is consumed here, so the box itself does not handle it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Reads the query to its end into name and id pairs, then shows them with `gewaehlt` preselected.
// SpielleiterName is handed over as the lookup for a stored id that is missing from the pairs.
void TFormSpielleiter::fuelleListe(QComboBox* box, db::Query& liste, const QString& gewaehlt)
{
    liste.open();
    QList<feldwert::Eintrag> eintraege;
    for (; !liste.eof(); liste.next())
        eintraege.append({liste.text("vollname"), liste.text("person_id")});
    // A referee no longer offered (removed from the list, or recorded elsewhere) stays chosen;
    // only Ctrl+Del clears it.
    feldwert::ZeigeAuswahl(box, eintraege, gewaehlt, kospielleiter::SpielleiterName);
}

// Shows the kick-off choice: 0 checks team 1, 1 checks team 2, and -1 leaves both off. An
// exclusive group refuses to uncheck its checked button, so without the switch an earlier choice
// would survive -1. Exclusivity must be restored afterwards, or the user could check both teams.
void TFormSpielleiter::waehleAnspiel(int index)
{
    // A radio group can show no choice only while it is not exclusive.
    m_anspiel->setExclusive(false);
    RGAnspielRecht1->setChecked(index == 0);
    RGAnspielRecht2->setChecked(index == 1);
    m_anspiel->setExclusive(true);
}

int TFormSpielleiter::AnspielIndex() const
{
    if (RGAnspielRecht1->isChecked())
        return 0;
    if (RGAnspielRecht2->isChecked())
        return 1;
    return -1;
}

void TFormSpielleiter::FormActivate()
{
    Anspielrecht.clear();
    IBQSpiel.setParam("Spiel", SpielId);
    IBQSpiel.open();
    const bool spiel = !IBQSpiel.eof();
    auto feld = [&](const char* name) { return spiel ? IBQSpiel.text(name) : QString(); };

    fuelleListe(DBLookupComboBoxChief, IBQChief, feld("chief_id"));
    fuelleListe(DBLookupComboBoxSpielleiter, IBQSpielleiter, feld("spielleiter_id"));
    fuelleListe(DBLookupComboBoxSpielleiter2, IBQSpielleiter2, feld("spielleiter2_id"));
    feldwert::Zeige(EVorkommnisse, feld("bemerkung"));

    const QString m1 = feld("mannschaft1"), m2 = feld("mannschaft2"), anspiel = feld("anspiel");
    RGAnspielRecht1->setText(m1);
    RGAnspielRecht2->setText(m2);
    int index = -1;
    if (anspiel == m1)
        index = 0;
    if (anspiel == m2)
        index = 1;
    waehleAnspiel(index);

    DBLookupComboBoxChief->setFocus();
    setWindowTitle("Spielprotollinformationen   ---   " + m1 + " - " + m2);
}

void TFormSpielleiter::BitBtnOKClick()
{
    if (!DatenGeladen(QStringLiteral("Kommissär")))
        return;
    IBQSpielleiterEinfueg.setParam("Spielleiter_Id", feldwert::Schluessel(DBLookupComboBoxSpielleiter));
    IBQSpielleiterEinfueg.setParam("Spielleiter2_Id", feldwert::Schluessel(DBLookupComboBoxSpielleiter2));
    IBQSpielleiterEinfueg.setParam("Chief_Id", feldwert::Schluessel(DBLookupComboBoxChief));
    IBQSpielleiterEinfueg.setParam("Spiel", SpielId);
    IBQSpielleiterEinfueg.setParam("Bemerkung", feldwert::Gespeichert(EVorkommnisse).value_or(EVorkommnisse->text().trimmed()));

    IBQSpiel.first();
    const int index = AnspielIndex();
    Anspielrecht = index < 0 || IBQSpiel.eof() ? QString() : IBQSpiel.text(index == 0 ? "mannschaft1" : "mannschaft2");
    IBQSpielleiterEinfueg.setParam("Anspielrecht", Anspielrecht);
    IBQSpielleiterEinfueg.exec();
    // A game deleted meanwhile takes nothing; the choices stay on screen.
    if (!feldwert::ZeileGeschrieben(this, IBQSpielleiterEinfueg, QStringLiteral("Kommissär"),
                                    QStringLiteral("Die Kommissäre sind nicht gespeichert: das Spiel ist nicht mehr in der Datenbank !!!"))) {
        Anspielrecht.clear();
        return;
    }
    accept();
}

namespace kospielleiter {

// Looks in `person` directly, without the conditions of the referee lists, and so also finds
// people whom the lists leave out.
QString SpielleiterName(const QString& personId)
{
    db::Query name(DMKorvatSpiel->IBDBKorvat, "select vollname from person where person_id = :Person");
    name.setParam("Person", personId);
    name.open();
    return name.isEmpty() ? personId : name.text("vollname");
}

void Spielprotokollinformationen(TSpielenSchnittstelle& fenster)
{
    TFormSpielleiter dialog(fenster.HoleFenster());
    FormSpielleiter = &dialog;
    // Must be set before exec, since the load and the update both select the game by it.
    dialog.SpielId = fenster.HoleSpiel();
    if (dialog.exec() == QDialog::Accepted)
        fenster.SetzeStAnspiel("Anspiel:\r\n" + dialog.Anspielrecht);
    FormSpielleiter = nullptr;
}

}

/*
 * Records goals and 4-metre shots of one game while keeping the score in step. ToreProtokollieren
 * prepares the dialog with game, teams, minute and mode; Laden then fetches the shot list and the
 * players. A shot button goes through treffer or daneben to schuss, which inserts a row by way of
 * Eingabe, and ListeNeu rereads the list. m_geladen links these steps: while it is false, the next
 * press reloads before it stores anything. m_liste mirrors the grid row for row, and FormSpielen
 * receives the score changes at once.
 */
#include "matchday/koviermeter.h"
#include "db/transaction.h"
#include "matchday/dmkospiel.h"
#include "matchday/kospielenschnittstelle.h"
#include "matchday/miloeschabfrage.h"
#include "matchday/miscrolldbgrid2.h"
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <array>

// Refers to the stack object inside ToreProtokollieren and is valid just while that call runs.
TFormVierMeter* FormVierMeter = nullptr;

namespace {

// Builds a fixed caption. Plain text format makes sure that a team or player name with angle
// brackets is shown literally and not read as markup. The size is in pixels, to match the fixed
// geometry.
QLabel* text(QWidget* parent, const char* name, const QString& family, int pixel, bool bold, Qt::Alignment align,
             QRect geometry)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    QFont f(family);
    f.setPixelSize(pixel);
    f.setBold(bold);
    l->setFont(f);
    l->setAlignment(align | Qt::AlignVCenter);
    l->setGeometry(geometry);
    return l;
}

QToolButton* knopf(QWidget* parent, const char* name, const QString& caption, QRect geometry)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    b->setGeometry(geometry);
    return b;
}

}

// Builds the window and prepares the queries without reading data. Members are initialised in the
// order of their declaration, so IBQSpielerM1 must be declared ahead of IBQSpielerM2, which copies
// its SQL text. The shot list is sorted by reihenfolge and then by viermeter_id, which gives rows
// with equal numbers a stable order for the renumbering in HoleVierMeter.
TFormVierMeter::TFormVierMeter(QWidget* owner)
    : TAktivierungsDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      IBQVierMeter(DMKorvatSpiel->IBDBKorvat,
                   "select v.reihenfolge, p.vollname, v.getroffen, v.viermeter_id, v.mannschaften_id, v.zeit, v.art "
                   "from viermeter v join person p on p.person_id = v.person_id where v.spiel_id = :spiel "
                   "order by v.reihenfolge, v.viermeter_id"),
      IBQSpielerM1(DMKorvatSpiel->IBDBKorvat,
                   "select mp.mannschaft_id, p.person_id, p.vollname2 from mannschaft_person mp "
                   "join person p on p.person_id = mp.person_id where mp.mannschaft_id = :Mannschaft "
                   "order by p.name, p.vorname"),
      IBQSpielerM2(DMKorvatSpiel->IBDBKorvat, IBQSpielerM1.sql()),
      IBQVierMeterEinfueg(DMKorvatSpiel->IBDBKorvat,
                          "insert into viermeter (spiel_id, reihenfolge, person_id, getroffen, mannschaften_id, zeit, art) "
                          "values (:spiel_id, :reihenfolge, :person_id, :getroffen, :mannschaften_id, :zeit, :art)"),
      IBQOptionen(DMKorvatSpiel->IBDBKorvat, "select * from optionen")
{
    setObjectName("FormVierMeter");
    setFixedSize(913, 607);

    const QString narrow = QStringLiteral("Arial Narrow");
    STMannschaftlinks = text(this, "STMannschaftlinks", narrow, 60, true, Qt::AlignRight, {8, 4, 430, 76});
    auto* strich = text(this, "STStrich", narrow, 60, true, Qt::AlignCenter, {438, 4, 37, 76});
    strich->setText("-");
    STMannschaftrechts = text(this, "STMannschaftrechts", narrow, 60, true, Qt::AlignLeft, {475, 4, 430, 76});
    STSpielstandlinks = text(this, "STSpielstandlinks", narrow, 60, true, Qt::AlignRight, {300, 80, 138, 76});
    auto* doppelpunkt = text(this, "STDoppelpunkt", narrow, 60, true, Qt::AlignCenter, {438, 80, 37, 76});
    doppelpunkt->setText(":");
    STSpielstandrechts = text(this, "STSpielstandrechts", narrow, 60, true, Qt::AlignLeft, {475, 80, 138, 76});
    StMannschaftLinks2 = text(this, "StMannschaftLinks2", narrow, 27, true, Qt::AlignCenter, {8, 166, 440, 36});
    StMannschaftRechts2 = text(this, "StMannschaftRechts2", narrow, 27, true, Qt::AlignCenter, {465, 166, 440, 36});
    QPalette rot = StMannschaftRechts2->palette();
    rot.setColor(QPalette::WindowText, Qt::red);
    StMannschaftRechts2->setPalette(rot);

    const QString segoe = QStringLiteral("Segoe UI");
    STSpieler1MannschaftLinks = text(this, "STSpieler1MannschaftLinks", segoe, 15, true, Qt::AlignRight, {8, 210, 226, 32});
    STSpieler2MannschaftLinks = text(this, "STSpieler2MannschaftLinks", segoe, 15, true, Qt::AlignRight, {8, 250, 226, 32});
    STSpieler1MannschaftRechts = text(this, "STSpieler1MannschaftRechts", segoe, 15, true, Qt::AlignRight, {465, 210, 226, 32});
    STSpieler2MannschaftRechts = text(this, "STSpieler2MannschaftRechts", segoe, 15, true, Qt::AlignRight, {465, 250, 226, 32});
    SBTreffer1Links = knopf(this, "SBTreffer1Links", "Treffer", {240, 210, 100, 32});
    SBDaneben1Links = knopf(this, "SBDaneben1Links", "Kein Treffer", {346, 210, 100, 32});
    SBTreffer2Links = knopf(this, "SBTreffer2Links", "Treffer", {240, 250, 100, 32});
    SBDaneben2Links = knopf(this, "SBDaneben2Links", "Kein Treffer", {346, 250, 100, 32});
    SBTreffer1Rechts = knopf(this, "SBTreffer1Rechts", "Treffer", {697, 210, 100, 32});
    SBDaneben1Rechts = knopf(this, "SBDaneben1Rechts", "Kein Treffer", {803, 210, 100, 32});
    SBTreffer2Rechts = knopf(this, "SBTreffer2Rechts", "Treffer", {697, 250, 100, 32});
    SBDaneben2Rechts = knopf(this, "SBDaneben2Rechts", "Kein Treffer", {803, 250, 100, 32});

    // The eight shot buttons are one group: the one pressed last stays down until another one is
    // pressed or it is pressed again.
    m_gruppe = {SBTreffer1Links,  SBTreffer2Links,  SBTreffer1Rechts,  SBTreffer2Rechts,
                SBDaneben1Links,  SBDaneben2Links,  SBDaneben1Rechts,  SBDaneben2Rechts};
    // Qt runs slots in the order of connection. Connecting gruppeGedrueckt here, ahead of the shot
    // handlers below, means the buttons show the new press before the database work begins.
    for (QToolButton* b : m_gruppe) {
        b->setCheckable(true);
        connect(b, &QToolButton::clicked, this, [this, b](bool gedrueckt) { gruppeGedrueckt(b, gedrueckt); });
    }
    // `clicked` is emitted both when a checkable button goes down and when it is released by a
    // second press, so pressing the same button again records another shot.
    connect(SBTreffer1Links, &QToolButton::clicked, this, &TFormVierMeter::SBTreffer1LinksClick);
    connect(SBTreffer2Links, &QToolButton::clicked, this, &TFormVierMeter::SBTreffer2LinksClick);
    connect(SBTreffer1Rechts, &QToolButton::clicked, this, &TFormVierMeter::SBTreffer1RechtsClick);
    connect(SBTreffer2Rechts, &QToolButton::clicked, this, &TFormVierMeter::SBTreffer2RechtsClick);
    connect(SBDaneben1Links, &QToolButton::clicked, this, &TFormVierMeter::SBDaneben1LinksClick);
    connect(SBDaneben2Links, &QToolButton::clicked, this, &TFormVierMeter::SBDaneben2LinksClick);
    connect(SBDaneben1Rechts, &QToolButton::clicked, this, &TFormVierMeter::SBDaneben1RechtsClick);
    connect(SBDaneben2Rechts, &QToolButton::clicked, this, &TFormVierMeter::SBDaneben2RechtsClick);

    DBGridVierMeter = new TScrollDBGrid(this);
    DBGridVierMeter->setObjectName("DBGridVierMeter");
    DBGridVierMeter->SetAlwaysShowVScroll(true);
    // The model holds display text only. Ids, team and kind of shot are kept in m_liste under the
    // same row number.
    m_modell = new QStandardItemModel(0, 4, this);
    m_modell->setHorizontalHeaderLabels({" ", "Spieler", "Treffer", "Min."});
    DBGridVierMeter->setModel(m_modell);
    DBGridVierMeter->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridVierMeter->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridVierMeter->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridVierMeter->verticalHeader()->hide();
    DBGridVierMeter->verticalHeader()->setDefaultSectionSize(22);
    const int breiten[] = {30, 200, 45, 30};
    for (int s = 0; s < 4; ++s)
        DBGridVierMeter->setColumnWidth(s, breiten[s]);
    QPalette gp = DBGridVierMeter->palette();
    gp.setColor(QPalette::Base, gp.color(QPalette::ToolTipBase));
    gp.setColor(QPalette::Text, gp.color(QPalette::ToolTipText));
    // The selection stays visible while another control has the focus.
    gp.setColor(QPalette::Inactive, QPalette::Highlight, gp.color(QPalette::Active, QPalette::Highlight));
    gp.setColor(QPalette::Inactive, QPalette::HighlightedText, gp.color(QPalette::Active, QPalette::HighlightedText));
    DBGridVierMeter->setPalette(gp);
    DBGridVierMeter->setGeometry(280, 296, 353, 256);

    SBHoch = new QToolButton(this);
    SBHoch->setObjectName("SBHoch");
    SBHoch->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    SBHoch->setGeometry(280, 558, 40, 40);
    SBDown = new QToolButton(this);
    SBDown->setObjectName("SBDown");
    SBDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    SBDown->setGeometry(326, 558, 40, 40);
    connect(SBHoch, &QToolButton::clicked, this, &TFormVierMeter::SBHochClick);
    connect(SBDown, &QToolButton::clicked, this, &TFormVierMeter::SBDownClick);

    BitBtnOK = new QPushButton("OK", this);
    BitBtnOK->setObjectName("BitBtnOK");
    BitBtnOK->setDefault(true);
    BitBtnOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtnOK->setGeometry(790, 562, 113, 34);
    connect(BitBtnOK, &QPushButton::clicked, this, &QDialog::accept);

    PMVierMeter = new QMenu(this);
    PMVierMeter->setObjectName("PMVierMeter");
    // Adds the action to the menu and also to `traeger`, because a shortcut has to work while the
    // menu is closed, and for that the action must belong to a widget on screen.
    auto eintrag = [this](QMenu* menu, QWidget* traeger, const char* name, const QString& caption, QKeySequence taste,
                          void (TFormVierMeter::*handler)()) {
        auto* a = new QAction(caption, traeger);
        a->setObjectName(name);
        a->setShortcut(taste);
        menu->addAction(a);
        traeger->addAction(a);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    // These four entries correct the score by hand: F5 and F9 add a goal on the left or right, and
    // with Shift they take one back.
    Torlinks = eintrag(PMVierMeter, this, "Torlinks", "Tor Links", QKeySequence(Qt::Key_F5), &TFormVierMeter::TorlinksClick);
    Torrechts = eintrag(PMVierMeter, this, "Torrechts", "Tor Rechts", QKeySequence(Qt::Key_F9), &TFormVierMeter::TorrechtsClick);
    PMVierMeter->addSeparator();
    TorLinkszurueck = eintrag(PMVierMeter, this, "TorLinkszurueck", "Tor Links zurück",
                              QKeySequence(Qt::SHIFT | Qt::Key_F5), &TFormVierMeter::TorLinkszurueckClick);
    Torrechtszurueck = eintrag(PMVierMeter, this, "Torrechtszurueck", "Tor Rechts zurück",
                               QKeySequence(Qt::SHIFT | Qt::Key_F9), &TFormVierMeter::TorrechtszurueckClick);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PMVierMeter->popup(mapToGlobal(p)); });

    PMSpieler = new QMenu(this);
    PMSpieler->setObjectName("PMSpieler");
    VierMeterLoeschen = eintrag(PMSpieler, DBGridVierMeter, "VierMeterLoeschen", "Tor Löschen",
                                QKeySequence(Qt::Key_Delete), &TFormVierMeter::VierMeterLoeschenClick);
    // Limits Del to the grid and its children. With the default context the key would ask for a
    // deletion wherever the focus is in the window.
    VierMeterLoeschen->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    DBGridVierMeter->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridVierMeter, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PMSpieler->popup(DBGridVierMeter->viewport()->mapToGlobal(p)); });
}

// Resets the global pointer if it still refers to this dialog, which also covers leaving exec by
// an exception.
TFormVierMeter::~TFormVierMeter()
{
    if (FormVierMeter == this)
        FormVierMeter = nullptr;
}

// Keeps at most one shot button down. A plain exclusive group would not let the user release the
// pressed button, so the others are switched off by hand. setChecked does not emit `clicked`,
// hence no shot is recorded for them.
void TFormVierMeter::gruppeGedrueckt(QToolButton* knopf, bool gedrueckt)
{
    if (!gedrueckt)
        return;
    for (QToolButton* b : m_gruppe)
        if (b != knopf)
            b->setChecked(false);
}

// Fills a team's two player rows from the first two records, sorted by name. Names and ids are
// emptied first, so a team without players leaves both ids empty, which Laden and schuss take as
// the sign of an unusable row. Further players of a larger team are not offered.
void TFormVierMeter::holeSpieler(db::Query& spieler, const QString& mannschaft, QLabel* name1, QString& id1,
                                 QLabel* name2, QString& id2)
{
    spieler.setParam("Mannschaft", mannschaft);
    spieler.open();
    name1->clear();
    name2->clear();
    id1.clear();
    id2.clear();
    if (spieler.isEmpty())
        return;
    name1->setText(spieler.text("vollname2"));
    id1 = spieler.text("person_id");
    // A team of one offers its member in both rows.
    if (spieler.recordCount() > 1)
        spieler.next();
    name2->setText(spieler.text("vollname2"));
    id2 = spieler.text("person_id");
}

namespace {
const QString kNichtGespeichert = QStringLiteral("Die Eingabe ist nicht gespeichert.");
}

// m_geladen is lowered before the attempt, so that a load cut short cannot leave the value of an
// earlier activation behind.
void TFormVierMeter::FormActivate()
{
    // Until the list and the players are loaded, no shot is recorded: a button loads them first.
    m_geladen = false;   // and stays so when the database refuses
    m_geladen = datenbank::Versuche("Die Liste ist nicht geladen.", [this] { Laden(); });
}

// Returns at once when the list is loaded and does no database work then. Callers have to read
// m_liste and the player ids after this call, since a load replaces them.
bool TFormVierMeter::ListeGeladen()
{
    // A press on a list that is not loaded (the database did not answer) loads it and then
    // counts; when it still cannot be loaded, the report says that the press was not stored.
    if (!m_geladen)
        m_geladen = datenbank::Versuche(kNichtGespeichert, [this] { Laden(); });
    return m_geladen;
}

// The common path for writes: `speichern` runs only when the list is loaded, and the result tells
// whether it went through. Callers change the score or reread the list on true only, so the screen
// does not run ahead of the database.
bool TFormVierMeter::Eingabe(const std::function<void()>& speichern)
{
    return ListeGeladen() && datenbank::Versuche(kNichtGespeichert, speichern);
}

// Rereads after a successful write, by default through HoleVierMeter, or through `laden` when the
// caller wants another selection. A failure does not undo the write; it lowers m_geladen, and the
// next ListeGeladen runs the full load.
void TFormVierMeter::ListeNeu(const std::function<void()>& laden)
{
    // What was saved stays saved; a list not loaded again is loaded at the next button.
    if (!datenbank::Versuche("Die Liste ist nicht neu geladen.", laden ? laden : [this] { HoleVierMeter(); }))
        m_geladen = false;
}

// Loads everything the buttons depend on: the shot list, both teams' players and the options. It
// is called through Versuche, so a step that fails leaves m_geladen false and the whole load is
// repeated later.
void TFormVierMeter::Laden()
{
    HoleVierMeter();
    holeSpieler(IBQSpielerM1, MannschaftLinks, STSpieler1MannschaftLinks, Spieler1Links, STSpieler2MannschaftLinks,
                Spieler2Links);
    holeSpieler(IBQSpielerM2, MannschaftRechts, STSpieler1MannschaftRechts, Spieler1Rechts, STSpieler2MannschaftRechts,
                Spieler2Rechts);
    // A row without a player has nobody to record a shot for.
    const std::pair<const QString*, std::array<QToolButton*, 2>> zeilen[] = {
        {&Spieler1Links, {SBTreffer1Links, SBDaneben1Links}},
        {&Spieler2Links, {SBTreffer2Links, SBDaneben2Links}},
        {&Spieler1Rechts, {SBTreffer1Rechts, SBDaneben1Rechts}},
        {&Spieler2Rechts, {SBTreffer2Rechts, SBDaneben2Rechts}},
    };
    // Buttons are switched off here but not on again: ToreProtokollieren has already disabled
    // those that do not suit the mode or side, and enabling them would overrule that choice.
    for (const auto& [id, knoepfe] : zeilen)
        if (id->isEmpty())
            for (QToolButton* b : knoepfe)
                b->setEnabled(false);
    // Opened here for treffer, which reads Blitztabelle from it after a goal.
    IBQOptionen.open();
    repaint();
}

// Reads the game's shots and closes gaps in the numbering. After deleting number 2 of four, the
// rows 1, 3, 4 become 1, 2, 3; two rows numbered 2 become 2 and 3 in the order of their ids.
// schuss relies on this when it takes the list's length plus one as the next number.
void TFormVierMeter::HoleVierMeter()
{
    IBQVierMeter.setParam("spiel", Spiel);
    IBQVierMeter.open();
    // Goals and shots of a game share one numbering 1, 2, 3 ... without gaps.
    db::Transaction tra(DMKorvatSpiel->IBDBKorvat);
    int nummer = 0;
    for (IBQVierMeter.first(); !IBQVierMeter.eof(); IBQVierMeter.next()) {
        ++nummer;
        // A row that already has its number is skipped, so a list in order causes no update.
        if (IBQVierMeter.text("reihenfolge") == QString::number(nummer))
            continue;
        db::Query q(tra, "update viermeter set reihenfolge = :reihenfolge where viermeter_id = :OLD_VIERMETER_ID");
        q.setParam("reihenfolge", QString::number(nummer));
        q.setParam("OLD_VIERMETER_ID", IBQVierMeter.text("viermeter_id"));
        q.exec();
    }
    // Committed after the loop, so the new numbers take effect together. The query is then opened
    // again, as the rows read before still carry the old numbers.
    tra.commit();
    IBQVierMeter.open();
    zeigeListe(QString());
}

// Rebuilds m_liste and the grid in one pass, so that an index into one fits the other. Rows added
// to just one of them would make the selection point at the wrong shot.
void TFormVierMeter::zeigeListe(const QString& auswahlId)
{
    m_liste.clear();
    m_modell->removeRows(0, m_modell->rowCount());
    int auswahl = 0;
    for (IBQVierMeter.first(); !IBQVierMeter.eof(); IBQVierMeter.next()) {
        Zeile z{IBQVierMeter.text("viermeter_id"), IBQVierMeter.text("reihenfolge"), IBQVierMeter.text("vollname"),
                IBQVierMeter.text("getroffen"),    IBQVierMeter.text("zeit"),        IBQVierMeter.text("art"),
                IBQVierMeter.text("mannschaften_id")};
        // The row is not appended yet, so the current size is its future index: with two rows
        // already in the list, a match gives 2. Without a match, `auswahl` stays 0 and the first
        // row is selected.
        if (z.viermeterId == auswahlId)
            auswahl = m_liste.size();
        QList<QStandardItem*> zellen;
        for (const QString& t : {z.reihenfolge, z.vollname, z.getroffen, z.zeit})
            zellen << new QStandardItem(t);
        zellen[2]->setTextAlignment(Qt::AlignCenter);
        zellen[3]->setTextAlignment(Qt::AlignCenter);
        m_modell->appendRow(zellen);
        m_liste << z;
    }
    // Like a data set, the list stands on a row as long as it has one.
    WaehleZeile(m_liste.isEmpty() ? -1 : auswahl);
}

// Gives -1 when nothing is selected, as with an empty list; callers must test for it before
// indexing m_liste.
int TFormVierMeter::GewaehlteZeile() const
{
    const QModelIndexList rows = DBGridVierMeter->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// An index outside the list clears the selection. Otherwise the current cell moves along with the
// selected row, so that the arrow keys continue from there.
void TFormVierMeter::WaehleZeile(int zeile)
{
    if (zeile < 0 || zeile >= m_liste.size()) {
        DBGridVierMeter->clearSelection();
        return;
    }
    DBGridVierMeter->selectRow(zeile);
    DBGridVierMeter->setCurrentIndex(m_modell->index(zeile, 0));
}

// Stores one shot and tells whether it was stored. The references matter: they refer to the
// dialog's own fields, which ListeGeladen may refill, and a copy taken at the press would still
// hold the value from before the load.
bool TFormVierMeter::schuss(const QString& spieler, const QString& mannschaft, const QString& getroffen)
{
    // `spieler` is the field of the button's row, read once the list is loaded: a press made
    // before it was loaded counts for the player the row holds now.
    if (!ListeGeladen())
        return false;
    if (spieler.isEmpty()) {
        // Only a press before the load can meet a row without a player (its buttons are off).
        ZeigeMeldung(this, QString(), kNichtGespeichert + QStringLiteral(" In dieser Reihe steht kein Spieler."));
        return false;
    }
    return Eingabe([&] {
        IBQVierMeterEinfueg.setParam("spiel_id", Spiel);
        // Appends at the end: with four rows in the list the new shot gets number 5. This holds
        // because the list is loaded and numbered without gaps.
        IBQVierMeterEinfueg.setParam("reihenfolge", QString::number(m_liste.size() + 1));
        IBQVierMeterEinfueg.setParam("person_id", spieler);
        IBQVierMeterEinfueg.setParam("getroffen", getroffen);
        IBQVierMeterEinfueg.setParam("mannschaften_id", mannschaft);
        IBQVierMeterEinfueg.setParam("zeit", ZeitTor);
        // Marks the row's kind: "v" for a shot in the 4-metre shoot-out, "t" for a goal
        // protocolled during the game.
        IBQVierMeterEinfueg.setParam("art", VierMeterSchiessen == "ja" ? "v" : "t");
        IBQVierMeterEinfueg.exec();
    });
}

// Records a hit in a fixed order: store the row, raise the score in the dialog, raise the match
// window's counter, refresh the display, reread the list. If storing fails, the score stays as it
// was. The first test returns silently just for a loaded list; before the load an empty id says
// nothing yet, and schuss decides after loading.
void TFormVierMeter::treffer(const QString& spieler, const QString& mannschaft, bool links)
{
    if (m_geladen && spieler.isEmpty())   // a row without a player (its buttons are off)
        return;
    // A hit counts once its row is stored; the scoreboard and the list follow.
    if (!schuss(spieler, mannschaft, "ja"))
        return;
    QLabel* stand = links ? STSpielstandlinks : STSpielstandrechts;
    // An empty or non-numeric caption converts to 0, so counting then starts at 1.
    stand->setText(QString::number(stand->text().toInt() + 1));
    if (links)
        FormSpielen->SetzeTLinks(FormSpielen->HoleTLinks() + 1);
    else
        FormSpielen->SetzeTRechts(FormSpielen->HoleTRechts() + 1);
    // Goals during the game trigger this when the option Blitztabelle is "1"; shoot-out hits do
    // not. The end test covers an options table without a row.
    if (VierMeterSchiessen == "nein" && !IBQOptionen.eof() && IBQOptionen.text("Blitztabelle") == "1")
        FormSpielen->SetzeToreSofort();
    FormSpielen->SetzeAnzeigeKomplett(true);
    ListeNeu();
}

// A miss is stored with "nein" and leaves score and match window untouched, so rereading the list
// is all that follows.
void TFormVierMeter::daneben(const QString& spieler, const QString& mannschaft)
{
    if (m_geladen && spieler.isEmpty())
        return;
    if (schuss(spieler, mannschaft, "nein"))
        ListeNeu();
}

// These handlers pass the member fields themselves, which schuss reads again after a possible
// load. The flag names the side whose score goes up and has to agree with the team passed beside
// it.
void TFormVierMeter::SBTreffer1LinksClick() { treffer(Spieler1Links, MannschaftLinks, true); }
void TFormVierMeter::SBTreffer2LinksClick() { treffer(Spieler2Links, MannschaftLinks, true); }
void TFormVierMeter::SBTreffer1RechtsClick() { treffer(Spieler1Rechts, MannschaftRechts, false); }
void TFormVierMeter::SBTreffer2RechtsClick() { treffer(Spieler2Rechts, MannschaftRechts, false); }
void TFormVierMeter::SBDaneben1LinksClick() { daneben(Spieler1Links, MannschaftLinks); }
void TFormVierMeter::SBDaneben2LinksClick() { daneben(Spieler2Links, MannschaftLinks); }
void TFormVierMeter::SBDaneben1RechtsClick() { daneben(Spieler1Rechts, MannschaftRechts); }
void TFormVierMeter::SBDaneben2RechtsClick() { daneben(Spieler2Rechts, MannschaftRechts); }

// Moves the selected shot one place by exchanging numbers with its neighbour; -1 is up, +1 is
// down. The shot is tracked by its id, since a reload in between can change its position.
void TFormVierMeter::verschiebe(int richtung)
{
    const int gewaehlteZeile = GewaehlteZeile();
    if (gewaehlteZeile < 0)
        return;
    // A list that is not loaded is loaded first; the row selected moves as it is stored now.
    const QString auswahlId = m_liste[gewaehlteZeile].viermeterId;
    if (!ListeGeladen())
        return;
    const auto it = std::find_if(m_liste.cbegin(), m_liste.cend(),
                                 [&auswahlId](const Zeile& z) { return z.viermeterId == auswahlId; });
    if (it == m_liste.cend())
        return;   // gone meanwhile: the list shows it
    const int zeile = int(it - m_liste.cbegin());
    WaehleZeile(zeile);
    // `gewaehlt` and `andere` are copies, because rereading the list after saving empties m_liste
    // while the id is still needed for the selection.
    const Zeile gewaehlt = m_liste[zeile];
    // The first shot cannot move up; its number would become 0.
    if (richtung < 0 && gewaehlt.reihenfolge.toInt() <= 1)
        return;
    // On the last row the neighbour is the row itself: changed twice, it keeps its number.
    const int nachbar = std::clamp(zeile + richtung, 0, int(m_liste.size()) - 1);
    const Zeile andere = m_liste[nachbar];
    // Moving number 3 up gives it 3 - 1 = 2, and the neighbour with 2 gets 2 + 1 = 3. Moving the
    // last row down clamps the neighbour to the row itself, and both numbers are then set back to
    // the present one.
    QString neu = QString::number(gewaehlt.reihenfolge.toInt() + richtung);
    QString neuAndere = QString::number(andere.reihenfolge.toInt() - richtung);
    if (nachbar == zeile)
        neu = neuAndere = gewaehlt.reihenfolge;

    const bool gespeichert = Eingabe([&] {
        // Both updates share a transaction: if just one were stored, two shots would carry the
        // same number.
        db::Transaction tra(DMKorvatSpiel->IBDBKorvat);
        for (const auto& [id, nummer] : {std::pair{gewaehlt.viermeterId, neu}, std::pair{andere.viermeterId, neuAndere}}) {
            db::Query q(tra, "update viermeter set reihenfolge = :reihenfolge where viermeter_id = :OLD_VIERMETER_ID");
            q.setParam("reihenfolge", nummer);
            q.setParam("OLD_VIERMETER_ID", id);
            q.exec();
        }
        tra.commit();
    });
    if (gespeichert)
        ListeNeu([&] {
            // Exchanging two numbers leaves no gap, so the renumbering in HoleVierMeter is not
            // needed. Passing the id keeps the moved shot selected, and repeated presses carry the
            // same shot further.
            IBQVierMeter.open();
            zeigeListe(gewaehlt.viermeterId);
        });
}

void TFormVierMeter::SBHochClick() { verschiebe(-1); }
void TFormVierMeter::SBDownClick() { verschiebe(+1); }

void TFormVierMeter::VierMeterLoeschenClick()
{
    const int zeile = GewaehlteZeile();
    if (zeile < 0)   // nothing to delete
        return;
    // A copy, not a reference: Eingabe may load the list first and so replace m_liste. The id
    // still names the shot that the question showed, whatever row it stands on by then.
    const Zeile z = m_liste[zeile];
    if (!FrageJaNein(this, "Torschütze --- " + z.reihenfolge + " - " + z.vollname + " - " + z.getroffen,
                     "Wollen Sie diesen 4 Meter wirklich löschen?"))
        return;
    // The deleted row leaves a gap in the numbers, which ListeNeu closes through HoleVierMeter.
    if (Eingabe([&] {
            db::Query q(DMKorvatSpiel->IBDBKorvat, "delete from viermeter where viermeter_id = :OLD_VIERMETER_ID");
            q.setParam("OLD_VIERMETER_ID", z.viermeterId);
            q.exec();
        }))
        ListeNeu();
}

// Changes the score in the dialog and in the match window by `schritt` without writing a shot row,
// so the list stays as it is. Taking back stops at 0: with a score of 0 and a step of -1 neither
// the caption nor the counter changes.
void TFormVierMeter::korrektur(bool links, int schritt)
{
    QLabel* stand = links ? STSpielstandlinks : STSpielstandrechts;
    const int tore = stand->text().toInt();
    if (schritt < 0 && tore <= 0)
        return;
    stand->setText(QString::number(tore + schritt));
    if (links)
        FormSpielen->SetzeTLinks(FormSpielen->HoleTLinks() + schritt);
    else
        FormSpielen->SetzeTRechts(FormSpielen->HoleTRechts() + schritt);
    FormSpielen->SetzeAnzeigeKomplett(true);
}

void TFormVierMeter::TorlinksClick() { korrektur(true, +1); }
void TFormVierMeter::TorrechtsClick() { korrektur(false, +1); }
void TFormVierMeter::TorLinkszurueckClick() { korrektur(true, -1); }
void TFormVierMeter::TorrechtszurueckClick() { korrektur(false, -1); }

namespace koviermeter {

// Computes the minute counted from the start of the game. With a period length of 7, a rest of 2
// and period "2" it is (7 - 2) + 7 * 1 = 12. A text beginning with V counts as the third period: 5
// + 14 = 19. The result is capped at the period's end, so a rest of -1 in period 2 gives 14
// instead of 15.
int SpielMinute(int spielzeit, int mRest, const QString& halbzeit)
{
    const int periode = halbzeit.startsWith('V') ? 3 : halbzeit.toInt();
    const int minute = (spielzeit - mRest) + spielzeit * (periode - 1);
    return std::min(minute, spielzeit * periode);
}

// Runs the dialog for the window's current game and returns when it is closed. `fenster` is
// borrowed: treffer and korrektur call it through FormSpielen without testing the pointer, so it
// is set here before exec.
void ToreProtokollieren(TSpielenSchnittstelle& fenster, bool VierMeter, const QString& Spielseite)
{
    TFormVierMeter dialog(fenster.HoleFenster());
    FormVierMeter = &dialog;
    dialog.FormSpielen = &fenster;

    const int s = spielzeit::Spielzeit();
    // Worked out once before the dialog opens; the shots entered in this run are stored with this
    // minute, however long the dialog stays open.
    dialog.ZeitTor = QString::number(SpielMinute(s, fenster.HoleMRest(), fenster.HoleSTHalbzeit()));

    const QString spiel = "   ---   Spiel-Nr:  " + fenster.HoleReihenFolge() + "   ---   Mannschaften:  " +
                          fenster.HoleMannschaft1() + " - " + fenster.HoleMannschaft2();
    QToolButton* daneben[] = {dialog.SBDaneben1Links, dialog.SBDaneben2Links, dialog.SBDaneben1Rechts,
                              dialog.SBDaneben2Rechts};
    // The mode decides which buttons work. The shoot-out allows misses and ignores Spielseite.
    // Protocolling goals switches off the misses and, for "links" or "rechts", the hits of the
    // opposite side; another value leaves both sides usable. VierMeterSchiessen passes the mode on
    // to schuss and treffer.
    if (VierMeter) {
        dialog.setWindowTitle("4 Meter Schießen" + spiel);
        for (QToolButton* b : daneben)
            b->setEnabled(true);
        dialog.VierMeterSchiessen = "ja";
    } else {
        dialog.setWindowTitle("Tore Protokollieren" + spiel);
        if (Spielseite == "rechts") {
            dialog.SBTreffer1Links->setEnabled(false);
            dialog.SBTreffer2Links->setEnabled(false);
        } else if (Spielseite == "links") {
            dialog.SBTreffer1Rechts->setEnabled(false);
            dialog.SBTreffer2Rechts->setEnabled(false);
        }
        for (QToolButton* b : daneben)
            b->setEnabled(false);
        dialog.VierMeterSchiessen = "nein";
    }

    dialog.STMannschaftlinks->setText(fenster.HoleSTMannschaftLinks());
    dialog.StMannschaftLinks2->setText(fenster.HoleSTMannschaftLinks());
    dialog.STMannschaftrechts->setText(fenster.HoleSTMannschaftrechts());
    dialog.StMannschaftRechts2->setText(fenster.HoleSTMannschaftrechts());
    // treffer and korrektur count on from these captions, so they have to start with the score the
    // match window shows.
    dialog.STSpielstandlinks->setText(fenster.HoleSTSpielstandlinks());
    dialog.STSpielstandrechts->setText(fenster.HoleSTSpielstandrechts());
    // Game and team ids are the parameters of the queries in Laden and must be in place before
    // exec.
    dialog.Spiel = fenster.HoleSpiel();
    dialog.MannschaftLinks = fenster.HoleMLinksId();
    dialog.MannschaftRechts = fenster.HoleMRechtsId();

    // The result is not looked at: shots are stored as they are entered, so closing the dialog has
    // nothing left to confirm or discard.
    dialog.exec();
    // The counters followed every hit at once; the captions follow now, so that both agree.
    fenster.SetzeSTSpielstandlinks(dialog.STSpielstandlinks->text());
    fenster.SetzeSTSpielstandrechts(dialog.STSpielstandrechts->text());
    // Cleared while `dialog` still exists, so the global pointer does not outlast the object.
    FormVierMeter = nullptr;
}

}

/*
 * Drives the main window of the matchday program: it builds widgets and menus in code, loads the
 * competition from the local database and starts the dialogs that play, edit, exchange or delete
 * games. Construction prepares the window, and the first showing queues FormActivate, which checks
 * the version, offers a download when there is no competition and fills the lists. Commands read
 * the selected game through SpielFeld, let a modal dialog or a statement change the data, and
 * reread the list through ListeNeu. The queries live in one lazily built Abfragen object, and
 * their cursors are shared state, so row i of a grid must stay record i of its query. A lost
 * connection while activating or rereading is noted in m_offen, and a timer repeats that step
 * until the database answers.
 */
#include "matchday/kospiel.h"
#include "common/defaulthandler.h"
#include "common/feldwert.h"
#include "common/info.h"
#include "common/installation.h"
#include "common/mifehler.h"
#include "common/prozesse.h"
#include "common/signalende.h"
#include "common/versionen.h"
#include "db/error.h"
#include "db/query.h"
#include "db/transaction.h"
#include "exchange/kodownload.h"
#include "exchange/koupload.h"
#include "matchday/dmkospiel.h"
#include "matchday/kobemerkungen.h"
#include "matchday/koergebnisse.h"
#include "matchday/kolive.h"
#include "matchday/kospielbearbeiten.h"
#include "matchday/kospielen.h"
#include "matchday/kospieloptionen.h"
#include "matchday/miloeschabfrage.h"
#include "matchday/mipersonen.h"
#include "matchday/miscrolldbgrid2.h"
#include "platform/audio.h"
#include "platform/dbserver.h"
#include "platform/singleinstance.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTimer>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

// The constructor sets this pointer, and the destructor clears it only while it still names the
// dying window, so a newer window is not wiped out by the end of an older one.
TFormKorvatSpiel* FormKorvatSpiel = nullptr;

// The statements of the window, all built on one database and reused for its whole life. Q()
// creates the object at first use, because the data module with the database must exist by then.
// Parameters are bound by name, so a name in the SQL text and the one given to setParam have to be
// changed together.
struct TFormKorvatSpiel::Abfragen {
    explicit Abfragen(db::Database& d)
        : IBQSpielListe(d,
              "select mannschaft1, mannschaft2, reihenfolge, halbzeittore1, halbzeittore2, tore1, tore2, gespielt, "
              "mannschaft1_id, mannschaft2_id, spielleiter_id, spielleiter, bemerkung, spielname, spiel_id, wettbewerb_id, "
              "anzeige1, anzeige2, spieltag, spieltag2, spielende, anspiel, art, nichtanwesend1, nichtanwesend2 "
              "from spiele where wettbewerb_id = :Wettbewerb order by reihenfolge"),
          IBQWettbewerb(d, "select * from wettbewerb"),
          // The first matchday is the one the heading, the remarks and the upload use; the key
          // gives "first" a fixed meaning.
          IBQSpieltage(d, "select s.datum, s.spieltage_id, s.spieltag, a.ort from spieltage s "
                          "left join austragungsorte a on a.austragungsorte_id = s.austragungsorte_id "
                          "order by s.spieltage_id"),
          IBQSpielleiter(d, "select ks.person_id, k.typ, p.vollname, ks.kommissaer_id, p.name, p.vorname "
                            "from korvatspiel_spielleiter ks join person p on p.person_id = ks.person_id "
                            "join kommissaer k on k.kommissaer_id = ks.kommissaer_id "
                            "where ks.wettbewerb_id = :Wettbewerb order by k.typ, p.vollname"),
          IBQAustragungsort(d, "select * from austragungsorte where austragungsorte_id = :Austragungsort"),
          IBQLiveUpload(d, "update korvatspiel set liveupload = :LiveUpload"),
          IBQMannschaftenResetAktiv(d, "update mannschaften set aktiv = '0'"),
          IBQMannschaftVorhanden(d, "select name, mannschaften_id from mannschaften"),
          IBQMannschaftSetzeAktiv(d, "update mannschaften set aktiv = '1' where name = :Name"),
          IBQSoftwareVersion(d, "select datenbank from softwareversion where application = 'korvatspiel'"),
          // Flags other than played ("J"/"j") and null are what a game left running leaves.
          IBQSpieleZuruecksetzen(d, "update spiele set gespielt = 'N' where upper(gespielt) <> 'J'"),
          IBQKartenLoeschen(d, "delete from kartevergeben where spiel_id = :spiel"),
          IBQErgebnisLoeschen(d, "update spiele set tore1 = '', tore2 = '', halbzeittore1 = null, halbzeittore2 = null, "
                                 "spielleiter_id = null, spielleiter2_id = null, chief_id = null, spielende = null, "
                                 "spielleiter = null, anspiel = null, bemerkung = null, gespielt = 'N', "
                                 "nichtanwesend1 = '0', nichtanwesend2 = '0' where spiel_id = :spiel"),
          IBQSpielEinfuegen(d, "insert into spiele (wettbewerb_id, art, gespielt, mannschaft1, mannschaft1_id, anzeige1, "
                               "mannschaft2, mannschaft2_id, anzeige2, spielname, spieltag2, reihenfolge) values "
                               "(:Wettbewerb, 'e', 'N', :Mannschaft1, :Mannschaft1_Id, :Anzeige1, :Mannschaft2, "
                               ":Mannschaft2_Id, :Anzeige2, :Spielname, '1', :Reihenfolge) returning spiel_id"),
          IBQSpielAendern(d, "update spiele set mannschaft1 = :Mannschaft1, mannschaft1_id = :Mannschaft1_Id, "
                             "anzeige1 = :Anzeige1, mannschaft2 = :Mannschaft2, mannschaft2_id = :Mannschaft2_Id, "
                             "anzeige2 = :Anzeige2, spielname = :Spielname where spiel_id = :Spiel"),
          IBQSpielLoeschen(d, "delete from spiele where spiel_id = :Spiel"),
          IBQKorvatSpielKommissaerLoeschen(d, "delete from korvatspiel_spielleiter where person_id = :Person_id")
    {
    }

    // Open for as long as the list is shown, since SpielFeld reads from it later. Its cursor is
    // moved by SpielFeld, SucheSpiel and the loops over the games, so no code may rely on the
    // position across such a call.
    db::Query IBQSpielListe;
    // Stays open as the current competition: WettbewerbFeld reads its current row, and an empty
    // result means that there is no competition. It has to be reopened after a download or a
    // deletion.
    db::Query IBQWettbewerb;
    // Callers go to the first record before reading, because feld takes whatever row is current.
    db::Query IBQSpieltage;
    // Filled for the competition bound in HoleSpiele; later reopenings bind nothing anew and count
    // on that value. Its order is also the row order of the referee grid.
    db::Query IBQSpielleiter;
    db::Query IBQAustragungsort;
    // Has no where clause, so the mode is written to every row of the settings table.
    db::Query IBQLiveUpload;
    // Must run before IBQMannschaftSetzeAktiv, which only ever switches teams on; otherwise teams
    // of an earlier list would stay active.
    db::Query IBQMannschaftenResetAktiv;
    db::Query IBQMannschaftVorhanden;
    db::Query IBQMannschaftSetzeAktiv;
    db::Query IBQSoftwareVersion;
    // The comparison with null is unknown in SQL, so a game whose flag is null is not updated. A
    // flag of "j" or "J" is left alone as well.
    db::Query IBQSpieleZuruecksetzen;
    db::Query IBQKartenLoeschen;
    // Empties the result but keeps the row, so the game stays in the list with its teams and its
    // number. IBQSpielLoeschen is the one that removes the game itself.
    db::Query IBQErgebnisLoeschen;
    // Gives the new game the kind 'e' and the flag 'N'. Changing and deleting refuse only kind
    // 'r', so a game added here can be edited and removed again.
    db::Query IBQSpielEinfuegen;
    // Touches the two sides and the game name only; result, number and kind of the game survive a
    // change.
    db::Query IBQSpielAendern;
    db::Query IBQSpielLoeschen;
    // Selects by the person alone, without the competition, so all links of that person in this
    // table go.
    db::Query IBQKorvatSpielKommissaerLoeschen;
};

namespace {

// "Daten Löschen": the competition's tables in the order they are emptied, all in one transaction.
const char* const kLoeschAnweisungen[] = {
    "delete from wettbewerb_spielleiter",     // IBQKommissaerwettbewerbloeschen
    "delete from korvatspiel_spielleiter",    // IBQKorvatSpielKommissaerLoeschen
    "delete from spiele",                     // IBQSpieleLoeschen
    "delete from spieltage",                  // IBQSpieltagLoeschen
    "delete from mannschaften",               // IBQMannschaftLoeschen
    "delete from wettbewerb",                 // IBQWettbewerbLoeschen
    "delete from spielleiter_spieltage",      // IBQKommissaerLoeschen
    "delete from vereine",                    // IBQVereineLoeschen
    "delete from korvatspiel",                // IBQKorvatSpielLoeschen of the data module
    "delete from mannschaft_person",          // IBQMannschaftPersonLoeschen
    "delete from person",                     // IBQPersonLoeschen
};

// Shared by both active upload modes in ZeigeUploadModus; the inactive state is red.
const QColor kDunkelgruen(0, 128, 0);

// A grid's display frozen while its rows are read again, and thawed also when the read fails
// (the database gone), so that the grid goes on painting.
class Eingefroren {
public:
    // The guard works through its scope: painting stops here and resumes in the destructor, also
    // when an exception leaves the block.
    explicit Eingefroren(QWidget* w) : m_w(w) { m_w->setUpdatesEnabled(false); }
    // Switches painting on unconditionally. Two nested guards on the same widget would therefore
    // thaw it when the inner one ends.
    ~Eingefroren() { m_w->setUpdatesEnabled(true); }
    // A copy would have a second destructor, which would thaw the grid too early, so copying is
    // ruled out.
    Eingefroren(const Eingefroren&) = delete;
    Eingefroren& operator=(const Eingefroren&) = delete;

private:
    // Not owned; the widget has to outlive the guard.
    QWidget* m_w;
};

// A field of the current row; "" when the query has no row (as an empty dataset reads).
QString feld(const db::Query& q, const QString& name) { return q.eof() ? QString() : q.text(name); }

// Sizes are given in pixels, not points, so the text keeps its proportion to the widget
// geometries, which are fixed in pixels too.
QFont pixelFont(const QString& family, int pixels, bool bold = false)
{
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// One grid column: its heading, the query field that fills it, its width in pixels and its
// alignment. The position in the array is the column number, and richteGridEin and fuelleGrid must
// be given the same array for a grid, or headings and contents drift apart.
struct Spalte {
    // Read as UTF-8, because a heading such as "Kommissär" holds an umlaut; the field names are
    // read as Latin-1.
    const char* titel;
    // Has to be a column that the grid's query selects, since fuelleGrid asks the query for it by
    // this name.
    const char* feld;
    // For the last column this is only a starting width, as the header stretches that section to
    // the edge.
    int breite;
    Qt::Alignment ausrichtung;
};

// The widths add up to 70 + 152 + 152 + 40 + 40 + 94 = 548 pixels, which fits the 580 pixels of
// the grid; the last column takes what the scroll bar and the frame leave over.
const Spalte kSpielSpalten[] = {
    {"SpielNr.", "reihenfolge", 70, Qt::AlignCenter},
    {"Mannschaft1", "mannschaft1", 152, Qt::AlignLeft | Qt::AlignVCenter},
    {"Mannschaft2", "mannschaft2", 152, Qt::AlignLeft | Qt::AlignVCenter},
    {"Tore", "tore1", 40, Qt::AlignCenter},
    {" Tore", "tore2", 40, Qt::AlignCenter},
    {"Spielname", "spielname", 94, Qt::AlignCenter},
};

// 100 + 228 = 328 pixels, within the 360 that the referee grid gets when there is room for it.
const Spalte kKommissaerSpalten[] = {
    {"Art", "typ", 100, Qt::AlignLeft | Qt::AlignVCenter},
    {"Kommissär", "vollname", 228, Qt::AlignLeft | Qt::AlignVCenter},
};

// Prepares a grid once, before any data is there. N is deduced from the column array, so a column
// added to the array needs no change here.
template <size_t N>
void richteGridEin(TScrollDBGrid* grid, QStandardItemModel* modell, const Spalte (&spalten)[N])
{
    modell->setColumnCount(int(N));
    for (size_t i = 0; i < N; ++i) {
        auto* kopf = new QStandardItem(QString::fromUtf8(spalten[i].titel));
        kopf->setTextAlignment(spalten[i].ausrichtung);
        modell->setHorizontalHeaderItem(int(i), kopf);
    }
    // The model has to be attached before the widths are set: until then the header has no
    // sections, and a width for a missing section is ignored.
    grid->setModel(modell);
    for (size_t i = 0; i < N; ++i)
        grid->setColumnWidth(int(i), spalten[i].breite);
    // The cells are copies of query texts, and an edit would never reach the database, so changes
    // go through the dialogs.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The commands work on exactly one game or referee, taken from the current row.
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->horizontalHeader()->setSectionsClickable(false);
    grid->setWordWrap(false);
    grid->SetAlwaysShowVScroll(true);
    // Makes the grid emit customContextMenuRequested, on which ErstelleMenues hangs the popup
    // menus.
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Info background; the selection keeps its colour when the grid loses the focus.
    QPalette p = grid->palette();
    p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    grid->setPalette(p);
}

// Fills the grid's model with every row of the query, the current row stays on the first.
template <size_t N>
void fuelleGrid(QStandardItemModel* modell, db::Query& q, const Spalte (&spalten)[N])
{
    // Removes the rows only. Clearing the whole model would also drop the headings that
    // richteGridEin put in.
    modell->removeRows(0, modell->rowCount());
    // Rows are appended in the order of the query and never sorted afterwards. This is what lets
    // SpielFeld and PMSpielleiterLoeschenClick use a grid row as a record index.
    for (q.first(); !q.eof(); q.next()) {
        QList<QStandardItem*> zeile;
        for (const Spalte& s : spalten) {
            auto* item = new QStandardItem(q.text(QString::fromLatin1(s.feld)));
            item->setTextAlignment(s.ausrichtung);
            item->setEditable(false);
            zeile << item;
        }
        // The model takes over the items here and deletes them when the rows are removed.
        modell->appendRow(zeile);
    }
    q.first();
}

// Makes a row current, selects it and scrolls to it. A row outside 0 to rowCount - 1, such as the
// -1 that callers pass for an empty list, clears the current cell instead.
void waehleZeile(TScrollDBGrid* grid, int zeile)
{
    if (!grid->model() || zeile < 0 || zeile >= grid->model()->rowCount()) {
        grid->setCurrentIndex(QModelIndex());
        return;
    }
    grid->setCurrentIndex(grid->model()->index(zeile, 0));
    grid->selectRow(zeile);
    grid->scrollTo(grid->model()->index(zeile, 0));
}

// The two sides as the dialog gives them (a chosen team with its name as display name, an untouched
// side as stored) and the trimmed game name, or the stored one when the scorer did not touch it.
void setzeSeiten(db::Query& q, TFormSpielBearbeiten& dialog)
{
    // The number of the side becomes part of the parameter name: side 2 fills Mannschaft2,
    // Mannschaft2_Id and Anzeige2. The insert and the update statement both use these names, which
    // is why one function serves both; the caller binds what differs.
    for (int seite : {1, 2}) {
        const TFormSpielBearbeiten::Seite s = dialog.GewaehlteSeite(seite);
        const QString n = QString::number(seite);
        q.setParam(QStringLiteral("Mannschaft") + n, s.Name);
        q.setParam(QStringLiteral("Mannschaft%1_Id").arg(n), s.Id);
        q.setParam(QStringLiteral("Anzeige") + n, s.Anzeige);
    }
    q.setParam(QStringLiteral("Spielname"), feldwert::Gespeichert(dialog.ESpielname).value_or(dialog.ESpielname->text().trimmed()));
}

// The lock of this process: taken once per program folder and kept until the process ends.
bool einzigeInstanz(const QString& name)
{
    // The statics live until the process ends, so a second call with the same name is answered
    // from them and does not collide with the lock this process already holds.
    static platform::SingleInstanceLock* gehalten = nullptr;
    static QString gehaltenerName;
    if (gehalten && gehaltenerName == name)
        return true;
    auto* sperre = new platform::SingleInstanceLock(name);
    // Only this state means that another process runs from the same folder, and it is the only one
    // that returns false.
    if (sperre->state() == platform::SingleInstanceLock::State::HeldElsewhere) {
        delete sperre;
        return false;
    }
    if (!sperre->acquired()) {
        // No lock could be tried at all (no socket): the start goes on, as it would where the
        // system could not create the lock object.
        delete sperre;
        return true;
    }
    sperre->keepUntilExit();
    // A lock held under another name is given up only now, after the new one has been obtained; a
    // failed attempt leaves the old one in place. On the first call the pointer is null and the
    // delete does nothing.
    delete gehalten;
    gehalten = sperre;
    gehaltenerName = name;
    return true;
}

// The remote support program is started only as a plain file of the program folder that nobody
// but its owner (this user or root) can change.
bool sicheresProgramm(const QString& pfad)
{
    // lstat looks at the path itself and does not follow a link, so a symbolic link fails the
    // regular file test below even if its target would pass. A file that cannot be examined is
    // refused too.
    struct stat st{};
    if (::lstat(QFile::encodeName(pfad).constData(), &st) != 0)
        return false;
    // With mode 0755 neither write bit is set and the file passes; with 0775 the group write bit
    // is set and it is refused.
    if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IWGRP | S_IWOTH)))
        return false;
    return st.st_uid == ::getuid() || st.st_uid == 0;
}

}

// ---- creation --------------------------------------------------------------------------------

TFormKorvatSpiel::TFormKorvatSpiel(QWidget* parent) : QMainWindow(parent)
{
    FormKorvatSpiel = this;
    setObjectName(QStringLiteral("FormKorvatSpiel"));
    setWindowTitle(QStringLiteral("Korvat Matchpult"));
    setFont(pixelFont(QStringLiteral("Segoe UI"), 13));
    resize(936, 761);
    // The order counts: the popup menus are attached to the grids, so the widgets come first, and
    // FormCreate moves and clears widgets, so it comes last.
    ErstelleKomponenten();
    ErstelleMenues();
    m_nachholen = new QTimer(this);
    m_nachholen->setObjectName(QStringLiteral("TimerNachholen"));
    // The timer is only prepared here; Vormerken starts it once a step has failed for want of a
    // connection.
    m_nachholen->setInterval(NachholIntervall);
    connect(m_nachholen, &QTimer::timeout, this, [this] { Nachholen(); });
    FormCreate();
}

TFormKorvatSpiel::~TFormKorvatSpiel()
{
    if (FormKorvatSpiel == this)
        FormKorvatSpiel = nullptr;
}

// Creates the widgets with their final tops and heights but with left edges of 0. LayoutNachBreite
// then places them horizontally for the screen width. All of them are children of the central
// widget and are deleted with it.
void TFormKorvatSpiel::ErstelleKomponenten()
{
    auto* flaeche = new QWidget(this);
    flaeche->setObjectName(QStringLiteral("Flaeche"));
    setCentralWidget(flaeche);

    auto statisch = [&](const char* name, int top, int height) {
        auto* l = new QLabel(flaeche);
        l->setObjectName(QString::fromLatin1(name));
        // Names from the database are shown as they are; without this, text that looks like markup
        // would be rendered as such.
        l->setTextFormat(Qt::PlainText);
        l->setFont(pixelFont(QStringLiteral("Arial"), 40));
        l->setGeometry(0, top, 400, height);
        return l;
    };
    STWettbewerb = statisch("STWettbewerb", 8, 50);
    STWettbewerb->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    StDatum = statisch("StDatum", 112, 48);
    StOrt = statisch("StOrt", 192, 48);

    DBGridSpiele = new TScrollDBGrid(flaeche);
    DBGridSpiele->setObjectName(QStringLiteral("DBGridSpiele"));
    DBGridSpiele->setGeometry(0, 80, 580, 625);
    SpieleModell = new QStandardItemModel(this);
    richteGridEin(DBGridSpiele, SpieleModell, kSpielSpalten);
    // A double click is the same as the play button. The signal carries the clicked index and the
    // slot takes none, because the first click has already made that row current.
    connect(DBGridSpiele, &QAbstractItemView::doubleClicked, this, &TFormKorvatSpiel::BitBtnSpielenClick);

    DBGridKommissaere = new TScrollDBGrid(flaeche);
    DBGridKommissaere->setObjectName(QStringLiteral("DBGridKommissaere"));
    DBGridKommissaere->setGeometry(0, 288, 360, 273);
    KommissaereModell = new QStandardItemModel(this);
    richteGridEin(DBGridKommissaere, KommissaereModell, kKommissaerSpalten);
    DBGridKommissaere->setFocusPolicy(Qt::ClickFocus);   // skipped by the Tab key
    // A double click on a referee also opens the game that is current in the game grid; the
    // referee's row plays no part in it.
    connect(DBGridKommissaere, &QAbstractItemView::doubleClicked, this, &TFormKorvatSpiel::BitBtnSpielenClick);

    auto knopf = [&](const char* name, const QString& text, int top) {
        auto* b = new QPushButton(text, flaeche);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(0, top, 140, 25);
        return b;
    };
    BitBtnSpielen = knopf("BitBtnSpielen", QStringLiteral("&Spielen"), 231);
    BitBtnSpielen->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    BitBtnAnzeigeStarten = knopf("BitBtnAnzeigeStarten", QStringLiteral("Anzeige Starten"), 391);
    BitBtnAnzeigeStarten->setIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    BitBtnAnzeigeBeenden = knopf("BitBtnAnzeigeBeenden", QStringLiteral("Anzeige Beenden"), 447);
    BitBtnAnzeigeBeenden->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    connect(BitBtnSpielen, &QPushButton::clicked, this, &TFormKorvatSpiel::BitBtnSpielenClick);
    connect(BitBtnAnzeigeStarten, &QPushButton::clicked, this, &TFormKorvatSpiel::BitBtnAnzeigeStartenClick);
    connect(BitBtnAnzeigeBeenden, &QPushButton::clicked, this, &TFormKorvatSpiel::BitBtnAnzeigeBeendenClick);

    LUploadAnzeige = new QLabel(flaeche);
    LUploadAnzeige->setObjectName(QStringLiteral("LUploadAnzeige"));
    LUploadAnzeige->setTextFormat(Qt::PlainText);
    LUploadAnzeige->setGeometry(0, 623, 569, 52);
    LUploadAnzeige->setFont(pixelFont(QStringLiteral("Segoe UI"), 15, true));
    LUploadAnzeige->setWordWrap(true);
    LUploadAnzeige->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The upload state keeps its own red or green in every look.
    if (QStyle* system = QStyleFactory::create(QStringLiteral("Fusion"))) {
        // setStyle does not take ownership, so the style is tied to the label and deleted with it.
        system->setParent(LUploadAnzeige);
        LUploadAnzeige->setStyle(system);
    }
}

// Every entry gets an object name, and its triggered signal goes straight to a method of this
// window. The checked state that the signal carries is dropped, since the handlers take no
// argument.
void TFormKorvatSpiel::ErstelleMenues()
{
    QMenuBar* leiste = menuBar();
    leiste->setObjectName(QStringLiteral("MainMenu"));

    auto eintrag = [this](QMenu* menu, const char* name, const QString& text, auto handler) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };

    QMenu* spielen = leiste->addMenu(QStringLiteral("Spielen"));
    spielen->setObjectName(QStringLiteral("Spielen1"));
    Download = eintrag(spielen, "Download", QStringLiteral("Download Spiele"), &TFormKorvatSpiel::DownloadClick);
    Upload = eintrag(spielen, "Upload", QStringLiteral("Ergebnisse zu Staffelleiter"), &TFormKorvatSpiel::UploadClick);
    spielen->addSeparator();
    Bemerkungen = eintrag(spielen, "Bemerkungen", QStringLiteral("Bemerkungen"), &TFormKorvatSpiel::BemerkungenClick);
    spielen->addSeparator();
    DatenLoeschen = eintrag(spielen, "DatenLoeschen", QStringLiteral("Daten Löschen"), &TFormKorvatSpiel::DatenLoeschenClick);
    spielen->addSeparator();
    Beenden = eintrag(spielen, "Beenden", QStringLiteral("&Beenden"), &TFormKorvatSpiel::BeendenClick);
    Beenden->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));

    QMenu* extras = leiste->addMenu(QStringLiteral("Extras"));
    extras->setObjectName(QStringLiteral("Extras1"));
    Optionen = eintrag(extras, "Optionen", QStringLiteral("Optionen"), &TFormKorvatSpiel::OptionenClick);
    extras->addSeparator();
    Fernwartung = eintrag(extras, "Fernwartung", QStringLiteral("Fernwartung"), &TFormKorvatSpiel::FernwartungClick);

    QMenu* hilfe = leiste->addMenu(QStringLiteral("Hilfe"));
    hilfe->setObjectName(QStringLiteral("Hilfe1"));
    Info = eintrag(hilfe, "Info", QStringLiteral("Info"), &TFormKorvatSpiel::InfoClick);

    // The popup menus. Their actions also sit on their grid, so that the shared shortcuts act
    // in the grid that has the focus and nowhere else.
    auto popup = [this](TScrollDBGrid* grid, const char* name) {
        auto* m = new QMenu(this);
        m->setObjectName(QString::fromLatin1(name));
        // The menu is the context object of the connection, so the connection ends with the menu
        // and the lambda cannot run on a deleted one.
        connect(grid, &QWidget::customContextMenuRequested, m, [grid, m](const QPoint& pos) {
            const QModelIndex index = grid->indexAt(pos);
            // The row under the pointer becomes current before the menu opens, because the
            // commands act on the current row. A right click below the last row changes nothing,
            // and the commands then act on the row chosen before.
            if (index.isValid())
                grid->setCurrentIndex(index);
            // The position arrives in viewport coordinates, which begin below the header, so it is
            // mapped from the viewport and not from the grid.
            m->popup(grid->viewport()->mapToGlobal(pos));
        });
        return m;
    };
    // Adds an entry to a popup menu and, if it has a key, to the grid as well. An empty key
    // sequence, as for "Spiel Einfügen", leaves the entry reachable by the menu only.
    auto befehl = [this](QMenu* menu, TScrollDBGrid* grid, const char* name, const QString& text, const QKeySequence& taste,
                         auto handler) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        if (!taste.isEmpty()) {
            a->setShortcut(taste);
            // Ctrl+E and Ctrl+L are each assigned twice, once per grid. With a window-wide context
            // Qt would find the key ambiguous and trigger neither action.
            a->setShortcutContext(Qt::WidgetShortcut);
            grid->addAction(a);
        }
        connect(a, &QAction::triggered, this, handler);
        return a;
    };

    PMSpiele = popup(DBGridSpiele, "PMSpiele");
    SpielErgebnisse = befehl(PMSpiele, DBGridSpiele, "SpielErgebnisse", QStringLiteral("Ergebnis &Eintragen"),
                             QKeySequence(Qt::CTRL | Qt::Key_E), &TFormKorvatSpiel::SpielErgebnisseClick);
    PMSpiele->addSeparator();
    Spielloeschen = befehl(PMSpiele, DBGridSpiele, "Spielloeschen", QStringLiteral("Ergebnis &Löschen"),
                           QKeySequence(Qt::CTRL | Qt::Key_L), &TFormKorvatSpiel::SpielloeschenClick);
    PMSpiele->addSeparator();
    SpielEinfueg = befehl(PMSpiele, DBGridSpiele, "SpielEinfueg", QStringLiteral("Spiel Einfügen"), {},
                          &TFormKorvatSpiel::SpielEinfuegClick);
    SpielAendern = befehl(PMSpiele, DBGridSpiele, "SpielAendern", QStringLiteral("Spiel Ändern"), {},
                          &TFormKorvatSpiel::SpielAendernClick);
    SpielLoesch = befehl(PMSpiele, DBGridSpiele, "SpielLoesch", QStringLiteral("Spiel Löschen"), {},
                         &TFormKorvatSpiel::SpielLoeschClick);

    PMSpielleiter = popup(DBGridKommissaere, "PMSpielleiter");
    PMSpielleiterEinfuegen = befehl(PMSpielleiter, DBGridKommissaere, "PMSpielleiterEinfuegen",
                                    QStringLiteral("Spielleiter &Einfügen"), QKeySequence(Qt::CTRL | Qt::Key_E),
                                    &TFormKorvatSpiel::PMSpielleiterEinfuegenClick);
    PMSpielleiter->addSeparator();
    PMSpielleiterLoeschen = befehl(PMSpielleiter, DBGridKommissaere, "PMSpielleiterLoeschen",
                                   QStringLiteral("Spielleiter &Löschen"), QKeySequence(Qt::CTRL | Qt::Key_L),
                                   &TFormKorvatSpiel::PMSpielleiterLoeschenClick);
}

// Runs at the end of the constructor and does not touch the game data yet. A failing server start
// or missing audio is reported and creation goes on; only a second instance stops it.
void TFormKorvatSpiel::FormCreate()
{
    const Installation& inst = Installation::current();

    // 1. One running KorvatSpiel per program folder.
    if (!einzigeInstanz(InstanzName(inst.programFolder))) {
        ZeigeMeldung(nullptr, QStringLiteral("KorvatSpiel   ---   Meldung"), QStringLiteral("KorvatSpiel ist bereits gestartet!!!"));
        // The constructor cannot refuse to build the object, so this flag carries the decision:
        // showEvent then plans no activation, and Nachholen does nothing either.
        m_beendet = true;
        return;
    }

    // 2. The database client library is the system's; there is no search path to set.

    // 3. The private database server of the program folder, started when nothing answers on its
    // port, with a bounded wait until it accepts connections.
    try {
        // A failure here is not final. FormActivate opens the database later, and if the
        // connection is lost then, the attempt is repeated by the timer.
        inst.ensureServer();
    } catch (const std::exception& e) {
        KorvatApplication::showError(QString::fromUtf8(e.what()));
    }

    // 4. Audio output for the end-of-play sound.
    SoundVorhanden = platform::audio::initialise();
    if (!SoundVorhanden)
        ZeigeMeldung(nullptr, QStringLiteral("Korvat   ---   Meldung"), QStringLiteral("Fehler beim Initialisieren des Audiosystems!"));

    // 5. Layout by the width of the screen.
    const QScreen* bildschirm = QGuiApplication::primaryScreen();
    // Without a primary screen the width of the window itself is used.
    LayoutNachBreite(bildschirm ? bildschirm->geometry().width() : width());

    // 6.
    STWettbewerb->clear();
    StDatum->clear();
    StOrt->clear();
    Spielflaeche = QStringLiteral("0");
    LUploadAnzeige->clear();
}

QString TFormKorvatSpiel::InstanzName(const QString& Programmordner)
{
    // canonicalPath resolves links and relative parts, so two ways to the same folder give one
    // lock name. It returns an empty string for a path that does not exist, and the folder is then
    // used as given.
    const QString ordner = QDir(Programmordner).canonicalPath();
    return QStringLiteral("KorvatSpiel.exe:") + (ordner.isEmpty() ? Programmordner : ordner);
}

// Spreads the widgets horizontally for a width of W pixels and leaves their tops alone. For W =
// 1920 the grid starts at (1920 - 600) / 2 = 660, the buttons at 900 + 500 = 1400 and the left
// column at 780 - 600 = 180.
void TFormKorvatSpiel::LayoutNachBreite(int W)
{
    // The positions centre the game grid and keep the buttons right of it and the heading data
    // left of it. Below 1560 pixels the left column would start left of the window's edge; it
    // stays at the edge instead, and no control reaches over the game grid or past the right edge.
    constexpr int abstand = 8;
    const int gridLinks = std::max(0, (W - 600) / 2);
    DBGridSpiele->move(gridLinks, DBGridSpiele->y());

    // The inner minimum holds the buttons back from the right edge on narrow screens, and the
    // maximum in the loop below keeps them clear of the grid. For W = 936 this gives min(908, 788)
    // = 788, which is right of the grid's end at 168 + 580 + 8 = 756.
    const int knopfLinks = std::max(0, std::min((W - 120) / 2 + 500, W - BitBtnSpielen->width() - abstand));
    for (QPushButton* b : {BitBtnSpielen, BitBtnAnzeigeStarten, BitBtnAnzeigeBeenden})
        b->move(std::max(knopfLinks, gridLinks + DBGridSpiele->width() + abstand), b->y());

    STWettbewerb->resize(W, STWettbewerb->height());

    const int linkeSpalte = std::max(0, (W - 360) / 2 - 600);
    // The room between the left column and the grid, less the gap. For W = 1280 the column starts
    // at 0 and the grid at 340, so 332 pixels remain and the referee grid shrinks from 360 to 332.
    // The maximum with 0 prevents negative widths.
    const int platz = std::max(0, gridLinks - linkeSpalte - abstand);
    DBGridKommissaere->setGeometry(linkeSpalte, DBGridKommissaere->y(), std::min(360, platz), DBGridKommissaere->height());
    LUploadAnzeige->setGeometry(linkeSpalte, LUploadAnzeige->y(), std::min(569, platz), LUploadAnzeige->height());
    StDatum->setGeometry(linkeSpalte, StDatum->y(), platz, StDatum->height());
    StOrt->setGeometry(linkeSpalte, StOrt->y(), platz, StOrt->height());
    // A database that does not answer is said beside the window, clear of the games, without
    // taking the keyboard.
    BehaeltTastatur(this, QRect(DBGridSpiele->mapTo(this, QPoint()), DBGridSpiele->size()));
}

// ---- activation --------------------------------------------------------------------------------

void TFormKorvatSpiel::ZeigeMaximiert()
{
    // The window covers the screen also where no window manager maximises it (a bare X server).
    if (!isMaximized()) {
        // The geometry is set before showMaximized, so that it is already right if the request to
        // maximise has no effect.
        if (const QScreen* bildschirm = QGuiApplication::primaryScreen())
            setGeometry(bildschirm->availableGeometry());
    }
    showMaximized();
}

// Gives access to the queries and builds them on the first call. Without a data module it throws a
// db::Error. Code that may run before the activation, such as SetzeMenu, tests m_abfragen instead,
// so that it does not trigger the creation.
TFormKorvatSpiel::Abfragen& TFormKorvatSpiel::Q()
{
    if (!m_abfragen) {
        if (!DMKorvatSpiel)
            throw db::Error(QStringLiteral("Das Datenmodul ist nicht angelegt"));
        m_abfragen = std::make_unique<Abfragen>(DMKorvatSpiel->IBDBKorvat);
    }
    return *m_abfragen;
}

void TFormKorvatSpiel::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The activation steps belong to the first showing only: returning from another program
    // or from one of our own modal windows does not repeat them. They run from the event loop,
    // where the program can also be ended.
    if (!m_aktivierungGeplant && !event->spontaneous() && !m_beendet) {
        // Set before the call is queued, so a second show event that comes before the event loop
        // runs does not plan the activation twice.
        m_aktivierungGeplant = true;
        // Going through Nachholbar means that a lost connection during start-up leads to a later
        // repetition of the whole FormActivate.
        QMetaObject::invokeMethod(
            this, [this] { Nachholbar(Offen::Aktivierung, [this] { FormActivate(); }); }, Qt::QueuedConnection);
    }
}

void TFormKorvatSpiel::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The event comes for gaining as well as for losing the activation; only the loss is of
    // interest.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        FormDeactivate();
}

void TFormKorvatSpiel::FormDeactivate()
{
    // Only another window of this program that is not a modal window over this one takes the
    // activation; switching to another program does not.
    // A modal window of ours that is just closing may still be the active one for a moment.
    QWidget* neu = QApplication::activeWindow();
    // activeWindow is null while another program has the focus, which keeps the connection open
    // then. It also stays open under a modal window, because the dialogs started here go on using
    // the database.
    if (!neu || neu == this || !neu->isVisible() || QApplication::activeModalWidget() || !DMKorvatSpiel)
        return;
    DMKorvatSpiel->IBDBKorvat.close();
}

// Ends the work of this window without quitting the process itself: it closes both databases,
// hides the window and emits a signal for its owner. Callers must return right after it, since the
// connection is gone.
void TFormKorvatSpiel::ProgrammEnde()
{
    // Set first, so that a pending tick of the timer does not start a step on databases that are
    // being closed.
    m_beendet = true;
    if (DMKorvatSpiel) {
        // Each database has its own try block, so a failure in closing the first does not keep the
        // second open. Errors are dropped, as nothing more is read afterwards.
        try {
            DMKorvatSpiel->IBDBExtern.close();
        } catch (const db::Error&) {
        }
        try {
            DMKorvatSpiel->IBDBKorvat.close();
        } catch (const db::Error&) {
        }
    }
    hide();
    emit ProgrammEndeVerlangt();
}

// Does the start-up work on the database and then shows the window maximised. After a lost
// connection Nachholen runs it again from the beginning, so every step here has to bear
// repetition.
void TFormKorvatSpiel::FormActivate()
{
    // The destructor sets the flag on every way out: normal end, early return or exception.
    struct Gelaufen {
        bool& flag;
        ~Gelaufen() { flag = true; }
    } gelaufen{m_aktivierungGelaufen};
    // The call was queued, and the program may have been ended in the meantime.
    if (m_beendet)
        return;
    TDMKorvatSpiel& dm = *DMKorvatSpiel;
    Abfragen& q = Q();

    // 1.-2. The local database and its program version.
    dm.IBDBKorvat.open();
    q.IBQSoftwareVersion.open();
    // The version stored in the database has to equal that of the running file. If the table has
    // no row for this program, the comparison is made with an empty text.
    if (feld(q.IBQSoftwareVersion, QStringLiteral("Datenbank")) != DateiVersionKurz(QCoreApplication::applicationFilePath())) {
        ZeigeMeldung(this, QStringLiteral("Matchpult   ---   Meldung"),
                     QStringLiteral("Bitte downloaden und installieren Sie den Matchpult neu!"));
        ProgrammEnde();
        return;
    }

    // 3. Games a previous run left running.
    q.IBQSpieleZuruecksetzen.exec();

    // 4.-5. No competition yet: the version the federation requires, then the download.
    q.IBQWettbewerb.open();
    if (q.IBQWettbewerb.isEmpty()) {
        // A federation that does not answer properly is reported there; start-up goes on offline.
        if (!VersionFuerDownloadAktuell(this)) {
            ProgrammEnde();
            return;
        }
        auto* dialog = new TFormDownload(this);
        dialog->exec();
        // Read before the dialog is deleted. A download that is merely cancelled does not end the
        // program; start-up goes on with empty lists.
        const bool beenden = dialog->ProgrammBeenden;
        delete dialog;
        if (beenden) {
            ProgrammEnde();
            return;
        }
    }

    // 6.-7.
    q.IBQWettbewerb.open();
    // Without a competition "-1" is bound as its id, so HoleSpiele runs the same way in both cases
    // and clears the heading once the list turns out empty.
    HoleSpiele(q.IBQWettbewerb.isEmpty() ? QStringLiteral("-1") : feld(q.IBQWettbewerb, QStringLiteral("Id")));
    dm.IBQKorvatSpiel.open();

    // 8.-9.
    ZeigeMaximiert();
    raise();
    activateWindow();
    // Has to follow HoleSpiele, since it goes through the game list loaded there.
    AktiviereMannschaften();
    SetzeMenu();
    DBGridSpiele->setFocus(Qt::OtherFocusReason);
    SkriptSpiel();
}

void TFormKorvatSpiel::SkriptSpiel()
{
    // For scripted runs of the program as a process (KORVATSPIEL_TESTSPIEL="<spiel_id>:<goals>",
    // each goal "L" or "R"): the game is played as the play button plays it, and the goals are
    // counted by the match window's goal keys once it is up.
    const QString skript = qEnvironmentVariable("KORVATSPIEL_TESTSPIEL");
    // Without the variable, or with an id that is not in the list, nothing happens. SucheSpiel
    // makes the game current as a side effect, and that is how BitBtnSpielenClick finds it.
    if (skript.isEmpty() || !SucheSpiel(QStringLiteral("Spiel_Id"), skript.section(':', 0, 0)))
        return;
    // For "12:LLR" the first section is "12" and the rest "LLR": game 12 is opened, the left goal
    // key is triggered twice and the right one once. Any character other than "L" counts as right.
    const QString tore = skript.section(':', 1);
    QTimer::singleShot(0, this, [this, tore] {
        // BitBtnSpielenClick does not return until the match window closes, so the goals must be
        // queued before it is called. This inner timer then fires in the event loop of the match
        // window, when its actions exist.
        QTimer::singleShot(0, this, [tore] {
            for (const QChar c : tore)
                if (auto* taste = FormSpielen ? FormSpielen->findChild<QAction*>(c == 'L' ? "TorLinks" : "TorRechts") : nullptr)
                    taste->trigger();
        });
        BitBtnSpielenClick();
    });
}

// Reached by the menu entry, which calls close(), and by the window's own close button. The open
// game is dealt with before the base class handles the event.
void TFormKorvatSpiel::closeEvent(QCloseEvent* event)
{
    // The program ends with its main window, also while the server says nothing.
    EndeBegonnen();
    // A game left open would stay running on the scoreboard and in its standings.
    if (FormSpielen)
        FormSpielen->Programmende();
    QMainWindow::closeEvent(event);
}

// ---- game list ----------------------------------------------------------------------------------

int TFormKorvatSpiel::AusgewaehlteZeile() const
{
    // Falls back to the first row when no row is current, and gives -1 for an empty list. Callers
    // therefore need a range check, but no selection.
    const QModelIndex i = DBGridSpiele->currentIndex();
    return i.isValid() ? i.row() : (SpieleModell->rowCount() > 0 ? 0 : -1);
}

// Reads a field of the selected game and returns an empty text when there is none. It moves the
// cursor of the game list, so it must not be called inside a loop that steps through that query.
QString TFormKorvatSpiel::SpielFeld(const QString& Feld)
{
    db::Query& liste = Q().IBQSpielListe;
    const int zeile = AusgewaehlteZeile();
    // The model and the query are filled together, but the count is checked again before the row
    // is used as a record index.
    if (zeile < 0 || zeile >= liste.recordCount())
        return QString();
    liste.seek(zeile);
    return liste.text(Feld);
}

// Reads the row loaded by the last open() of the competition query; an empty text tells the
// callers that there is no competition.
QString TFormKorvatSpiel::WettbewerbFeld(const QString& Feld) { return feld(Q().IBQWettbewerb, Feld); }

// Reads the games of one competition, copies them to the grid and selects the first. The parameter
// must be bound before open(), which runs the statement with it.
void TFormKorvatSpiel::ZeigeSpielListe(const QString& Wettbewerb)
{
    db::Query& liste = Q().IBQSpielListe;
    liste.setParam(QStringLiteral("Wettbewerb"), Wettbewerb);
    liste.open();
    fuelleGrid(SpieleModell, liste, kSpielSpalten);
    waehleZeile(DBGridSpiele, liste.isEmpty() ? -1 : 0);
}

// Rereads the games and selects the one whose field has the given value. Field and value are kept
// in members, because a reread that fails is repeated later by Nachholen, which no longer has the
// arguments.
void TFormKorvatSpiel::ListeNeu(const QString& Feld, const QString& Wert)
{
    m_listeFeld = Feld;
    m_listeWert = Wert;
    Nachholbar(Offen::Liste, [this] { LiesListe(); });
}

void TFormKorvatSpiel::LiesListe()
{
    const Eingefroren eingefroren(DBGridSpiele);
    ZeigeSpielListe(WettbewerbFeld(QStringLiteral("Id")));
    // If the game is not found, or no field was given, the first row stays selected as
    // ZeigeSpielListe left it.
    if (!m_listeFeld.isEmpty())
        SucheSpiel(m_listeFeld, m_listeWert);
    SetzeMenu();
}

// Runs a step that may be repeated later. Only a lost connection is caught: the step is noted and
// the error is shown. Any other database error goes on to the caller, since repeating the step
// would not cure it.
void TFormKorvatSpiel::Nachholbar(Offen was, const std::function<void()>& schritt)
{
    try {
        schritt();
    } catch (const db::Error& e) {
        if (!e.connectionLost())
            throw;
        Vormerken(was);
        // Called inside the handler, while the exception is still the current one.
        KorvatApplication::showCurrentException();
    }
}

void TFormKorvatSpiel::Vormerken(Offen was)
{
    // If two steps are open, the one with the greater enumerator stays, so the order of the values
    // in Offen decides which is repeated.
    m_offen = std::max(m_offen, was);
    // start() on a running timer begins the interval anew, so the next attempt always comes a full
    // interval after the last failure.
    m_nachholen->start();
}

// The handler of the timer: it takes the noted step, tries it again and stops the timer once
// nothing is left open.
void TFormKorvatSpiel::Nachholen()
{
    // Never while a game is played: its window alone works on the database then, and the list
    // is read anew once it closes.
    if (FormSpielen || m_beendet)
        return;
    // The note is taken away before the step runs. FormActivate can open dialogs with their own
    // event loop, and a tick arriving there then finds nothing to repeat and does not start the
    // step a second time.
    const Offen was = std::exchange(m_offen, Offen::Nichts);
    try {
        if (was == Offen::Aktivierung)
            FormActivate();
        else if (was == Offen::Liste)
            LiesListe();
    } catch (const db::Error& e) {
        // An error of another kind stops the repetition, otherwise the same message would come
        // back with every tick.
        if (!e.connectionLost()) {
            m_nachholen->stop();
            throw;
        }
        Vormerken(was);   // said already
        return;
    }
    // Checked again, because a step can note a new one while it runs. Only when nothing is open
    // does the notice about the silent database go.
    if (m_offen == Offen::Nichts) {
        m_nachholen->stop();
        KorvatApplication::noAnswerOver();
    }
}

// Shows what the referee query already holds; callers open it first.
void TFormKorvatSpiel::ZeigeSpielleiter()
{
    fuelleGrid(KommissaereModell, Q().IBQSpielleiter, kKommissaerSpalten);
    waehleZeile(DBGridKommissaere, KommissaereModell->rowCount() > 0 ? 0 : -1);
}

// Compares texts record by record, and the first match wins. On success the query and the grid
// both stand on the game; otherwise the query goes to its first record and the selection in the
// grid stays as it was.
bool TFormKorvatSpiel::SucheSpiel(const QString& Feld, const QString& Wert)
{
    db::Query& liste = Q().IBQSpielListe;
    for (int i = 0; i < liste.recordCount(); ++i) {
        liste.seek(i);
        if (liste.text(Feld) == Wert) {
            waehleZeile(DBGridSpiele, i);
            return true;
        }
    }
    liste.first();
    return false;
}

// Changes the display only; storing the mode is left to the callers.
void TFormKorvatSpiel::ZeigeUploadModus(const QString& LiveUpload)
{
    QPalette p = LUploadAnzeige->palette();
    if (LiveUpload == QLatin1String("1")) {
        LUploadAnzeige->setText(QStringLiteral("Upload ist aktiv pro Spiel!"));
        p.setColor(QPalette::WindowText, kDunkelgruen);
    } else if (LiveUpload == QLatin1String("2")) {
        LUploadAnzeige->setText(QStringLiteral("Upload ist aktiv pro Tor!"));
        p.setColor(QPalette::WindowText, kDunkelgruen);
    } else {
        // "0", and also no settings row or a value no publication acts on.
        LUploadAnzeige->setText(QStringLiteral("Upload ist NICHT aktiv!"));
        p.setColor(QPalette::WindowText, Qt::red);
    }
    LUploadAnzeige->setPalette(p);
}

// Loads everything that depends on the competition: games, matchdays, referees and heading. With
// at least one game it also asks about the live upload, so each call with a filled list asks
// again.
void TFormKorvatSpiel::HoleSpiele(const QString& Wettbewerb)
{
    Abfragen& q = Q();
    ZeigeSpielListe(Wettbewerb);
    q.IBQSpieltage.open();
    q.IBQSpielleiter.setParam(QStringLiteral("Wettbewerb"), Wettbewerb);
    q.IBQSpielleiter.open();
    ZeigeSpielleiter();

    // Returns before the question and leaves the upload label alone, which is why
    // DatenLoeschenClick clears that label itself.
    if (q.IBQSpielListe.isEmpty()) {
        STWettbewerb->clear();
        StDatum->clear();
        StOrt->clear();
        SetzeMenu();
        return;
    }

    if (WettbewerbFeld(QStringLiteral("Art")) == QLatin1String("Turnier")) {
        STWettbewerb->setText(WettbewerbFeld(QStringLiteral("Wettbewerbsname")));
        StDatum->setText(WettbewerbFeld(QStringLiteral("Datum")));
        // For a tournament the field Ort holds the key of a venue, not its name; the name comes
        // from the query below. In the other branch the venue is already joined to the matchday.
        q.IBQAustragungsort.setParam(QStringLiteral("Austragungsort"), WettbewerbFeld(QStringLiteral("Ort")));
        q.IBQAustragungsort.open();
        StOrt->setText(feld(q.IBQAustragungsort, QStringLiteral("Ort")));
    } else {
        // The cursor may stand anywhere after earlier use, and feld reads the current row.
        q.IBQSpieltage.first();
        STWettbewerb->setText(WettbewerbFeld(QStringLiteral("Wettbewerbsname")) + QStringLiteral(" Spieltag ")
                              + feld(q.IBQSpieltage, QStringLiteral("Spieltag")));
        StDatum->setText(feld(q.IBQSpieltage, QStringLiteral("Datum")));
        StOrt->setText(feld(q.IBQSpieltage, QStringLiteral("Ort")));
    }

    const bool ja = FrageJaNein(this, QStringLiteral("Live-Upload "), QStringLiteral("Wollen Sie den Live-Upload starten?"));
    // The question knows only two answers: yes stores "2", upload per goal, and no stores "0". A
    // mode "1" stored earlier is overwritten either way.
    const QString modus = ja ? QStringLiteral("2") : QStringLiteral("0");
    q.IBQLiveUpload.setParam(QStringLiteral("LiveUpload"), modus);
    q.IBQLiveUpload.exec();
    ZeigeUploadModus(modus);
    // The match window and the results commands publish by the settings row as the data module
    // holds it; without this reread the answer would only count after the next start.
    DMKorvatSpiel->IBQKorvatSpiel.open();

    SetzeMenu();
}

// Marks the teams that appear in the loaded games as active. All marks are removed first, then
// each team of the list gets one update.
void TFormKorvatSpiel::AktiviereMannschaften()
{
    Abfragen& q = Q();
    q.IBQMannschaftenResetAktiv.exec();
    q.IBQMannschaftVorhanden.open();
    // The known team names. A side whose name is no team is skipped below, so no update is sent
    // for it.
    QSet<QString> namen;
    for (q.IBQMannschaftVorhanden.first(); !q.IBQMannschaftVorhanden.eof(); q.IBQMannschaftVorhanden.next())
        namen.insert(q.IBQMannschaftVorhanden.text(QStringLiteral("name")));

    {
        const Eingefroren eingefroren(DBGridSpiele);
        // Has to be read before the loop, which moves the same cursor. Afterwards SucheSpiel uses
        // the id to bring query and grid back to the selected game.
        const QString gewaehlt = SpielFeld(QStringLiteral("Spiel_Id"));
        // A team that plays three games of the list is updated at its first appearance and skipped
        // at the other two.
        QSet<QString> erledigt;
        db::Query& liste = q.IBQSpielListe;
        for (liste.first(); !liste.eof(); liste.next()) {
            for (const char* seite : {"Mannschaft1", "Mannschaft2"}) {
                const QString name = liste.text(QString::fromLatin1(seite));
                if (!namen.contains(name) || erledigt.contains(name))
                    continue;
                q.IBQMannschaftSetzeAktiv.setParam(QStringLiteral("Name"), name);
                q.IBQMannschaftSetzeAktiv.exec();
                erledigt.insert(name);
            }
        }
        liste.first();
        SucheSpiel(QStringLiteral("Spiel_Id"), gewaehlt);
    }
}

// Play is possible only with at least one game. As long as the queries do not exist, the button
// stays disabled.
void TFormKorvatSpiel::SetzeMenu()
{
    BitBtnSpielen->setEnabled(m_abfragen && !m_abfragen->IBQSpielListe.isEmpty());
}

// File names are appended to this text directly when programs are started, so it is expected to
// end with a separator.
QString TFormKorvatSpiel::ProgrammOrdner() const { return Installation::current().programFolder; }

// ---- play and scoreboard commands ------------------------------------------------------------

void TFormKorvatSpiel::BitBtnSpielenClick()
{
    if (!m_abfragen || m_abfragen->IBQSpielListe.isEmpty())
        return;
    const QString gespielt = SpielFeld(QStringLiteral("Gespielt"));
    auto* fenster = new TFormSpielen(this);
    // The window gets its game through these members, so they must be set before exec().
    fenster->Wettbew = WettbewerbFeld(QStringLiteral("Id"));
    fenster->Spiel = SpielFeld(QStringLiteral("Spiel_Id"));
    // Both spellings of the flag count as played, in line with the statement that resets the games
    // at start-up.
    fenster->Bereitsgespielt = gespielt == QLatin1String("j") || gespielt == QLatin1String("J");
    fenster->exec();
    // Read back from the window and before it is deleted, so the list afterwards selects the game
    // that the window names at its end.
    const QString spiel = fenster->Spiel;
    const QString nichtGeladen = fenster->NichtGeladen();
    delete fenster;
    // An empty text means that the game was loaded, so the list is read again at once.
    if (nichtGeladen.isEmpty()) {
        ListeNeu(QStringLiteral("Spiel_Id"), spiel);
    } else {
        // Said here, once its window is gone: the game is not opened, and can be opened again
        // once the database answers. The list, unchanged, is read again then, and the notice goes.
        KorvatApplication::showNoAnswer(nichtGeladen, QStringLiteral("Das Spiel ist nicht geöffnet."));
        // Sets what ListeNeu would set but skips the immediate read, as the database has just
        // failed to answer. The timer does the reading.
        m_listeFeld = QStringLiteral("Spiel_Id");
        m_listeWert = spiel;
        Vormerken(Offen::Liste);
    }
    DBGridSpiele->setFocus(Qt::OtherFocusReason);
}

void TFormKorvatSpiel::BitBtnAnzeigeStartenClick()
{
    const QString tavlux = QStringLiteral("tavlux");
    // Name and folder are checked together, so a scoreboard started from another program folder
    // does not block this one.
    if (processExists(tavlux, ProgrammOrdner())) {
        ZeigeMeldung(this, QStringLiteral("Anzeige Starten   ---   Meldung"), QStringLiteral("Die Anzeige ist bereits gestartet !"), true);
        return;
    }
    ExecuteFile(ProgrammOrdner() + tavlux, QString(), ProgrammOrdner(), false);
}

void TFormKorvatSpiel::BitBtnAnzeigeBeendenClick()
{
    const QString tavlux = QStringLiteral("tavlux");
    if (processExists(tavlux, ProgrammOrdner()))
        KillTask(tavlux, ProgrammOrdner());
}

void TFormKorvatSpiel::FernwartungClick()
{
    const QString programm = ProgrammOrdner() + QStringLiteral("rustdesk");
    // exists() follows links and says false for a link without a target. The second test lets such
    // a link through to sicheresProgramm, which refuses it with its own message.
    if (!QFileInfo::exists(programm) && !QFileInfo(programm).isSymLink()) {
        ZeigeMeldung(this, QStringLiteral("Fernwartung   ---   Meldung"), QStringLiteral("Modul Rustdesk ist NICHT vorhanden!"));
        return;
    }
    if (!sicheresProgramm(programm)) {
        ZeigeMeldung(this, QStringLiteral("Fernwartung   ---   Meldung"),
                     QStringLiteral("Modul Rustdesk ist NICHT sicher abgelegt und wird NICHT gestartet!"));
        return;
    }
    ExecuteFile(programm, QString(), QString(), false);
}

void TFormKorvatSpiel::BeendenClick() { close(); }

// ---- menu commands of the competition exchange -------------------------------------------------

void TFormKorvatSpiel::DownloadClick()
{
    // The version is checked first, even if the data present then forbids the download. An
    // outdated program ends here in either case.
    Abfragen& q = Q();
    if (!VersionFuerDownloadAktuell(this)) {
        ProgrammEnde();
        return;
    }
    // A download goes only into an empty database; existing data has to be removed through "Daten
    // Löschen" first.
    if (!q.IBQWettbewerb.isEmpty()) {
        ZeigeMeldung(this, QStringLiteral("Download   ---   Meldung"), QStringLiteral("Vorhandene Daten müssen erst gelöscht werden!"));
        return;
    }
    auto* dialog = new TFormDownload(this);
    const int ergebnis = dialog->exec();
    const bool beenden = dialog->ProgrammBeenden;
    delete dialog;
    if (beenden) {
        ProgrammEnde();
        return;
    }
    if (ergebnis == QDialog::Accepted) {
        q.IBQWettbewerb.open();
        HoleSpiele(q.IBQWettbewerb.isEmpty() ? QStringLiteral("-1") : feld(q.IBQWettbewerb, QStringLiteral("Id")));
    }
    // Also runs after a cancelled download and then just sets the same marks again from the list
    // already loaded.
    AktiviereMannschaften();
    SetzeMenu();
}

// Only hands values to the upload dialog. Without a row in the queries they are empty texts,
// because feld does not read past the end.
void TFormKorvatSpiel::UploadClick()
{
    Abfragen& q = Q();
    q.IBQSpieltage.first();
    auto* dialog = new TFormUpload(this);
    feldwert::Zeige(dialog->EToken, feld(DMKorvatSpiel->IBQKorvatSpiel, QStringLiteral("token")));
    dialog->Wettbewerbsname = WettbewerbFeld(QStringLiteral("Wettbewerbsname"));
    dialog->Wettbewerb = WettbewerbFeld(QStringLiteral("Id"));
    dialog->Spieltag = feld(q.IBQSpieltage, QStringLiteral("Spieltage_Id"));
    dialog->exec();
    delete dialog;
}

// ---- remarks, options, information ------------------------------------------------------------

void TFormKorvatSpiel::BemerkungenClick()
{
    Abfragen& q = Q();
    q.IBQSpieltage.first();
    auto* dialog = new TFormBemerkungen(this);
    // The global pointer is valid only while the dialog runs; it is set before exec() and cleared
    // before the delete. The options, information and result dialogs follow the same pattern.
    FormBemerkungen = dialog;
    dialog->Spieltag = feld(q.IBQSpieltage, QStringLiteral("Spieltage_Id"));
    dialog->exec();
    FormBemerkungen = nullptr;
    delete dialog;
}

void TFormKorvatSpiel::OptionenClick()
{
    auto* dialog = new TFormOptionen(this);
    FormOptionen = dialog;
    const int ergebnis = dialog->exec();
    FormOptionen = nullptr;
    delete dialog;
    if (ergebnis != mrOk)
        return;
    db::Query& einstellungen = DMKorvatSpiel->IBQKorvatSpiel;
    // Read again after the change, because VeroeffentlicheLive and the label go by the row that
    // the data module holds and not by the table.
    einstellungen.open();
    ZeigeUploadModus(feld(einstellungen, QStringLiteral("LiveUpload")));
}

void TFormKorvatSpiel::InfoClick()
{
    auto* dialog = new TFormInfo(this, DMKorvatSpiel->IBDBKorvat, QStringLiteral("KorvatSpiel"),
                                 QCoreApplication::applicationFilePath());
    FormInfo = dialog;
    dialog->exec();
    FormInfo = nullptr;
    delete dialog;
}

// ---- results entry --------------------------------------------------------------------------

void TFormKorvatSpiel::VeroeffentlicheLive()
{
    // The live standings by the settings row as last loaded; without a row, or with a mode no
    // publication knows, nothing is sent.
    db::Query& einstellungen = DMKorvatSpiel->IBQKorvatSpiel;
    const QString modus = feld(einstellungen, QStringLiteral("LiveUpload"));
    // "1" and "2" are the modes that ZeigeUploadModus shows as active, so what the label says and
    // what is sent agree.
    if (modus != QLatin1String("1") && modus != QLatin1String("2"))
        return;
    kolive::XMLLiveStandard(DMKorvatSpiel->Liveversand, DMKorvatSpiel->IBDBKorvat, WettbewerbFeld(QStringLiteral("Id")),
                            modus, feld(einstellungen, QStringLiteral("APILink")), DMKorvatSpiel->InternetPruefung(), this);
}

void TFormKorvatSpiel::SpielErgebnisseClick()
{
    if (!m_abfragen || m_abfragen->IBQSpielListe.isEmpty())
        return;
    auto* dialog = new TFormErgebnisse(this);
    FormErgebnisse = dialog;
    dialog->Wettbew = WettbewerbFeld(QStringLiteral("Id"));
    // Selects the game the dialog starts with. The member is read again after exec(), because the
    // dialog can move on to other games.
    dialog->Spiel = SpielFeld(QStringLiteral("Spiel_Id"));
    const int ergebnis = dialog->exec();
    const bool gespeichert = dialog->Gespeichert();
    const QString spiel = dialog->Spiel;
    FormErgebnisse = nullptr;
    delete dialog;
    // Games saved with the arrows count also when the dialog is then cancelled.
    if (ergebnis != mrOk && !gespeichert)
        return;
    // The own list is read first and the standings are published afterwards. SpielloeschenClick
    // keeps the same order.
    ListeNeu(QStringLiteral("Spiel_Id"), spiel);
    VeroeffentlicheLive();
}

// Removes the result of a game, not the game: its cards are deleted and its result fields reset.
// SpielLoeschClick, with its similar name, is the one that removes the row.
void TFormKorvatSpiel::SpielloeschenClick()
{
    if (!m_abfragen || m_abfragen->IBQSpielListe.isEmpty())
        return;
    Abfragen& q = Q();
    // Taken before the question and the statements, since the id is needed again to select the
    // game after the list has been read anew.
    const QString spiel = SpielFeld(QStringLiteral("Spiel_Id"));
    const QString titel = QStringLiteral("Ergebnis Löschen   ---   ") + SpielFeld(QStringLiteral("Reihenfolge")) + QStringLiteral("  ")
        + SpielFeld(QStringLiteral("Mannschaft1")) + QStringLiteral(" - ") + SpielFeld(QStringLiteral("Mannschaft2"));
    if (!FrageJaNein(this, titel, QStringLiteral("Wollen Sie das ausgewählte Spielergebnis wirklich löschen?")))
        return;
    // The cards are in a table of their own, so resetting the game alone would leave them behind.
    q.IBQKartenLoeschen.setParam(QStringLiteral("spiel"), spiel);
    q.IBQKartenLoeschen.exec();
    q.IBQErgebnisLoeschen.setParam(QStringLiteral("spiel"), spiel);
    q.IBQErgebnisLoeschen.exec();
    ListeNeu(QStringLiteral("Spiel_Id"), spiel);
    VeroeffentlicheLive();
}

// ---- games added at the matchday ---------------------------------------------------------------

void TFormKorvatSpiel::SpielEinfuegClick()
{
    Abfragen& q = Q();
    // Games of a league matchday are fixed; only other kinds of competition accept added games.
    // SpielAendernClick has the same rule.
    if (WettbewerbFeld(QStringLiteral("Art")) == QLatin1String("Liga")) {
        ZeigeMeldung(this, QStringLiteral("Spiel Einfügen   ---   Meldung"),
                     QStringLiteral("Bei einem Liga-Spieltag können keine Spiele eingefügt werden!"));
        return;
    }
    const QString wettbewerb = WettbewerbFeld(QStringLiteral("Id"));
    // A game belongs to a competition; without one no list would ever show it.
    if (wettbewerb.isEmpty()) {
        ZeigeMeldung(this, QStringLiteral("Spiel Einfügen   ---   Meldung"),
                     QStringLiteral("Es ist kein Wettbewerb vorhanden, es können keine Spiele eingefügt werden!"));
        return;
    }
    std::unique_ptr<TFormSpielBearbeiten> dialog(new TFormSpielBearbeiten(this));
    FormSpielBearbeiten = dialog.get();
    dialog->setWindowTitle(QStringLiteral("Spiel Einfügen"));
    dialog->ESpielname->clear();
    dialog->LeseMannschaften(wettbewerb);
    // Declared outside the lambda, because the number is worked out while saving and needed after
    // the dialog to find the new game.
    QString reihenfolge;
    // The dialog calls this function to store its input. It captures local variables by reference,
    // which holds because it is used while exec() runs in this method.
    dialog->Speichern = [&] {
        // The next number after the highest one: after a deleted game the count would repeat one.
        int hoechste = 0;
        db::Query& liste = q.IBQSpielListe;
        for (liste.first(); !liste.eof(); liste.next())
            hoechste = std::max(hoechste, liste.integer(QStringLiteral("Reihenfolge")));
        // With games numbered 1, 2 and 4 the new one gets 5, whereas counting the three games
        // would give 4 a second time. An empty list starts at 1.
        reihenfolge = QString::number(hoechste + 1);
        db::Query& e = q.IBQSpielEinfuegen;
        e.setParam(QStringLiteral("Wettbewerb"), wettbewerb);
        setzeSeiten(e, *dialog);
        e.setParam(QStringLiteral("Reihenfolge"), reihenfolge);
        e.exec();
    };
    if (dialog->exec() == mrOk) {
        // The search goes by the number, as the id of the new row is not read here. The number is
        // new in the list, so it finds just this game.
        ListeNeu(QStringLiteral("Reihenfolge"), reihenfolge);
    }
}

void TFormKorvatSpiel::SpielAendernClick()
{
    Abfragen& q = Q();
    if (WettbewerbFeld(QStringLiteral("Art")) == QLatin1String("Liga")) {
        ZeigeMeldung(this, QStringLiteral("Spiel Ändern   ---   Meldung"),
                     QStringLiteral("Bei einem Liga-Spieltag können keine Spiele geändert werden!"));
        return;
    }
    if (q.IBQSpielListe.isEmpty())
        return;
    // A game of kind 'r' can be neither changed nor deleted by hand. Games added here have the
    // kind 'e' and pass.
    if (SpielFeld(QStringLiteral("Art")) == QLatin1String("r")) {
        ZeigeMeldung(this,
                     QStringLiteral("Spiel Ändern   ---   Meldung: ") + SpielFeld(QStringLiteral("Reihenfolge")) + QStringLiteral("_")
                         + SpielFeld(QStringLiteral("Mannschaft1")) + QStringLiteral("-") + SpielFeld(QStringLiteral("Mannschaft2")),
                     QStringLiteral("Dieses Spiel kann NICHT geändert werden!"));
        return;
    }
    const QString wettbewerb = WettbewerbFeld(QStringLiteral("Id"));
    // Fixed before the dialog opens, so the update goes to this game whatever happens to the
    // cursor of the list meanwhile.
    const QString spiel = SpielFeld(QStringLiteral("Spiel_Id"));
    std::unique_ptr<TFormSpielBearbeiten> dialog(new TFormSpielBearbeiten(this));
    FormSpielBearbeiten = dialog.get();
    dialog->setWindowTitle(QStringLiteral("Spiel Ändern"));
    feldwert::Zeige(dialog->ESpielname, SpielFeld(QStringLiteral("Spielname")));
    // The teams are read before the present sides are shown, so that ZeigeSeite works on filled
    // lists.
    dialog->LeseMannschaften(wettbewerb);
    // The lists start on the game's present sides, so that OK without a choice changes nothing.
    for (int seite : {1, 2}) {
        const QString n = QString::number(seite);
        dialog->ZeigeSeite(seite, {SpielFeld(QStringLiteral("Mannschaft") + n), SpielFeld(QStringLiteral("Mannschaft%1_Id").arg(n)),
                                   SpielFeld(QStringLiteral("Anzeige") + n)});
    }
    // Binds sides and name as for an insertion, then the id of the game; number and result are not
    // part of the statement.
    dialog->Speichern = [&] {
        db::Query& a = q.IBQSpielAendern;
        setzeSeiten(a, *dialog);
        a.setParam(QStringLiteral("Spiel"), spiel);
        a.exec();
    };
    if (dialog->exec() == mrOk)
        ListeNeu(QStringLiteral("Spiel_Id"), spiel);
}

void TFormKorvatSpiel::SpielLoeschClick()
{
    Abfragen& q = Q();
    if (q.IBQSpielListe.isEmpty())
        return;
    // Number and teams are collected first, because both the refusal and the question show them.
    const QString reihenfolge = SpielFeld(QStringLiteral("Reihenfolge"));
    const QString m1 = SpielFeld(QStringLiteral("Mannschaft1"));
    const QString m2 = SpielFeld(QStringLiteral("Mannschaft2"));
    if (SpielFeld(QStringLiteral("Art")) == QLatin1String("r")) {
        ZeigeMeldung(this, QStringLiteral("Spiel Löschen   ---   Meldung: ") + reihenfolge + QStringLiteral("_") + m1 + QStringLiteral("-") + m2,
                     QStringLiteral("Dieses Spiel kann NICHT gelöscht werden!"));
        return;
    }
    const QString spiel = SpielFeld(QStringLiteral("Spiel_Id"));
    if (!FrageJaNein(this, QStringLiteral("Spiel Löschen   ---   ") + reihenfolge + QStringLiteral("  ") + m1 + QStringLiteral(" - ") + m2,
                     QStringLiteral("Wollen Sie das ausgewählte Spiel wirklich löschen?")))
        return;
    q.IBQSpielLoeschen.setParam(QStringLiteral("Spiel"), spiel);
    q.IBQSpielLoeschen.exec();
    // No search key is given, as the deleted game can no longer be found; the first game becomes
    // current.
    ListeNeu();
}

// ---- competition data and referees ----------------------------------------------------------

void TFormKorvatSpiel::DatenLoeschenClick()
{
    if (!FrageJaNein(this, QStringLiteral("Daten Löschen"), QStringLiteral("Wollen Sie die Daten wirklich löschen?")))
        return;
    Abfragen& q = Q();
    // The transaction of the competition query is ended first, so that it is not still open when
    // the deletion begins its own.
    q.IBQWettbewerb.transaction().commit();
    try {
        // All or nothing: a failing deletion leaves the competition complete.
        db::Transaction alles(DMKorvatSpiel->IBDBKorvat);
        for (const char* sql : kLoeschAnweisungen) {
            // Each statement is built on the shared transaction and not on the database, which is
            // what ties them together. The first exception leaves the block before the commit is
            // reached.
            db::Query loeschen(alles, QString::fromLatin1(sql));
            loeschen.exec();
        }
        alles.commit();
    } catch (const db::Error& e) {
        // The database's own text says why: a refusal, or the server gone (then try again).
        ZeigeMeldung(this, QStringLiteral("Löschen   ---   Meldung"),
                     QStringLiteral("Die Daten konnten NICHT gelöscht werden, es wurde nichts gelöscht!\n") + e.message().trimmed());
        return;
    }
    // HoleSpiele returns early for an empty list and would leave the old upload state standing.
    LUploadAnzeige->clear();
    // From here on WettbewerbFeld gives empty texts, which the insert commands take as "no
    // competition".
    q.IBQWettbewerb.open();
    HoleSpiele(QStringLiteral("-1"));
    // The settings table has been emptied as well. After this reread the mode is an empty text,
    // and VeroeffentlicheLive sends nothing.
    DMKorvatSpiel->IBQKorvatSpiel.open();
    ZeigeMeldung(this, QStringLiteral("Löschen   ---   Meldung"), QStringLiteral("Daten wurden erfolgreich gelöscht!"), true);
}

void TFormKorvatSpiel::PMSpielleiterEinfuegenClick()
{
    Abfragen& q = Q();
    const QString wettbewerb = WettbewerbFeld(QStringLiteral("Id"));
    // A referee is linked to a competition; without one the link would show in no list.
    if (wettbewerb.isEmpty()) {
        ZeigeMeldung(this, QStringLiteral("Spielleiter Einfügen   ---   Meldung"),
                     QStringLiteral("Es ist kein Wettbewerb vorhanden, es können keine Spielleiter eingefügt werden!"));
        return;
    }
    std::unique_ptr<TFormPerson> dialog(new TFormPerson(this));
    FormPerson = dialog.get();
    // The dialog needs the competition to link the person to it. Nothing is written here; after OK
    // the referees are just read again.
    dialog->Wettbew = wettbewerb;
    if (dialog->exec() == mrOk) {
        // The grid is frozen only after the dialog has closed, so it goes on painting behind it.
        const Eingefroren eingefroren(DBGridKommissaere);
        q.IBQSpielleiter.open();
        ZeigeSpielleiter();
    }
}

void TFormKorvatSpiel::PMSpielleiterLoeschenClick()
{
    Abfragen& q = Q();
    db::Query& leiter = q.IBQSpielleiter;
    const QModelIndex i = DBGridKommissaere->currentIndex();
    // Brings the query to the row selected in the grid. Without a current row the query stays
    // where it is, and the question names the person of that record.
    if (i.isValid() && i.row() < leiter.recordCount())
        leiter.seek(i.row());
    if (!FrageJaNein(this, feld(leiter, QStringLiteral("Vollname")) + QStringLiteral(" Löschen"),
                     QStringLiteral("Wollen Sie den Kommissär wirklich löschen?")))
        return;
    // Placed after the question, so the grid keeps painting while the user decides. An error in
    // the statement thaws it as well.
    const Eingefroren eingefroren(DBGridKommissaere);
    // The person is read from the query before it is reopened, because open() replaces the rows
    // and the position.
    q.IBQKorvatSpielKommissaerLoeschen.setParam(QStringLiteral("Person_id"), feld(leiter, QStringLiteral("Person_Id")));
    q.IBQKorvatSpielKommissaerLoeschen.exec();
    leiter.open();
    ZeigeSpielleiter();
}

#include "display/anzeige.h"
#include "common/info.h"
#include "common/installation.h"
#include "common/mifehler.h"
#include "common/signalende.h"
#include "display/aktivierung.h"
#include "display/dmanzeige.h"
#include "display/kospiel.h"
#include "platform/dbserver.h"
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <stdexcept>

TFormTavlux* FormTavlux = nullptr;

namespace {
// How long the launcher waits for the last scoreboard's calls to the server: one that answers
// has done them within milliseconds.
constexpr int kHintergrundMs = 300;
}

TFormTavlux::TFormTavlux(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), m_argumente(arguments)
{
    setObjectName(QStringLiteral("FormTavlux"));
    setWindowTitle(QStringLiteral("Tavlux"));
    // Started by the matchday program beside the scorer's window: the keyboard stays there, also
    // when a box of the launcher appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    NimmtKeineTastatur(this);
    // Started without arguments nobody works in it: it lies under the scoreboard, and a window
    // manager handing the keyboard on when a clicked scoreboard closes must never hand it to this
    // hidden window. Started with an argument the hall works in it, an ordinary window.
    if (m_argumente.isEmpty())
        setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    QFont schrift(QStringLiteral("Segoe UI"));
    schrift.setPixelSize(13);
    setFont(schrift);

    auto* flaeche = new QWidget(this);
    setCentralWidget(flaeche);
    Anzeigen = new QPushButton(QStringLiteral("Anzeige Starten"), flaeche);
    Anzeigen->setObjectName(QStringLiteral("Anzeigen"));
    Anzeigen->setGeometry(400, 255, 145, 25);
    Anzeigen->setDefault(true);
    connect(Anzeigen, &QPushButton::clicked, this, [this] { AnzeigenClick(); });
    // A main window has no default button of its own; Enter presses it all the same.
    for (int taste : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* enter = new QShortcut(QKeySequence(taste), this);
        connect(enter, &QShortcut::activated, this, [this] { AnzeigenClick(); });
    }

    QMenu* anzeige = menuBar()->addMenu(QStringLiteral("Anzeige"));
    anzeige->setObjectName(QStringLiteral("Anzeige1"));
    AnzeigeStarten = anzeige->addAction(QStringLiteral("Anzeige Starten"));
    AnzeigeStarten->setObjectName(QStringLiteral("AnzeigeStarten"));
    connect(AnzeigeStarten, &QAction::triggered, this, [this] { AnzeigenClick(); });
    Beenden = anzeige->addAction(QStringLiteral("&Beenden"));
    Beenden->setObjectName(QStringLiteral("Beenden"));
    Beenden->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(Beenden, &QAction::triggered, this, [this] { BeendenClick(); });
    QMenu* hilfe = menuBar()->addMenu(QStringLiteral("Hilfe"));
    hilfe->setObjectName(QStringLiteral("Hilfe1"));
    Info = hilfe->addAction(QStringLiteral("Info"));
    Info->setObjectName(QStringLiteral("Info"));
    connect(Info, &QAction::triggered, this, [this] { InfoClick(); });

    // Keeps firing inside a modal box's event loop, so the box of the failed activation does not
    // stop it.
    m_wiederholung = new QTimer(this);
    m_wiederholung->setObjectName(QStringLiteral("Wiederholung"));
    m_wiederholung->setInterval(TFormKorvatSpiel::WiederholungsIntervall);
    connect(m_wiederholung, &QTimer::timeout, this, [this] { Wiederholen(); });

    // 1. The client library comes with the system here; nothing to point at.
    // 2.
    ServerStarten();
    // 3. On that monitor's own screen, not only at its coordinates: where each monitor is a
    // screen of its own, a window made on the first stays there wherever it is moved.
    if (QScreen* monitor = Monitor())
        setScreen(monitor);
    Platzieren();

    m_aktivierung = new TFensterAktivierung(this, [this] { Aktiviert(); }, {});
}

TFormTavlux::~TFormTavlux()
{
    delete m_aktivierung;
    m_aktivierung = nullptr;
    if (FormTavlux == this)
        FormTavlux = nullptr;
}

void TFormTavlux::ServerStarten()
{
    // A server that cannot be started is not reported here: opening the database at the
    // activation then fails and says why.
    const Installation& inst = Installation::current();
    try {
        m_server = inst.ensureServer();
    } catch (const std::exception&) {
        m_server = 0;
    }
}

void TFormTavlux::Platzieren()
{
    // The numbers are those of the whole window, frame included; the frame is known once the
    // window system has made the window.
    const QRect platz = Platzierung();
    const QSize rahmen = frameGeometry().size() - geometry().size();
    resize(platz.size() - rahmen);
    move(platz.topLeft());
}

void TFormTavlux::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_platziert)
        return;
    m_platziert = true;
    Platzieren();
    // Some window managers add their frame only after the window is mapped.
    QMetaObject::invokeMethod(this, [this] { Platzieren(); }, Qt::QueuedConnection);
}

QScreen* TFormTavlux::Monitor()
{
    const QList<QScreen*> monitore = QGuiApplication::screens();
    return monitore.size() >= 2 ? monitore.at(1) : QGuiApplication::primaryScreen();
}

QRect TFormTavlux::Platzierung()
{
    QScreen* monitor = Monitor();
    if (!monitor)
        return QRect(200, 100, 800, 600);
    const QRect g = monitor->geometry();
    return QRect(g.left() + 200, g.top() + 100, g.width() - 400, g.height() - 200);
}

void TFormTavlux::Aktiviert()
{
    AktivierungAusfuehren(
        [this] {
            try {
                FormActivate();
            } catch (...) {
                // Started without arguments nobody may be at the hall computer to open the
                // scoreboard again: a database that cannot be reached (the connection stays
                // closed) is tried again until it answers, and said once, however often the
                // launcher becomes active meanwhile. Any other failure is reported as it comes.
                if (!m_argumente.isEmpty() || !DMTavlux || DMTavlux->IBDBKorvat.connected())
                    throw;
                const bool gemeldet = m_getrennt;
                Verbindungsverlust();
                if (gemeldet)
                    return;
                throw;
            }
            Verbunden();
        },
        m_letzterAktivierungsfehler, this);
}

void TFormTavlux::Verbindungsverlust()
{
    m_getrennt = true;
    // Also when the outage goes on: a launcher hidden meanwhile has stopped its attempts.
    if (!m_wiederholung->isActive())
        m_wiederholung->start();
}

void TFormTavlux::Verbunden()
{
    if (!m_getrennt)
        return;
    m_getrennt = false;
    m_wiederholung->stop();
    // The box says the database cannot be reached; it can, so the box goes. Its closing makes
    // the launcher active again, and the activation opens the scoreboard.
    for (QWidget* box : m_aktivierung->vonAktivierungGeoeffnet()) {
        if (auto* dialog = qobject_cast<QDialog*>(box))
            dialog->reject();
        else
            box->close();
    }
}

void TFormTavlux::Wiederholen()
{
    if (!m_getrennt || !isVisible()) {
        m_wiederholung->stop();
        return;
    }
    // Only the connection: the scoreboard is opened by the activation, never from inside the
    // loop of a box that is still closing.
    try {
        DMTavlux->IBDBKorvat.open();
    } catch (...) {
        return;   // still out of reach; said already
    }
    Verbunden();
    if (m_aktivierung->aktiv())
        Aktiviert();   // no window over it that would activate it by closing
}

void TFormTavlux::FormActivate()
{
    DMTavlux->IBDBKorvat.open();
    if (m_argumente.isEmpty()) {
        // Started once the activation has returned, so closing and reopening the scoreboard
        // never nests one modal loop in another.
        QMetaObject::invokeMethod(this, [this] { StartenWennFrei(); }, Qt::QueuedConnection);
    }
}

void TFormTavlux::StartenWennFrei()
{
    if (FormKorvatSpiel) {
        m_nochmalStarten = true;   // the closing scoreboard is not freed yet
        return;
    }
    // A server that hangs has not answered the last scoreboard's check or the cancel of its
    // events yet; a new scoreboard's first reads would hold the hall's screen until it answers.
    // The launcher waits for it on the scoreboard's interval instead.
    if (DMTavlux && !DMTavlux->IBDBKorvat.hintergrundFrei(kHintergrundMs)) {
        QTimer::singleShot(TFormKorvatSpiel::WiederholungsIntervall, this, [this] {
            if (isVisible() && !FormKorvatSpiel)
                StartenWennFrei();
        });
        return;
    }
    TavluxStarten();
}

void TFormTavlux::TavluxStarten()
{
    if (FormKorvatSpiel)
        return;   // at most one scoreboard
    QPointer<TFormKorvatSpiel> fenster = new TFormKorvatSpiel(this);
    FormKorvatSpiel = fenster;
    fenster->exec();
    delete fenster.data();
    FormKorvatSpiel = nullptr;
    if (m_nochmalStarten) {
        m_nochmalStarten = false;
        QMetaObject::invokeMethod(this, [this] { StartenWennFrei(); }, Qt::QueuedConnection);
    }
}

void TFormTavlux::AnzeigenClick() { TavluxStarten(); }

void TFormTavlux::BeendenClick() { close(); }

void TFormTavlux::InfoClick()
{
    QPointer<TFormInfo> fenster = new TFormInfo(this, DMTavlux->IBDBInfoKorvat.Database, QStringLiteral("Tavlux"),
                                                QCoreApplication::applicationFilePath());
    FormInfo = fenster;
    fenster->exec();
    delete fenster.data();
    FormInfo = nullptr;
}

void TFormTavlux::closeEvent(QCloseEvent* event)
{
    event->accept();
    EndeBegonnen();   // the program ends with its launcher, also while the server says nothing
    if (DMTavlux)
        DMTavlux->IBDBKorvat.close();
}

/*
 * Gives a test an X display of its own and drives it from outside, as a person at the machine
 * would. Helfer runs one long-lived program (X server, session bus, window manager) in a forked
 * child with its output in a log. HallDesktop starts these in the order they depend on each other,
 * ends them in reverse, and keeps its configuration, logs and screenshots in a temporary folder.
 * What a test does or asks afterwards goes through short-lived command line tools run against the
 * display. A setup step that fails leaves its text in m_fehler instead of throwing.
 */
#include "tests/support/halldesktop.h"
#include "tests/support/tied.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

namespace {

// The display numbers tried, both ends included: 20 in all.
constexpr int kErsteNummer = 60;
constexpr int kLetzteNummer = 79;

// One X screen as wide as both monitors; the dummy driver needs the mode spelled out.
const char* const kXorgConf = R"(Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "3840x1080" 297.00 3840 4016 4104 4400 1080 1084 1089 1125 +hsync +vsync
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "3840x1080"
    Virtual 3840 1080
  EndSubSection
EndSection
)";

// Texts as exec takes them (argv, envp), valid while this lives.
class CListe {
public:
    explicit CListe(const QStringList& texte)
    {
        // All texts are stored before a pointer is taken: the pointers lead into the arrays held
        // in m_texte, so that list must not change afterwards.
        for (const QString& t : texte)
            m_texte.push_back(t.toLocal8Bit());
        for (QByteArray& t : m_texte)
            m_zeiger.push_back(t.data());
        // exec finds the end of the list by a null pointer: {"Xvfb", ":60"} gives three entries.
        m_zeiger.push_back(nullptr);
    }
    char** data() { return m_zeiger.data(); }

private:
    std::vector<QByteArray> m_texte;
    std::vector<char*> m_zeiger;
};

// Polls every 50 ms until the condition holds. The condition is asked before the clock, so it is
// tried at least once, and one that is itself slow can stretch the wait beyond ms. The thread
// sleeps meanwhile; no Qt events are handled.
bool warte(const std::function<bool()>& bedingung, int ms)
{
    QElapsedTimer uhr;
    uhr.start();
    while (!bedingung()) {
        if (uhr.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

}

Helfer::Helfer(const QStringList& befehl, const QStringList& umgebung, const QString& protokoll)
{
    // Made before fork: after it the child only makes plain system calls.
    QStringList alle;
    for (char** e = environ; *e; ++e)
        alle << QString::fromLocal8Bit(*e);
    CListe argv(befehl), envp(alle + umgebung);
    const QByteArray log = QFile::encodeName(protokoll);
    const QByteArray programm = QFile::encodeName(befehl.value(0));

    // Taken before the fork: in the child getpid() is its own number, and getppid() would already
    // name another process had the test ended in between.
    const pid_t eltern = ::getpid();
    const pid_t kind = ::fork();
    if (kind == 0) {
        testsupport::tieChildToTest(eltern);
        ::setpgid(0, 0);   // a terminal's Ctrl+C goes to the test, which ends its helpers
        // The descriptor itself closes on exec, while its copies on 1 and 2 stay open for the
        // program. Appending keeps the output of earlier attempts, as several servers in a row may
        // write the same server.log. If the log can't be opened, the program writes to the test's
        // own output.
        const int fd = ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        ::execvpe(programm.constData(), argv.data(), envp.data());
        ::_exit(127);
    }
    // 0 stands for no process, also after a failed fork. A program that can't be executed still
    // gets a pid here; its child exits with 127 and the next laeuft() finds it ended.
    m_pid = kind > 0 ? kind : 0;
}

// Asking also reaps: the call that finds the child ended takes its exit status and forgets the
// pid. The system may give that number to another process, which a later signal would then hit.
bool Helfer::laeuft()
{
    if (!m_pid)
        return false;
    int status = 0;
    const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid) {
        m_pid = 0;
        return false;
    }
    // waitpid gives 0 while the child runs; an error (-1) counts as not running.
    return r == 0;
}

// Asks the program to end with SIGTERM and gives it five seconds, then kills it. Either way the
// child is reaped on return, by laeuft() inside the wait or by the blocking waitpid. Calling it
// again does nothing.
void Helfer::beenden()
{
    if (!laeuft())
        return;
    ::kill(m_pid, SIGTERM);
    if (!warte([this] { return !laeuft(); }, 5000)) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    m_pid = 0;
}

// Server, monitors, window manager, pointer, in this order. m_display stays empty until a server
// answers, and that is also what ends the search for a number.
HallDesktop::HallDesktop(Schirme schirme, const QString& fenstermanager)
{
    if (!m_ordner.isValid()) {
        m_fehler = QStringLiteral("no temporary folder");
        return;
    }
    // A number another run holds makes the server end at once; the next one is tried. The lock
    // of a server that was killed (its pid gone) the server clears itself.
    for (int n = kErsteNummer; n <= kLetzteNummer && m_display.isEmpty(); ++n) {
        QFile sperre(QStringLiteral("/tmp/.X%1-lock").arg(n));
        if (sperre.open(QIODevice::ReadOnly)) {
            // The file holds the pid as text with padding, hence the trimming. Text that is no
            // number gives 0, which must not reach kill(), where it means the caller's own process
            // group. For a process of another user kill() fails, so that number is tried and the
            // server itself has to turn it down.
            const pid_t halter = pid_t(sperre.readAll().trimmed().toInt());
            if (halter > 0 && ::kill(halter, 0) == 0)
                continue;
        }
        if (starteServer(schirme, n))
            m_display = QStringLiteral(":%1").arg(n);
    }
    if (m_display.isEmpty()) {
        m_fehler = QStringLiteral("no X server could be started on :%1 to :%2 (see %3)")
                       .arg(kErsteNummer).arg(kLetzteNummer).arg(m_ordner.path());
        // The folder outlives the object, so the logs the text points to can still be read.
        m_ordner.setAutoRemove(false);
        return;
    }
    // Done before the window manager starts, so that it finds both monitors from the beginning.
    if (schirme == Schirme::ZweiMonitore && !zweiAusgaenge())
        return;
    if (!fenstermanager.isEmpty()) {
        // A copy, which the branches below extend for the window manager alone; umgebung() stays
        // the same for others.
        QStringList wmUmgebung = umgebung();
        if (fenstermanager == QLatin1String("xfwm4") && !xfceEinrichten(wmUmgebung))
            return;
        // Metacity's settings are the schemas' defaults, which leave the function keys to the
        // programs, whatever a user of this machine has set.
        if (fenstermanager == QLatin1String("metacity"))
            wmUmgebung << QStringLiteral("GSETTINGS_BACKEND=memory");
        // The wait ends when the manager has announced itself or has ended, so a missing program
        // does not cost the full minute. laeuft() is asked once more afterwards to tell the two
        // apart.
        m_wm = new Helfer({fenstermanager}, wmUmgebung, m_ordner.filePath(QStringLiteral("wm.log")));
        // Generous: a loaded machine starts a settings daemon slowly.
        if (!warte([this] { return fenstermanagerBereit() || !m_wm->laeuft(); }, 60000) || !m_wm->laeuft()) {
            m_fehler = QStringLiteral("the window manager %1 did not start (see %2)").arg(fenstermanager, m_ordner.path());
            m_ordner.setAutoRemove(false);
        }
    }
    // The pointer rests on the scorer's monitor, as it does at the scorer's table.
    x({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QStringLiteral("960"), QStringLiteral("540")});
}

HallDesktop::~HallDesktop()
{
    // Clients go before the server they are connected to: the window manager, then the bus that
    // its settings come over, the X server last. Deleting a null pointer does nothing, so a setup
    // that stopped halfway ends the same way.
    delete m_wm;
    delete m_bus;
    delete m_server;
}

bool HallDesktop::zweiAusgaenge()
{
    // Two outputs of the dummy driver side by side, as two cables to two monitors: every window
    // manager sees two monitors, also those that count only monitors with an output (xfwm4).
    auto xrandr = [this](const QStringList& argumente) { return x(QStringList{QStringLiteral("xrandr")} + argumente); };
    // The single calls are not checked; zwei() asks the server afterwards what came of them. The
    // second output lacks the mode until it is added here.
    xrandr({QStringLiteral("--addmode"), QStringLiteral("DUMMY1"), QStringLiteral("1920x1080")});
    xrandr({QStringLiteral("--output"), QStringLiteral("DUMMY0"), QStringLiteral("--mode"), QStringLiteral("1920x1080"),
            QStringLiteral("--pos"), QStringLiteral("0x0"), QStringLiteral("--primary"), QStringLiteral("--output"),
            QStringLiteral("DUMMY1"), QStringLiteral("--mode"), QStringLiteral("1920x1080"), QStringLiteral("--pos"),
            QStringLiteral("1920x0")});
    xrandr({QStringLiteral("--fb"), QStringLiteral("3840x1080")});
    // The listing's first line carries the count, the monitors follow one per line.
    auto zwei = [&] {
        return xrandr({QStringLiteral("--listactivemonitors")}).section(QLatin1Char('\n'), 0, 0) == QLatin1String("Monitors: 2");
    };
    if (!zwei()) {
        // A driver of one output: two RandR monitors on it.
        const QString ausgang = x({QStringLiteral("sh"), QStringLiteral("-c"),
                                   QStringLiteral("xrandr | awk '/ connected/{print $1; exit}'")});
        // The form is width/mm x height/mm + x + y: LEFT covers the columns 0 to 1919, RIGHT
        // begins at 1920. The one real output belongs to LEFT; RIGHT has none. The blank before
        // "connected" in the awk pattern keeps "disconnected" outputs out.
        xrandr({QStringLiteral("--setmonitor"), QStringLiteral("LEFT"), QStringLiteral("1920/508x1080/286+0+0"), ausgang});
        xrandr({QStringLiteral("--setmonitor"), QStringLiteral("RIGHT"), QStringLiteral("1920/508x1080/286+1920+0"),
                QStringLiteral("none")});
    }
    if (zwei())
        return true;
    m_fehler = QStringLiteral("the two monitors could not be set");
    return false;
}

// Adds the settings folder and the bus address to wmUmgebung. The caller must start the window
// manager with that same list, or it would look for its settings elsewhere.
bool HallDesktop::xfceEinrichten(QStringList& wmUmgebung)
{
    // Xfce's window manager takes its settings from its settings daemon over a session bus of
    // its own (the daemon is started by the bus and ends with it). Its default shortcuts take
    // Ctrl+F1 to Ctrl+F12 for workspaces; a hall's desktop leaves the function keys free.
    const QString konfig = m_ordner.filePath(QStringLiteral("config"));
    // The path below XDG_CONFIG_HOME where the settings daemon looks for one XML file per channel;
    // the file must bear the channel's name.
    const QString kanal = konfig + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml");
    QDir().mkpath(kanal);
    QFile tasten(kanal + QStringLiteral("/xfce4-keyboard-shortcuts.xml"));
    if (!tasten.open(QIODevice::WriteOnly) ||
        tasten.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-keyboard-shortcuts" version="1.0">
  <property name="xfwm4" type="empty">
    <property name="custom" type="empty">
      <property name="override" type="bool" value="true"/>
      <property name="&lt;Alt&gt;F4" type="string" value="close_window_key"/>
      <property name="&lt;Alt&gt;Tab" type="string" value="cycle_windows_key"/>
    </property>
  </property>
</channel>
)") < 0) {
        m_fehler = QStringLiteral("the window manager's settings could not be written");
        return false;
    }
    // Closing writes out what is still buffered, before the daemon can read the file.
    tasten.close();
    const QString bus = m_ordner.filePath(QStringLiteral("bus"));
    // Added before the bus starts, since the settings daemon gets its environment from the bus
    // that starts it.
    wmUmgebung << QStringLiteral("XDG_CONFIG_HOME=") + konfig << QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=") + bus;
    m_bus = new Helfer({QStringLiteral("dbus-daemon"), QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--address=unix:path=") + bus},
                       wmUmgebung, m_ordner.filePath(QStringLiteral("bus.log")));
    // The socket's file appearing is the sign that the bus can be reached.
    if (!warte([&] { return QFileInfo::exists(bus) || !m_bus->laeuft(); }, 10000) || !m_bus->laeuft()) {
        m_fehler = QStringLiteral("no session bus for the window manager");
        return false;
    }
    return true;
}

// Tries one display number and returns whether a server of ours answers there. Two monitors are
// one wide screen of Xorg; otherwise Xvfb offers two separate X screens, such as :60.0 and :60.1,
// between which windows can't move.
bool HallDesktop::starteServer(Schirme schirme, int nummer)
{
    const QString display = QStringLiteral(":%1").arg(nummer);
    QStringList befehl;
    if (schirme == Schirme::ZweiMonitore) {
        QFile conf(m_ordner.filePath(QStringLiteral("xorg.conf")));
        if (!conf.open(QIODevice::WriteOnly) || conf.write(kXorgConf) < 0)
            return false;
        conf.close();
        // An empty folder in place of the machine's own configuration snippets, which could
        // otherwise change the setup. -noreset below keeps the server's state when its last client
        // leaves, as happens between two tools run one after the other.
        QDir(m_ordner.path()).mkpath(QStringLiteral("conf.d"));
        befehl = {QStringLiteral("Xorg"), display, QStringLiteral("-config"), conf.fileName(),
                  QStringLiteral("-configdir"), m_ordner.filePath(QStringLiteral("conf.d")), QStringLiteral("-noreset"),
                  QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-logfile"),
                  m_ordner.filePath(QStringLiteral("xorg.log"))};
    } else {
        befehl = {QStringLiteral("Xvfb"), display, QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("1920x1080x24"), QStringLiteral("-screen"), QStringLiteral("1"),
                  QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")};
    }
    delete m_server;
    m_server = new Helfer(befehl, {}, m_ordner.filePath(QStringLiteral("server.log")));
    m_display = display;   // for x() while it starts
    const bool da = warte(
        [&] {
            // True only ends the wait early here; the laeuft() after it turns an ended server into
            // a failure. That check also matters when xdpyinfo succeeds, because the answer may
            // come from another run's server on the same number.
            if (!m_server->laeuft())
                return true;
            // A connection that succeeds shows the server is ready. One probe may take up to 5
            // seconds, so the whole wait can last a little over 20.
            QProcess info;
            info.setStandardOutputFile(QProcess::nullDevice());
            info.setStandardErrorFile(QProcess::nullDevice());
            info.start(QStringLiteral("xdpyinfo"), {QStringLiteral("-display"), display});
            return info.waitForFinished(5000) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0;
        },
        20000) && m_server->laeuft();
    // The constructor sets it again on success; left set after a failure, it would end the search
    // with no server.
    m_display.clear();
    if (!da) {
        delete m_server;
        m_server = nullptr;
    }
    return da;
}

// A window manager following the usual desktop conventions sets this root property to a window of
// its own once it is in charge. Until then xprop's answer has no "window id" in it.
bool HallDesktop::fenstermanagerBereit() const
{
    return x({QStringLiteral("xprop"), QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
        .contains(QLatin1String("window id"));
}

// For programs under test: xcb keeps Qt on this X display even in a Wayland session, and without
// scaling Qt's coordinates equal the pixels that klick() and geometrie() use.
QStringList HallDesktop::umgebung() const
{
    return {QStringLiteral("DISPLAY=") + m_display, QStringLiteral("QT_QPA_PLATFORM=xcb"),
            QStringLiteral("QT_ENABLE_HIGHDPI_SCALING=0")};
}

// Runs one tool on the display and returns its trimmed output. An empty text can mean no output, a
// tool that did not start or finish in time, or 20 tries that all met an X error. A timeout is not
// retried; wartenMs holds for each try.
QString HallDesktop::x(const QStringList& befehl, int wartenMs) const
{
    // A client that walks the windows fails when one of them goes meanwhile (BadWindow, say
    // when a box closes); its answer then says nothing, and it is asked again.
    for (int versuch = 0; versuch < 20; ++versuch) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        p.setProcessEnvironment(env);
        // Kept apart so that error text can be searched below and never mixes into the answer.
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(befehl.value(0), befehl.mid(1));
        if (!p.waitForFinished(wartenMs)) {
            p.kill();
            p.waitForFinished();
            return QString();
        }
        // The exit code is not looked at: a tool that reports failure without an X error has given
        // its answer. A crash leads to another try.
        if (p.exitStatus() == QProcess::NormalExit && !p.readAllStandardError().contains("X Error"))
            return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
        QThread::msleep(50);
    }
    return QString();
}

void HallDesktop::taste(const QString& tasten) const
{
    x({QStringLiteral("xdotool"), QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60"), tasten});
}

// wo counts from the corner of the X screen, not of a monitor. With two monitors on one screen,
// the point 100,100 of the right one is 2020,100 on screen 0; with two X screens it is 100,100 on
// screen 1. Move and click are one call, so the click follows the move directly.
void HallDesktop::klick(QPoint wo, int schirm) const
{
    x({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QStringLiteral("--screen"), QString::number(schirm),
       QString::number(wo.x()), QString::number(wo.y()), QStringLiteral("click"), QStringLiteral("1")});
}

qulonglong HallDesktop::aktivesFenster() const
{
    // The X input focus: where a key goes, with a window manager or without one.
    return x({QStringLiteral("xdotool"), QStringLiteral("getwindowfocus"), QStringLiteral("-f")}).toULongLong();
}

// titelMuster is a regular expression, and only visible windows are found. A pid of 0 takes them
// all; otherwise a window that names no process gives 0 and is left out.
QList<qulonglong> HallDesktop::fenster(const QString& titelMuster, pid_t pid) const
{
    QList<qulonglong> ids;
    QStringList suche{QStringLiteral("xdotool"), QStringLiteral("search"), QStringLiteral("--all"),
                      QStringLiteral("--onlyvisible"), QStringLiteral("--name"), titelMuster};
    const QString liste = x(suche);
    for (const QString& id : liste.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!pid || x({QStringLiteral("xdotool"), QStringLiteral("getwindowpid"), id}).toLongLong() == pid)
            ids << id.toULongLong();
    return ids;
}

QString HallDesktop::titel(qulonglong fenster) const
{
    return x({QStringLiteral("xdotool"), QStringLiteral("getwindowname"), QString::number(fenster)});
}

// The desktop in words, for messages: one line per window, such as 123 "Title" 1920,0 1920x1080,
// then the window that has the keyboard.
QString HallDesktop::lage() const
{
    QStringList zeilen;
    // "." needs at least one character, so windows without a title are not listed.
    for (qulonglong f : fenster(QStringLiteral("."))) {
        const QRect g = geometrie(f);
        zeilen << QStringLiteral("%1 \"%2\" %3,%4 %5x%6").arg(f).arg(titel(f)).arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
    }
    zeilen << QStringLiteral("keyboard: %1").arg(aktivesFenster());
    return zeilen.join(QLatin1Char('\n'));
}

QRect HallDesktop::geometrie(qulonglong fenster) const
{
    // xwininfo gives the client's corner on its screen, whatever frame a window manager put round it.
    const QString info = x({QStringLiteral("xwininfo"), QStringLiteral("-id"), QString::number(fenster)});
    // Takes the number behind the colon of the first line that starts with the name: "Width: 1920"
    // gives 1920. A missing line gives 0, so a window that is gone has an empty rectangle at 0,0.
    auto wert = [&](const QString& name) {
        for (const QString& z : info.split(QLatin1Char('\n')))
            if (z.trimmed().startsWith(name))
                return z.section(QLatin1Char(':'), 1).trimmed().toInt();
        return 0;
    };
    return QRect(wert(QStringLiteral("Absolute upper-left X")), wert(QStringLiteral("Absolute upper-left Y")),
                 wert(QStringLiteral("Width")), wert(QStringLiteral("Height")));
}

QImage HallDesktop::bild(int schirm) const
{
    const QString datei = m_ordner.filePath(QStringLiteral("schirm.png"));
    // Without this, a failed capture would return the previous picture; now it gives a null image.
    QFile::remove(datei);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The suffix picks the X screen: ":60" and schirm 1 give ":60.1". On a display with one wide
    // screen, number 0 shows both monitors.
    env.insert(QStringLiteral("DISPLAY"), m_display + QStringLiteral(".") + QString::number(schirm));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), datei});
    if (!p.waitForFinished(30000))
        p.kill();
    // Waits for the end of a killed process; after a normal end it returns at once.
    p.waitForFinished();
    return QImage(datei);
}

}

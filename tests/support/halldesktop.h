#pragma once
// A desktop as a hall's computer has it, on a real X server of this test's own: the scorer's
// monitor on the left, the hall's on the right, and a window manager (or none) deciding focus
// and placement as on a real desktop. Keys are sent as a keyboard sends them, to whichever window
// has the keyboard.
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <sys/types.h>

namespace testsupport {

// A helper program that ends with the process that started it, also when that one is killed:
// the child asks the kernel for SIGKILL at its parent's death before it runs the program. Ended
// (SIGTERM, then SIGKILL) and waited for when this goes.
class Helfer {
public:
    Helfer() = default;
    Helfer(const QStringList& befehl, const QStringList& umgebung, const QString& protokoll);
    ~Helfer() { beenden(); }
    Helfer(const Helfer&) = delete;
    Helfer& operator=(const Helfer&) = delete;

    pid_t pid() const { return m_pid; }
    bool laeuft();
    void beenden();

private:
    pid_t m_pid = 0;
};

class HallDesktop {
public:
    enum class Schirme {
        ZweiMonitore,     // one X screen 3840 x 1080 (Xorg, dummy driver) of two outputs side by side
                          // (two RandR monitors on its output where the driver has only one)
        ZweiXBildschirme  // two X screens of 1920 x 1080 (Xvfb), the hall's screen being :N.1
    };

    // fenstermanager: "openbox", "metacity", "xfwm4", ... or empty for none. Displays :60 to :79 only.
    HallDesktop(Schirme schirme, const QString& fenstermanager);
    ~HallDesktop();
    HallDesktop(const HallDesktop&) = delete;
    HallDesktop& operator=(const HallDesktop&) = delete;

    bool bereit() const { return m_fehler.isEmpty(); }
    QString fehler() const { return m_fehler; }
    QString display() const { return m_display; }   // ":N"
    // The environment a program on this desktop gets (DISPLAY, the X platform, no scaling).
    QStringList umgebung() const;

    // An X client on this desktop (xdotool, xprop, ...): its standard output, trimmed.
    QString x(const QStringList& befehl, int wartenMs = 10000) const;
    // Keys as a keyboard sends them ("F5", "ctrl+F8"), to the window that has the keyboard.
    void taste(const QString& tasten) const;
    void klick(QPoint wo, int schirm = 0) const;   // schirm 1: the hall's X screen
    // The window that has the keyboard (decimal X id), 0 when none.
    qulonglong aktivesFenster() const;
    // Visible windows whose title matches the pattern (on every screen), of process pid if given.
    QList<qulonglong> fenster(const QString& titelMuster, pid_t pid = 0) const;
    QString titel(qulonglong fenster) const;
    // Every visible window with title and place, and the one with the keyboard: for messages.
    QString lage() const;
    // The window's place on its screen, frame excluded.
    QRect geometrie(qulonglong fenster) const;
    // What the screen (0, or 1 for the hall's X screen) shows now.
    QImage bild(int schirm = 0) const;

private:
    bool starteServer(Schirme schirme, int nummer);
    bool zweiAusgaenge();
    bool fenstermanagerBereit() const;
    bool xfceEinrichten(QStringList& wmUmgebung);

    QTemporaryDir m_ordner;
    QString m_display;
    QString m_fehler;
    Helfer* m_server = nullptr;
    Helfer* m_bus = nullptr;   // the session bus a window manager may need
    Helfer* m_wm = nullptr;
};

}

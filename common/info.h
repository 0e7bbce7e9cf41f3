#pragma once
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;
namespace db { class Database; }

// The information window of both programs: program name and version, the database server's
// version, dialect, page size, memory, server mode and on-disk structure, the program folder and
// file, the operating system, the screen, the computer's addresses and name. Every value is
// collected anew at each activation; a failure reaches the application's default exception
// handler (once, not again at the re-activations its box causes) and the later labels keep their
// previous texts.
class TFormInfo : public QDialog {
    Q_OBJECT
public:
    // database: the program's local connection; productName: "KorvatSpiel" or "Tavlux";
    // programFile: the running program's file.
    TFormInfo(QWidget* owner, db::Database& database, const QString& productName, const QString& programFile);

    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* LDatenbank = nullptr;
    QLabel* LSpeicher = nullptr;
    QLabel* LWindows = nullptr;
    QLabel* LWindowsAufloesung = nullptr;
    QLabel* LIP = nullptr;
    QLabel* LComputername = nullptr;
    QLabel* LInstallationsordner = nullptr;
    QLabel* LModul = nullptr;
    QLabel* LServerClientMapping = nullptr;
    QPushButton* BitBtnAbbrechen = nullptr;

    void FormActivate();

    // The computer's IPv4 addresses from the look-up of its own host name, in the order the
    // look-up gives them, joined by ", "; empty when the look-up finds nothing.
    static QString GetLocalIPs();
    // The computer's host name; a failing system call throws.
    static QString GetComputerName();
    // The database server's mode: its configuration table where the server has one, else the
    // ServerMode of the program's private server configuration (Firebird 3's default "Super"
    // when it sets none), else "unbekannt".
    QString Servermodus();

protected:
    bool event(QEvent* e) override;

private:
    db::Database& m_db;
    QString m_programmDatei;
    QString m_letzterFehler;
};

extern TFormInfo* FormInfo;

// Runs the activation steps of a window. A failure reaches the application's default exception
// handler, unless it is the same failure as at the window's previous activation: closing the
// error box activates the window again, and the box must not come back for ever. lastFailure is
// the window's memory of that failure (cleared by an activation that succeeds).
// With hinweisFenster (a window of a program that takes no keyboard by itself) the failure is
// shown on it as a notice (ZeigeHinweis) instead of the modal box.
void AktivierungAusfuehren(const std::function<void()>& schritte, QString& lastFailure,
                           QWidget* hinweisFenster = nullptr);

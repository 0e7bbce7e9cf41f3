#pragma once
#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QStandardItemModel;
class QTimer;
class TScrollDBGrid;
namespace db { class Query; }

// KorvatSpiel's main window "Korvat Matchpult": the loaded competition's heading, its games in
// playing order and its referees, the live upload state, and every command of the program.
//
// Creation (the constructor) makes sure that this is the only running KorvatSpiel of its
// program folder, that the local database server runs and that the audio output is ready, and
// lays the window out by the screen width. The activation steps (FormActivate) open the local
// database, check its version, reset unfinished games, offer the download while no competition
// is stored and list the games; they run once, after the window was first shown.
class TFormKorvatSpiel : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormKorvatSpiel(QWidget* parent = nullptr);
    ~TFormKorvatSpiel() override;

    // Components, each with its name as objectName.
    QLabel* STWettbewerb = nullptr;
    QLabel* StDatum = nullptr;
    QLabel* StOrt = nullptr;
    TScrollDBGrid* DBGridSpiele = nullptr;
    TScrollDBGrid* DBGridKommissaere = nullptr;
    QPushButton* BitBtnSpielen = nullptr;
    QPushButton* BitBtnAnzeigeStarten = nullptr;
    QPushButton* BitBtnAnzeigeBeenden = nullptr;
    QLabel* LUploadAnzeige = nullptr;
    QStandardItemModel* SpieleModell = nullptr;
    QStandardItemModel* KommissaereModell = nullptr;

    // Main menu items (objectName = handler name without "Click").
    QAction* Download = nullptr;
    QAction* Upload = nullptr;
    QAction* Bemerkungen = nullptr;
    QAction* DatenLoeschen = nullptr;
    QAction* Beenden = nullptr;
    QAction* Optionen = nullptr;
    QAction* Fernwartung = nullptr;
    QAction* Info = nullptr;
    // Popup menus of the two grids; their shortcuts act in the grid that has the focus.
    QMenu* PMSpiele = nullptr;
    QAction* SpielErgebnisse = nullptr;
    QAction* Spielloeschen = nullptr;
    QAction* SpielEinfueg = nullptr;
    QAction* SpielAendern = nullptr;
    QAction* SpielLoesch = nullptr;
    QMenu* PMSpielleiter = nullptr;
    QAction* PMSpielleiterEinfuegen = nullptr;
    QAction* PMSpielleiterLoeschen = nullptr;

    // The window's statements on the local connection (created with the data module).
    struct Abfragen;
    Abfragen& Q();

    // Lists the games, matchdays and referees of the competition Wettbewerb ("-1" for none),
    // sets the heading and, when there are games, asks the live-upload question.
    void HoleSpiele(const QString& Wettbewerb);
    // Marks every team that plays in a listed game as active.
    void AktiviereMannschaften();
    // The play button is enabled exactly when the list holds a game.
    void SetzeMenu();
    // Places the components for a screen width of W pixels.
    void LayoutNachBreite(int W);
    // Sets the upload label from a live-upload mode ("0" or anything unknown: not active).
    void ZeigeUploadModus(const QString& LiveUpload);

    // Shows the window maximised on the screen.
    void ZeigeMaximiert();

    // True once the program was told to end (second instance, version checks); the caller of
    // the constructor then ends the program instead of showing the window.
    bool Beendet() const { return m_beendet; }
    // True once the activation steps have run (to their end or up to a failure or an end).
    bool AktivierungGelaufen() const { return m_aktivierungGelaufen; }

    // The name of the single-instance lock of a program folder.
    static QString InstanzName(const QString& Programmordner);

    // The game list's current row: its field, "" when the list is empty.
    QString SpielFeld(const QString& Feld);
    QString WettbewerbFeld(const QString& Feld);

    // Reads the game list again and selects the game whose Feld is Wert (none given: the first).
    // When the database cannot be reached, the list stays as shown, that is said once, and it is
    // read again by itself every few seconds (NachholIntervall) until the database answers.
    void ListeNeu(const QString& Feld = {}, const QString& Wert = {});
    static constexpr int NachholIntervall = 2500;
    // The activation or the list is owed: the database could not be reached for it.
    bool NachholenOffen() const { return m_offen != Offen::Nichts; }

signals:
    // The program is to end now (a version check failed); the window has closed the connections
    // and hidden itself. The main routine ends the event loop on it.
    void ProgrammEndeVerlangt();

public slots:
    void FormActivate();
    void FormDeactivate();

    void BitBtnSpielenClick();
    void BitBtnAnzeigeStartenClick();
    void BitBtnAnzeigeBeendenClick();
    void FernwartungClick();
    void BeendenClick();
    void DownloadClick();
    void UploadClick();
    void BemerkungenClick();
    void DatenLoeschenClick();
    void OptionenClick();
    void InfoClick();
    void SpielErgebnisseClick();
    void SpielloeschenClick();
    void SpielEinfuegClick();
    void SpielAendernClick();
    void SpielLoeschClick();
    void PMSpielleiterEinfuegenClick();
    void PMSpielleiterLoeschenClick();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Ending the program (Beenden, a signal) with a game open ends that game first.
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void ErstelleKomponenten();
    void ErstelleMenues();
    void ProgrammEnde();
    void ZeigeSpielListe(const QString& Wettbewerb);
    void ZeigeSpielleiter();
    bool SucheSpiel(const QString& Feld, const QString& Wert);
    int AusgewaehlteZeile() const;
    void VeroeffentlicheLive();
    void SkriptSpiel();
    QString ProgrammOrdner() const;

    // What could not be read while the database was out of reach; the activation includes the list.
    enum class Offen { Nichts, Liste, Aktivierung };
    // Runs schritt; when it finds the database out of reach, was is owed and read again by itself
    // (Nachholen), and the failure is said as every failure is.
    void Nachholbar(Offen was, const std::function<void()>& schritt);
    void Vormerken(Offen was);
    void Nachholen();
    void LiesListe();

    std::unique_ptr<Abfragen> m_abfragen;
    Offen m_offen = Offen::Nichts;
    QTimer* m_nachholen = nullptr;
    QString m_listeFeld, m_listeWert;   // the game to select when the list is read again
    bool m_beendet = false;
    bool m_aktivierungGeplant = false;
    bool m_aktivierungGelaufen = false;
};

extern TFormKorvatSpiel* FormKorvatSpiel;

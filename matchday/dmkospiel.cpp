#include "matchday/dmkospiel.h"
#include "common/installation.h"
#include "matchday/koxsd.h"
#include "matchday/ping.h"
#include <QApplication>
#include <QWidget>

QString Spielflaeche = QStringLiteral("0");
bool SoundVorhanden = false;
TDMKorvatSpiel* DMKorvatSpiel = nullptr;

namespace {
constexpr int kPingTimeoutMs = 1000;
}

TDMKorvatSpiel::TDMKorvatSpiel(QObject* parent) : QObject(parent)
{
    IBDBKorvat.setUser(QStringLiteral("sysdba"));
    IBDBKorvat.beforeConnect = [this](db::Database& d) { IBDBKorvatBeforeConnect(d); };
    // Every window's statements run on the user-interface thread: a server that stops answering
    // holds them no longer than this (the match window's writes go to the writer instead).
    IBDBKorvat.setAntwortFrist(db::Database::kFensterFristMs);
    Schreiber.setUser(QStringLiteral("sysdba"));
    // The writer's thread only connects: the server is started from the user-interface thread
    // (SchreiberVorbereiten), as every start of it is.
    Schreiber.setBeforeConnect([](db::Database& d) {
        const Installation& inst = Installation::current();
        d.setDatabaseName(inst.localConnectionString());
        d.setPassword(inst.localPassword);
    });
    // Both connections go to one server: when one is found lost, the other is not trusted either.
    IBDBKorvat.addCloseListener(this, [this](const db::Error* lostBy) {
        if (lostBy)
            Schreiber.verwerfen();
    });
    IBDBExtern.setUser(QStringLiteral("USER_UPDOWN"));
    IBDBExtern.beforeConnect = [this](db::Database& d) { IBDBExternBeforeConnect(d); };
}

TDMKorvatSpiel::~TDMKorvatSpiel()
{
    // Clears the global pointer only if it names this instance, so destroying another one does not
    // disturb it.
    if (DMKorvatSpiel == this)
        DMKorvatSpiel = nullptr;
}

void TDMKorvatSpiel::IBDBKorvatBeforeConnect(db::Database& database)
{
    const Installation& inst = Installation::current();
    inst.ensureServerNoWait();   // a server that died meanwhile comes back before we connect
    database.setDatabaseName(inst.localConnectionString());
    database.setPassword(inst.localPassword);
}

void TDMKorvatSpiel::SchreiberVorbereiten()
{
    // The flag comes from the writer's last answer, so ordinary writes skip the server check.
    if (!m_schreiberVerloren)
        return;
    try {
        Installation::current().ensureServerNoWait();
    } catch (const std::exception&) {
        // Not yet: the write finds the database out of reach and says so.
    }
}

void TDMKorvatSpiel::SchreiberAntwort(const db::Error* e)
{
    // Each answer sets the flag anew: success or an error that left the connection intact, such as
    // a rejected statement, resets it to false.
    m_schreiberVerloren = e && e->connectionLost();
    if (m_schreiberVerloren)
        IBDBKorvat.drop(*e);
}

void TDMKorvatSpiel::IBDBExternBeforeConnect(db::Database& database)
{
    // Unlike the local hook, this starts no server.
    const Installation& inst = Installation::current();
    database.setDatabaseName(inst.federationConnectionString());
    database.setPassword(inst.federationPassword);
}

QString TDMKorvatSpiel::TestHost() { return Installation::current().connectivityHost1; }

bool TDMKorvatSpiel::InternetOK(const QString& Ziel)
{
    const Installation& inst = Installation::current();
    // The leading :: selects the free function; without it the name would find this member.
    return ::InternetOK(Ziel, inst.connectivityHost1, inst.connectivityHost2, kPingTimeoutMs);
}

std::function<bool()> TDMKorvatSpiel::InternetPruefung() const
{
    const Installation& inst = Installation::current();
    // The host names are captured by value, so the returned function touches neither this object
    // nor the installation when it runs on another thread, and later changes to the settings do
    // not reach it.
    return [ziel = TestHost(), host1 = inst.connectivityHost1, host2 = inst.connectivityHost2] {
        return ::InternetOK(ziel, host1, host2, kPingTimeoutMs);
    };
}

void TDMKorvatSpiel::HoleXSDDatei(const QString& XSDDatei) { koxsd::HoleXSDDatei(XSDDatei, MeldungsBesitzer()); }

bool TDMKorvatSpiel::XMLCheck(const QString& XMLDatei, const QString& XSDDatei)
{
    // The network test is passed as a function, so it runs only if and when the check calls it.
    return koxsd::XMLCheck(XMLDatei, XSDDatei, [this] { return InternetOK(TestHost()); }, MeldungsBesitzer());
}

// Null when none of the program's windows is active.
QWidget* TDMKorvatSpiel::MeldungsBesitzer() const { return QApplication::activeWindow(); }

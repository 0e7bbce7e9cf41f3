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
    IBDBExtern.setUser(QStringLiteral("USER_UPDOWN"));
    IBDBExtern.beforeConnect = [this](db::Database& d) { IBDBExternBeforeConnect(d); };
}

TDMKorvatSpiel::~TDMKorvatSpiel()
{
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

void TDMKorvatSpiel::IBDBExternBeforeConnect(db::Database& database)
{
    const Installation& inst = Installation::current();
    database.setDatabaseName(inst.federationConnectionString());
    database.setPassword(inst.federationPassword);
}

QString TDMKorvatSpiel::TestHost() { return Installation::current().connectivityHost1; }

bool TDMKorvatSpiel::InternetOK(const QString& Ziel)
{
    const Installation& inst = Installation::current();
    return ::InternetOK(Ziel, inst.connectivityHost1, inst.connectivityHost2, kPingTimeoutMs);
}

std::function<bool()> TDMKorvatSpiel::InternetPruefung() const
{
    const Installation& inst = Installation::current();
    return [ziel = TestHost(), host1 = inst.connectivityHost1, host2 = inst.connectivityHost2] {
        return ::InternetOK(ziel, host1, host2, kPingTimeoutMs);
    };
}

void TDMKorvatSpiel::HoleXSDDatei(const QString& XSDDatei) { koxsd::HoleXSDDatei(XSDDatei, MeldungsBesitzer()); }

bool TDMKorvatSpiel::XMLCheck(const QString& XMLDatei, const QString& XSDDatei)
{
    return koxsd::XMLCheck(XMLDatei, XSDDatei, [this] { return InternetOK(TestHost()); }, MeldungsBesitzer());
}

QWidget* TDMKorvatSpiel::MeldungsBesitzer() const { return QApplication::activeWindow(); }

#include "display/dmanzeige.h"
#include "common/installation.h"
#include <QIODevice>
#include <algorithm>

TDMTavlux* DMTavlux = nullptr;

TDMTavlux::TDMTavlux(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DMTavlux"));
    IBDBKorvat.setUser(QStringLiteral("sysdba"));
    IBDBKorvat.beforeConnect = [this](db::Database& d) { IBDBKorvatBeforeConnect(d); };
    // The board and the launcher read on the user-interface thread: a server that stops
    // answering holds them no longer than this, and the board takes it for an outage.
    IBDBKorvat.setAntwortFrist(db::Database::kFensterFristMs);
    if (!DMTavlux)
        DMTavlux = this;
}

TDMTavlux::~TDMTavlux()
{
    if (DMTavlux == this)
        DMTavlux = nullptr;
}

void TDMTavlux::IBDBKorvatBeforeConnect(db::Database& database)
{
    // Always through the server on its port: a bare path would open the file in this process,
    // past the server and its events.
    const Installation& inst = Installation::current();
    inst.ensureServerNoWait();   // a server that died meanwhile comes back before we connect
    database.setDatabaseName(inst.localConnectionString());
    database.setPassword(inst.localPassword);
}

TImageFormat TDMTavlux::GetImageFormat(QIODevice& stream) const
{
    if (stream.size() < 8)
        return ifUnknown;
    stream.seek(0);
    const QByteArray kopf = stream.read(8);
    stream.seek(0);
    if (kopf.size() < 8)
        return ifUnknown;
    const auto* b = reinterpret_cast<const unsigned char*>(kopf.constData());
    static const unsigned char png[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (b[0] == 0xFF && b[1] == 0xD8)
        return ifJPG;
    if (std::equal(png, png + 8, b))
        return ifPNG;
    if (b[0] == 'G' && b[1] == 'I' && b[2] == 'F')
        return ifGIF;
    if (b[0] == 'B' && b[1] == 'M')
        return ifBMP;
    return ifUnknown;
}

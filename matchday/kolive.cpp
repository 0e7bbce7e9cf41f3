#include "matchday/kolive.h"
#include "common/dialogseam.h"
#include "common/hilfen.h"
#include "common/installation.h"
#include "common/mifehler.h"
#include "db/query.h"
#include "platform/http.h"
#include "platform/xml.h"
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPair>
#include <QUrl>

namespace kolive {

namespace {

const QString kLiveMeldung = QStringLiteral("Live - Meldung");

}

void SetzeBlitzdaten(db::Database& db, const Blitzdaten& d)
{
    db::Query q(db, QStringLiteral("update spiele set gespielt = :Gespielt, tore1 = :Tore1, tore2 = :Tore2 "
                                   "where spiel_id = :Spiel"));
    q.setParam(QStringLiteral("Gespielt"), d.Aktuell ? d.spieltag2 : (d.Bereitsgespielt ? QStringLiteral("J") : QStringLiteral("N")));
    q.setParam(QStringLiteral("Tore1"), d.SeitenTausch ? d.Spielstandrechts : d.Spielstandlinks);
    q.setParam(QStringLiteral("Tore2"), d.SeitenTausch ? d.Spielstandlinks : d.Spielstandrechts);
    q.setParam(QStringLiteral("Spiel"), d.Spiel);
    q.exec();
}

QByteArray BaueLiveXML(db::Database& db, const QString& Wettbew, const QString& LiveUpload, const QDateTime& Zeit)
{
    using namespace platform::xml;

    db::Query wettb(db, QStringLiteral("select w.wettbewerbsname from wettbewerb w "
                                       "join disziplin d on d.diszi_id = w.diszi_id where w.id = :Wettbewerb"));
    wettb.setParam(QStringLiteral("Wettbewerb"), Wettbew);
    wettb.open();

    Document doc;
    xmlNodePtr root = doc.setRoot(QStringLiteral("KorvatSpiel"));
    setAttribute(root, QStringLiteral("xsi:noNamespaceSchemaLocation"),
                 Installation::current().schemaBaseUrl + QStringLiteral("korvatspiel.xsd"));
    setAttribute(root, QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    addElement(root, QStringLiteral("Hauptversion"), QStringLiteral("1"));
    addElement(root, QStringLiteral("Nebenversion"), QStringLiteral("1"));
    addElement(root, QStringLiteral("DatumZeit"), Zeit.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + 'Z');
    addElement(root, QStringLiteral("Wettbewerbsname"), wettb.eof() ? QString() : wettb.text(QStringLiteral("wettbewerbsname")));

    xmlNodePtr mannschaften = addElement(root, QStringLiteral("Mannschaften"));
    db::Query teams(db, QStringLiteral("select name, mannschaften_id from mannschaften where aktiv = '1'"));
    teams.open();
    QList<QPair<QString, xmlNodePtr>> live;   // trimmed team name, its Live element
    for (teams.first(); !teams.eof(); teams.next()) {
        const QString name = Getrimmt(teams.text(QStringLiteral("name")));
        xmlNodePtr l = addElement(mannschaften, QStringLiteral("Live"));
        setAttribute(l, QStringLiteral("Mannschaft"), name);
        setAttribute(l, QStringLiteral("Aktiv"), QStringLiteral("0"));
        live.append({name, l});
    }

    xmlNodePtr spiele = addElement(root, QStringLiteral("Spiele"));
    db::Query games(db, QStringLiteral("select reihenfolge, mannschaft1, mannschaft2, tore1, tore2, gespielt, spiel_id, "
                                       "nichtanwesend1, nichtanwesend2, art, spielname from spiele order by reihenfolge"));
    games.open();
    for (games.first(); !games.eof(); games.next()) {
        xmlNodePtr s = addElement(spiele, QStringLiteral("Spiel"));
        addElement(s, QStringLiteral("Reihenfolge"), games.text(QStringLiteral("reihenfolge")));
        static const char* const trimmedFields[][2] = {
            {"Mannschaft1", "mannschaft1"}, {"Mannschaft2", "mannschaft2"}, {"Tore1", "tore1"},
            {"Tore2", "tore2"}, {"Nichtanwesend1", "nichtanwesend1"}, {"Nichtanwesend2", "nichtanwesend2"},
            {"Gespielt", "gespielt"}, {"Art", "art"}, {"Spielname", "spielname"}};
        for (const auto& f : trimmedFields)
            addElement(s, QString::fromLatin1(f[0]), Getrimmt(games.text(QString::fromLatin1(f[1]))));

        // Per goal, the teams of a running game carry its flag; a later game overwrites.
        const QString gespielt = Getrimmt(games.text(QStringLiteral("gespielt")));
        if (LiveUpload == QLatin1String("2") && (gespielt == QLatin1String("1") || gespielt == QLatin1String("2"))) {
            for (const QString& team : {Getrimmt(games.text(QStringLiteral("mannschaft1"))),
                                        Getrimmt(games.text(QStringLiteral("mannschaft2")))})
                for (const auto& [name, node] : live)
                    if (name == team)
                        setAttribute(node, QStringLiteral("Aktiv"), gespielt);
        }
    }
    return doc.toUtf8(true);
}

QByteArray KodiereSchluessel(const QString& key)
{
    // Qt leaves letters, digits and "-._~" as they are; the tilde is encoded too.
    return QUrl::toPercentEncoding(key, QByteArray(), QByteArrayLiteral("~"));
}

Ergebnis SchreibeAPI(const QString& Link, const QByteArray& Xml, const std::function<bool()>& internetOK,
                     QWidget* owner, const ApiZeiten& zeiten)
{
    if (!internetOK || !internetOK()) {
        ZeigeMeldung(owner, kLiveMeldung, QStringLiteral("Bitte Internetverbindung aufbauen !!!"));
        return Ergebnis::KeineVerbindung;
    }
    const QList<platform::http::Header> headers{
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/xml")},
        {QByteArrayLiteral("X-API-Key"), KodiereSchluessel(Installation::current().liveApiKey)}};
    if (Link.isEmpty())
        return Ergebnis::KeinLink;

    platform::http::Options o;
    o.protocols = {QStringLiteral("http"), QStringLiteral("https")};
    o.followRedirects = false;   // the key would travel to wherever the answer points
    o.connectTimeoutMs = zeiten.VerbindenMs;
    o.responseTimeoutMs = zeiten.AntwortMs;
    o.caBundle = Installation::current().caBundle;

    platform::http::Response r;
    {
        WarteCursor wait;
        r = platform::http::post(Link, Xml, headers, o);
    }
    if (r.answered() && r.status == 200)
        return Ergebnis::Angenommen;
    if (r.answered() && r.status < 500) {
        ZeigeInfo(owner, QStringLiteral("API Fehler --- ") + QString::number(r.status));
        return Ergebnis::ApiFehler;
    }
    ZeigeMeldung(owner, kLiveMeldung,
                 QStringLiteral("Live-Upload kann NICHT durchgeführt werden werden, Server antwortet NICHT!"));
    return Ergebnis::ServerAntwortetNicht;
}

Ergebnis XMLLiveStandard(db::Database& db, const QString& Wettbew, const QString& LiveUpload, const QString& APILink,
                         const std::function<bool()>& internetOK, QWidget* owner, const ApiZeiten& zeiten)
{
    return SchreibeAPI(APILink, BaueLiveXML(db, Wettbew, LiveUpload), internetOK, owner, zeiten);
}

}

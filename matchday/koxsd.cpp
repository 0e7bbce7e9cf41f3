#include "matchday/koxsd.h"
#include "common/hilfen.h"
#include "common/installation.h"
#include "common/mifehler.h"
#include "platform/xml.h"
#include <QFileInfo>

namespace koxsd {

platform::http::Options FetchOptions()
{
    platform::http::Options o;
    o.protocols = {QStringLiteral("https")};
    o.followRedirects = true;
    // 12 s for the whole request; with the connectivity check before it (at most 2 s) an upload
    // or export waits at most 14 s on a server that accepts and never answers.
    o.connectTimeoutMs = 4000;
    o.responseTimeoutMs = 8000;
    o.caBundle = Installation::current().caBundle;
    o.maxBodyBytes = kMaxSchemaBytes;
    return o;
}

bool HoleXSDDatei(const QString& XSDDatei, QWidget* owner)
{
    const Installation& inst = Installation::current();
    WarteCursor warten;
    // A page that is no schema (a captive portal's, a maintenance page) never replaces a good copy.
    const auto r = platform::http::getToFile(inst.schemaBaseUrl + XSDDatei, inst.programFolder + XSDDatei, FetchOptions(),
                                             [](const QString& received) {
                                                 QString error;
                                                 return platform::xml::schemaCompiles(received, &error) ? QString() : error;
                                             });
    warten.ende();
    if (r.success())
        return true;
    ZeigeMeldung(owner, QStringLiteral("Download Meldung"),
                 QStringLiteral("Keine InternetVerbindung vorhanden oder fehlerhafte XSD-Datei!!!"));
    return false;
}

bool XMLCheck(const QString& XMLDatei, const QString& XSDDatei, const std::function<bool()>& internetOK,
              QWidget* owner)
{
    // Offline, or when the fetch fails, the copy already in the folder is used.
    bool online = false;
    {
        WarteCursor warten;   // the check, like the fetch, can take a second or two
        online = internetOK && internetOK();
    }
    if (online)
        HoleXSDDatei(XSDDatei, owner);

    const QString schema = Installation::current().programFolder + XSDDatei;
    if (!QFileInfo(schema).isFile()) {
        ZeigeMeldung(owner, QStringLiteral("XML Validierung - Meldung"), QStringLiteral("XSD-Datei ist NICHT vorhanden !!!"));
        return false;
    }
    if (!platform::xml::validateFile(XMLDatei, schema)) {
        ZeigeMeldung(owner, QStringLiteral("XML Validierung - Meldung"),
                     QStringLiteral("keine Korrekte XML-Datei laut aktueller Definition: ") + XSDDatei + QStringLiteral(" !!!"));
        return false;
    }
    return true;
}

}

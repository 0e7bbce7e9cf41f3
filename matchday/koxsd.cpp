#include "matchday/koxsd.h"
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
    o.connectTimeoutMs = 10000;
    o.responseTimeoutMs = 30000;
    o.caBundle = Installation::current().caBundle;
    return o;
}

bool HoleXSDDatei(const QString& XSDDatei, QWidget* owner)
{
    const Installation& inst = Installation::current();
    const auto r = platform::http::getToFile(inst.schemaBaseUrl + XSDDatei, inst.programFolder + XSDDatei, FetchOptions());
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
    if (internetOK && internetOK())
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

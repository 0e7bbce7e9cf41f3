#pragma once
#include "platform/http.h"
#include <QString>
#include <functional>

class QWidget;

// Fetching the federation's schema into the program folder and validating an XML file against
// it. The data module offers both as its own operations and passes its connectivity check.
namespace koxsd {

// Most bytes a schema answer may have; the federation's schemas are a few kilobytes.
constexpr qint64 kMaxSchemaBytes = 4 * 1024 * 1024;

// How the schema is fetched: HTTPS only, redirects only to HTTPS, certificates verified against
// the installation's authorities (caBundle empty: the system's), at most kMaxSchemaBytes, and
// short enough waits that a validation on a dead server ends within about 15 s in all.
platform::http::Options FetchOptions();

// Fetches the schema `XSDDatei` from the installation's schema base address into the program
// folder under that same name, with the wait cursor. The copy in the folder is replaced only by a
// complete, successful answer that is itself a schema that compiles. A failure shows "Keine
// InternetVerbindung vorhanden oder fehlerhafte XSD-Datei!!!" (caption "Download Meldung") over
// `owner` and leaves the old copy; the result tells whether the copy was replaced.
bool HoleXSDDatei(const QString& XSDDatei, QWidget* owner = nullptr);

// Validates the file `XMLDatei` (full path) against the schema `XSDDatei` (a file name in the
// program folder), fetching the schema first when `internetOK` reports a connection. True when
// the file is valid. False after a message box: the schema is missing, or the file is missing,
// not well-formed or not valid, or the schema does not compile.
bool XMLCheck(const QString& XMLDatei, const QString& XSDDatei, const std::function<bool()>& internetOK,
              QWidget* owner = nullptr);

}

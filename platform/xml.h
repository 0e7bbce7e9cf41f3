#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <libxml/tree.h>

// Small helpers over libxml2: parsing files from outside safely, W3C XML Schema validation and
// building documents. XML from outside is parsed without network access, without substituting
// entities and without loading external DTDs; libxml2 is set up once so that no document,
// schema include or import is ever fetched over the network.
namespace platform::xml {

// Owns one libxml2 document.
class Document {
public:
    Document();                            // a new, empty document (XML 1.0)
    explicit Document(xmlDocPtr adopt) : m_doc(adopt) {}
    ~Document();
    Document(Document&& other) noexcept : m_doc(other.m_doc) { other.m_doc = nullptr; }
    Document& operator=(Document&& other) noexcept;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Null document and a message in `error` when the input is missing or not well-formed.
    static Document parseFile(const QString& path, QString* error = nullptr);
    static Document parse(const QByteArray& bytes, const QString& baseUrl = {}, QString* error = nullptr);

    bool isNull() const { return m_doc == nullptr; }
    xmlDocPtr get() const { return m_doc; }
    xmlNodePtr root() const;
    xmlNodePtr setRoot(const QString& name);   // replaces any root

    // The document as UTF-8 with the declaration version "1.0" and encoding "UTF-8";
    // indented by two blanks per level when asked.
    QByteArray toUtf8(bool indent = true) const;

private:
    xmlDocPtr m_doc = nullptr;
};

// Building: a new element at the end of `parent`, with `text` as its content (escaped when the
// document is written); empty text gives an empty element.
xmlNodePtr addElement(xmlNodePtr parent, const QString& name, const QString& text = {});
// Sets an attribute under exactly this name (a prefixed name is written as it stands), keeping
// the order in which attributes were first set.
void setAttribute(xmlNodePtr element, const QString& name, const QString& value);

// Reading.
QString name(xmlNodePtr node);
QString text(xmlNodePtr node);                                 // all text content
QString attribute(xmlNodePtr element, const QString& name);   // "" when absent
bool hasAttribute(xmlNodePtr element, const QString& name);
QList<xmlNodePtr> elements(xmlNodePtr parent, const QString& name = {});   // child elements
xmlNodePtr element(xmlNodePtr parent, const QString& name);   // first child element of that name

// Validation against a W3C XML Schema 1.0 file, the schema applying to elements in no namespace.
// False with a message in `error` when the document is null, the schema cannot be read or
// compiled, or the document is not valid.
bool validate(const Document& document, const QString& schemaFile, QString* error = nullptr);
bool validateFile(const QString& xmlFile, const QString& schemaFile, QString* error = nullptr);
// Whether the file is a W3C XML Schema that compiles; the reason in `error` when not.
bool schemaCompiles(const QString& schemaFile, QString* error = nullptr);

}

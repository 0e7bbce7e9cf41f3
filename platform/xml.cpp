/*
 * Wraps libxml2 so that callers can parse, build, write and schema-check XML with Qt strings.
 * Bytes or a file go through a parser context into a Document, which owns the tree; the node
 * pointers handed out by root(), elements() and addElement() belong to that tree and die with it.
 * Validation first compiles the schema file, itself read as a Document, and then runs the document
 * against it. Failures come back as a null Document, a null schema or false, with the text written
 * through the optional error pointer. The entity loader is shared by the whole process, so
 * ensureInit() comes before parsing and schema work.
 */
#include "platform/xml.h"
#include <QFile>
#include <QStringList>
#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>
#include <memory>
#include <mutex>

namespace platform::xml {

namespace {

// Loads nothing from the network, for any document libxml2 reads on our behalf (also the
// includes and imports of a schema, which libxml2 reads with options of its own).
void ensureInit()
{
    static std::once_flag once;
    // Callers arriving on other threads wait here until the first one has finished, so none can
    // parse before the loader is in place.
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
    });
}

// No entity substitution (no XML_PARSE_NOENT), no external DTD (no XML_PARSE_DTDLOAD), no
// network; errors are collected instead of printed.
constexpr int kSafeOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// The result points into the bytes and is valid as long as they live. A temporary, as in
// x(name.toUtf8()), lasts until the end of the full expression, which is enough for a libxml2 call
// that copies the string but not for keeping the pointer.
const xmlChar* x(const QByteArray& bytes) { return reinterpret_cast<const xmlChar*>(bytes.constData()); }

QString fromXml(const xmlChar* s) { return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString(); }

QString describe(const xmlError* e)
{
    if (!e || !e->message)
        return QStringLiteral("unknown XML error");
    // libxml2 ends its messages with a line break, which would spoil the joined or prefixed text.
    QString m = QString::fromUtf8(e->message).trimmed();
    if (e->line > 0)
        m = QStringLiteral("line %1: %2").arg(e->line).arg(m);
    return m;
}

#if LIBXML_VERSION >= 21200
void collect(void* user, const xmlError* e)
#else
void collect(void* user, xmlErrorPtr e)
#endif
{
    auto* list = static_cast<QStringList*>(user);
    // A badly broken document can raise an error per node; after 20 entries further ones are
    // dropped, which keeps the joined message readable.
    if (list->size() < 20)
        list->append(describe(e));
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

}

Document::Document()
{
    ensureInit();
    m_doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
}

Document::~Document()
{
    if (m_doc)
        xmlFreeDoc(m_doc);
}

Document& Document::operator=(Document&& other) noexcept
{
    // Without this check, assigning a document to itself would free the tree and then keep a
    // pointer to it.
    if (this != &other) {
        if (m_doc)
            xmlFreeDoc(m_doc);
        m_doc = other.m_doc;
        other.m_doc = nullptr;
    }
    return *this;
}

Document Document::parse(const QByteArray& bytes, const QString& baseUrl, QString* error)
{
    ensureInit();
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!ctxt) {
        setError(error, QStringLiteral("XML parser could not be created"));
        return Document(nullptr);
    }
    // Held in a variable because the parser reads the pointer during the call below. The URL
    // serves to resolve relative references and becomes the document's own URL.
    const QByteArray url = baseUrl.toUtf8();
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt.get(), bytes.constData(), static_cast<int>(bytes.size()),
                                      url.isEmpty() ? nullptr : url.constData(), nullptr, kSafeOptions);
    // A tree built in spite of a well-formedness error is dropped, so callers need to test nothing
    // but isNull().
    if (doc && !ctxt->wellFormed) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    // The error belongs to the context, so it has to be turned into text before the context is
    // freed on return.
    if (!doc)
        setError(error, describe(xmlCtxtGetLastError(ctxt.get())));
    return Document(doc);
}

Document Document::parseFile(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("%1: %2").arg(path, f.errorString()));
        return Document(nullptr);
    }
    // The path doubles as base URL; a schema's relative includes are resolved against it.
    return parse(f.readAll(), path, error);
}

xmlNodePtr Document::root() const { return m_doc ? xmlDocGetRootElement(m_doc) : nullptr; }

xmlNodePtr Document::setRoot(const QString& name)
{
    xmlNodePtr node = xmlNewDocNode(m_doc, nullptr, x(name.toUtf8()), nullptr);
    // libxml2 unlinks the previous root and hands it back, so it has to be freed here. Node
    // pointers into the old tree are dangling afterwards.
    xmlNodePtr old = xmlDocSetRootElement(m_doc, node);
    if (old)
        xmlFreeNode(old);
    return node;
}

QByteArray Document::toUtf8(bool indent) const
{
    if (!m_doc)
        return {};
    xmlChar* mem = nullptr;
    int size = 0;
    // libxml2 allocates the buffer; the bytes are copied into the QByteArray and the buffer is
    // given back with xmlFree. If nothing was written, the null pointer with size 0 gives an empty
    // array.
    xmlDocDumpFormatMemoryEnc(m_doc, &mem, &size, "UTF-8", indent ? 1 : 0);
    QByteArray out(reinterpret_cast<const char*>(mem), size);
    xmlFree(mem);
    return out;
}

xmlNodePtr addElement(xmlNodePtr parent, const QString& name, const QString& text)
{
    // The parent must not be null, since its document is used for the new nodes. The text is added
    // as a separate node because the content argument of xmlNewDocNode would interpret "&" as the
    // start of an entity reference.
    xmlNodePtr node = xmlNewDocNode(parent->doc, nullptr, x(name.toUtf8()), nullptr);
    if (!text.isEmpty())
        xmlAddChild(node, xmlNewDocText(parent->doc, x(text.toUtf8())));   // raw text, escaped on output
    return xmlAddChild(parent, node);
}

void setAttribute(xmlNodePtr element, const QString& name, const QString& value)
{
    // xmlSetNsProp without a namespace keeps a prefixed name as it stands.
    xmlSetNsProp(element, nullptr, x(name.toUtf8()), x(value.toUtf8()));
}

QString name(xmlNodePtr node) { return node ? fromXml(node->name) : QString(); }

QString text(xmlNodePtr node)
{
    if (!node)
        return {};
    // The content comes as a fresh copy that the caller must free; text of nested elements is
    // included.
    xmlChar* c = xmlNodeGetContent(node);
    QString s = fromXml(c);
    xmlFree(c);
    return s;
}

QString attribute(xmlNodePtr element, const QString& name)
{
    // Looks at attributes in no namespace. An absent attribute and one with an empty value both
    // give an empty string; hasAttribute() tells them apart.
    xmlChar* v = xmlGetNoNsProp(element, x(name.toUtf8()));
    QString s = fromXml(v);
    xmlFree(v);
    return s;
}

bool hasAttribute(xmlNodePtr element, const QString& name)
{
    return xmlHasNsProp(element, x(name.toUtf8()), nullptr) != nullptr;
}

QList<xmlNodePtr> elements(xmlNodePtr parent, const QString& name)
{
    QList<xmlNodePtr> out;
    if (!parent)
        return out;
    // Walks the direct children, not deeper levels, and skips text, comments and other
    // non-elements. The name is compared without regard to a namespace; an empty name matches
    // every child element.
    for (xmlNodePtr c = parent->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && (name.isEmpty() || fromXml(c->name) == name))
            out.append(c);
    return out;
}

xmlNodePtr element(xmlNodePtr parent, const QString& name)
{
    const QList<xmlNodePtr> list = elements(parent, name);
    return list.isEmpty() ? nullptr : list.first();
}

namespace {

// A compiled schema with the document it points into, which must outlive it.
struct CompiledSchema {
    // Members are destroyed in reverse order, so the schema goes before the document it points
    // into. Swapping these two declarations would break that.
    Document source{nullptr};
    std::unique_ptr<xmlSchema, decltype(&xmlSchemaFree)> schema{nullptr, xmlSchemaFree};
};

CompiledSchema compile(const QString& schemaFile, QString* error)
{
    ensureInit();
    CompiledSchema out;
    QString parseError;
    out.source = Document::parseFile(schemaFile, &parseError);
    if (out.source.isNull()) {
        setError(error, QStringLiteral("schema %1: %2").arg(schemaFile, parseError));
        return out;
    }
    // Declared before the parser context, which keeps a pointer to it for collect(), so the list
    // outlives the context.
    QStringList messages;
    std::unique_ptr<xmlSchemaParserCtxt, decltype(&xmlSchemaFreeParserCtxt)> pctxt(
        xmlSchemaNewDocParserCtxt(out.source.get()), xmlSchemaFreeParserCtxt);
    if (!pctxt) {
        setError(error, QStringLiteral("schema %1: parser could not be created").arg(schemaFile));
        return out;
    }
    xmlSchemaSetParserStructuredErrors(pctxt.get(), collect, &messages);
    out.schema.reset(xmlSchemaParse(pctxt.get()));
    if (!out.schema)
        setError(error, QStringLiteral("schema %1: %2").arg(schemaFile, messages.join(QStringLiteral("; "))));
    return out;
}

}

bool schemaCompiles(const QString& schemaFile, QString* error) { return compile(schemaFile, error).schema != nullptr; }

bool validate(const Document& document, const QString& schemaFile, QString* error)
{
    ensureInit();
    if (document.isNull()) {
        setError(error, QStringLiteral("no document to validate"));
        return false;
    }
    // The schema file is read and compiled anew on each call, and compile() has already filled in
    // the error when it fails.
    const CompiledSchema compiled = compile(schemaFile, error);
    if (!compiled.schema)
        return false;
    QStringList messages;
    std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)> vctxt(
        xmlSchemaNewValidCtxt(compiled.schema.get()), xmlSchemaFreeValidCtxt);
    if (!vctxt) {
        setError(error, QStringLiteral("validator could not be created"));
        return false;
    }
    xmlSchemaSetValidStructuredErrors(vctxt.get(), collect, &messages);
    // Zero means valid, a positive value is an error code and a negative one an internal failure.
    // The last may come without any collected message, hence the fallback text with the number.
    const int rc = xmlSchemaValidateDoc(vctxt.get(), document.get());
    if (rc != 0) {
        setError(error, messages.isEmpty() ? QStringLiteral("not valid (%1)").arg(rc) : messages.join(QStringLiteral("; ")));
        return false;
    }
    return true;
}

bool validateFile(const QString& xmlFile, const QString& schemaFile, QString* error)
{
    QString parseError;
    const Document doc = Document::parseFile(xmlFile, &parseError);
    if (doc.isNull()) {
        setError(error, parseError);
        return false;
    }
    return validate(doc, schemaFile, error);
}

}

// The XML form of a message:
//
//   <message class="22" number="707" check="369012043">
//     <int64 field="1" tag="1">42</int64>
//     <string field="2" tag="5">text</string>          (enc="hex" for bytes XML cannot carry)
//     <object field="3" tag="3"><message .../></object>
//     <objects field="11" tag="38"><message .../>...</objects>
//     <int64s field="4" tag="4"><item>1</item>...</int64s>
//     <strings field="5" tag="5"><item>a</item>...</strings>
//   </message>
//
// Attributes "check" appear only when a check value is known.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "msg/standin/CNMessageBaseImpl.h"

using namespace xercesc;

namespace {

const char* const c_message = "message";
const char* const c_hexEncoding = "hex";

bool InitXerces()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        try {
            XMLPlatformUtils::Initialize();
            ready = true;
        } catch (...) {
            ready = false;
        }
    });
    return ready;
}

// UTF-8 <-> Xerces' UTF-16.
class X {
public:
    explicit X(const std::string& text)
        : m_text(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "UTF-8")
    {
    }
    const XMLCh* get() const { return m_text.str(); }

private:
    TranscodeFromStr m_text;
};

std::string Utf8(const XMLCh* text)
{
    if (!text)
        return std::string();
    TranscodeToStr out(text, "UTF-8");
    return std::string(reinterpret_cast<const char*>(out.str()), out.length());
}

// True when XML 1.0 can carry the text unchanged: valid UTF-8 without the
// control characters XML forbids, without CR (a parser turns it into LF) and
// without U+FFFE/U+FFFF.
bool XmlSafe(const std::string& text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n')
                return false;
            if (c == 0x7F)
                return false;
            ++p;
            continue;
        }
        int extra;
        uint32_t code;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        const uint32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
            code == 0xFFFF || (code >= 0x80 && code <= 0x9F))
            return false;
        p += extra + 1;
    }
    return true;
}

std::string ToHex(const std::string& text)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        out += hex[u >> 4];
        out += hex[u & 0xF];
    }
    return out;
}

bool FromHex(const std::string& hex, std::string& text)
{
    if (hex.size() % 2 != 0)
        return false;
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int value = 0;
        for (int k = 0; k < 2; ++k) {
            const char c = hex[i + k];
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return false;
            value = value * 16 + d;
        }
        out += static_cast<char>(value);
    }
    text.swap(out);
    return true;
}

// ---- writing ----

class Writer {
public:
    explicit Writer(DOMDocument* doc) : m_doc(doc) {}

    void Fill(DOMElement* element, const CNMessageBase::Impl& impl)
    {
        SetNumber(element, "class", impl.messageClass);
        SetNumber(element, "number", impl.messageNumber);
        if (impl.tagId)
            SetNumber(element, "check", impl.tagId);
        for (const auto& entry : impl.fields)
            element->appendChild(FieldElement(entry.second));
    }

private:
    DOMElement* Element(const char* name) { return m_doc->createElement(X(name).get()); }

    void SetNumber(DOMElement* element, const char* name, unsigned long long value)
    {
        element->setAttribute(X(name).get(), X(std::to_string(value)).get());
    }

    DOMElement* TextElement(const char* name, const std::string& text)
    {
        DOMElement* element = Element(name);
        if (XmlSafe(text)) {
            element->appendChild(m_doc->createTextNode(X(text).get()));
        } else {
            element->setAttribute(X("enc").get(), X(c_hexEncoding).get());
            element->appendChild(m_doc->createTextNode(X(ToHex(text)).get()));
        }
        return element;
    }

    DOMElement* MessageElement(const CNMessageBase& message)
    {
        DOMElement* element = Element(c_message);
        Fill(element, CNMessageAccess::Of(message));
        return element;
    }

    DOMElement* FieldElement(const CNField& f)
    {
        DOMElement* element = nullptr;
        switch (f.kind) {
        case CNField::eInt64:
            element = Element("int64");
            element->appendChild(m_doc->createTextNode(X(std::to_string(f.number)).get()));
            break;
        case CNField::eString:
            element = TextElement("string", f.text);
            break;
        case CNField::eObject:
            element = Element("object");
            element->appendChild(MessageElement(*f.object));
            break;
        case CNField::eObjectList:
            element = Element("objects");
            for (const auto& m : f.objects)
                element->appendChild(MessageElement(m));
            break;
        case CNField::eInt64List:
            element = Element("int64s");
            for (const int64_t n : f.numbers) {
                DOMElement* item = Element("item");
                item->appendChild(m_doc->createTextNode(X(std::to_string(n)).get()));
                element->appendChild(item);
            }
            break;
        case CNField::eStringList:
            element = Element("strings");
            for (const auto& t : f.texts)
                element->appendChild(TextElement("item", t));
            break;
        }
        SetNumber(element, "field", f.field);
        SetNumber(element, "tag", f.tag);
        if (f.check)
            SetNumber(element, "check", f.check);
        return element;
    }

    DOMDocument* m_doc;
};

// ---- reading ----

bool ParseUnsigned(const std::string& text, uint32_t& value)
{
    if (text.empty() || text.size() > 10)
        return false;
    unsigned long long n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n > 0xFFFFFFFFull)
        return false;
    value = static_cast<uint32_t>(n);
    return true;
}

bool ParseSigned(const std::string& text, int64_t& value)
{
    if (text.empty() || text.size() > 20)
        return false;
    const char* begin = text.c_str();
    if (!(*begin == '-' || (*begin >= '0' && *begin <= '9')))
        return false;
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(begin, &end, 10);
    if (errno == ERANGE || *end != '\0' || end == begin)
        return false;
    value = n;
    return true;
}

std::string Name(const DOMElement* element)
{
    return Utf8(element->getTagName());
}

std::string Attribute(const DOMElement* element, const char* name)
{
    return Utf8(element->getAttribute(X(name).get()));
}

bool HasAttribute(const DOMElement* element, const char* name)
{
    return element->hasAttribute(X(name).get());
}

// Child elements; false when non-blank text or anything else sits between them.
bool Children(const DOMElement* element, std::vector<const DOMElement*>& children)
{
    for (const DOMNode* n = element->getFirstChild(); n; n = n->getNextSibling()) {
        switch (n->getNodeType()) {
        case DOMNode::ELEMENT_NODE:
            children.push_back(static_cast<const DOMElement*>(n));
            break;
        case DOMNode::TEXT_NODE: {
            const std::string text = Utf8(n->getNodeValue());
            if (text.find_first_not_of(" \t\r\n") != std::string::npos)
                return false;
            break;
        }
        case DOMNode::COMMENT_NODE:
            break;
        default:
            return false;
        }
    }
    return true;
}

// The element's text; false when it holds anything but text.
bool Text(const DOMElement* element, std::string& text)
{
    text.clear();
    for (const DOMNode* n = element->getFirstChild(); n; n = n->getNextSibling()) {
        const auto type = n->getNodeType();
        if (type == DOMNode::TEXT_NODE || type == DOMNode::CDATA_SECTION_NODE)
            text += Utf8(n->getNodeValue());
        else if (type != DOMNode::COMMENT_NODE)
            return false;
    }
    return true;
}

bool ReadText(const DOMElement* element, std::string& text)
{
    std::string raw;
    if (!Text(element, raw))
        return false;
    if (!HasAttribute(element, "enc")) {
        text.swap(raw);
        return true;
    }
    return Attribute(element, "enc") == c_hexEncoding && FromHex(raw, text);
}

bool ReadMessage(const DOMElement* element, CNMessageBase::Impl& impl, int depth);

bool ReadNested(const DOMElement* element, CNMessageBase& message, int depth)
{
    if (Name(element) != c_message)
        return false;
    uint32_t cls = 0;
    uint32_t num = 0;
    if (!ParseUnsigned(Attribute(element, "class"), cls) || !ParseUnsigned(Attribute(element, "number"), num))
        return false;
    CNMessageBase nested(cls, num);
    CNMessageBase::Impl& impl = CNMessageAccess::Of(nested);
    if (!ReadMessage(element, impl, depth))
        return false;
    message = std::move(nested);
    return true;
}

bool ReadField(const DOMElement* element, CNField& f, int depth)
{
    const std::string kind = Name(element);
    if (!ParseUnsigned(Attribute(element, "field"), f.field) || !ParseUnsigned(Attribute(element, "tag"), f.tag))
        return false;
    if (HasAttribute(element, "check") && !ParseUnsigned(Attribute(element, "check"), f.check))
        return false;
    std::vector<const DOMElement*> children;
    if (kind == "int64") {
        f.kind = CNField::eInt64;
        std::string text;
        return Text(element, text) && ParseSigned(text, f.number);
    }
    if (kind == "string") {
        f.kind = CNField::eString;
        return ReadText(element, f.text);
    }
    if (!Children(element, children))
        return false;
    if (kind == "object") {
        f.kind = CNField::eObject;
        if (children.size() != 1)
            return false;
        f.object.reset(new CNMessageBase());
        return ReadNested(children[0], *f.object, depth + 1);
    }
    if (kind == "objects") {
        f.kind = CNField::eObjectList;
        for (const DOMElement* child : children) {
            f.objects.emplace_back();
            if (!ReadNested(child, f.objects.back(), depth + 1))
                return false;
        }
        return true;
    }
    if (kind == "int64s" || kind == "strings") {
        const bool numbers = kind == "int64s";
        f.kind = numbers ? CNField::eInt64List : CNField::eStringList;
        for (const DOMElement* child : children) {
            if (Name(child) != "item")
                return false;
            std::string text;
            if (numbers) {
                int64_t n = 0;
                if (!Text(child, text) || !ParseSigned(text, n))
                    return false;
                f.numbers.push_back(n);
            } else {
                if (!ReadText(child, text))
                    return false;
                f.texts.push_back(text);
            }
        }
        return true;
    }
    return false;
}

bool ReadMessage(const DOMElement* element, CNMessageBase::Impl& impl, int depth)
{
    if (depth > CNMessageBase::c_maxDepth)
        return false;
    if (HasAttribute(element, "check") && !ParseUnsigned(Attribute(element, "check"), impl.tagId))
        return false;
    std::vector<const DOMElement*> children;
    if (!Children(element, children))
        return false;
    for (const DOMElement* child : children) {
        CNField f;
        if (!ReadField(child, f, depth))
            return false;
        if (impl.fields.count(f.tag))
            return false;  // one field per tag
        impl.fields[f.tag] = f;
    }
    return true;
}

}  // namespace

namespace cnmsg {

int ToXml(const CNMessageBase::Impl& impl, std::string& xml, bool pretty)
{
    if (!InitXerces())
        return -1;
    try {
        DOMImplementation* dom = DOMImplementationRegistry::getDOMImplementation(X("LS").get());
        if (!dom)
            return -1;
        std::unique_ptr<DOMDocument, void (*)(DOMDocument*)> doc(
            dom->createDocument(nullptr, X(c_message).get(), nullptr), [](DOMDocument* d) { d->release(); });
        Writer(doc.get()).Fill(doc->getDocumentElement(), impl);

        std::unique_ptr<DOMLSSerializer, void (*)(DOMLSSerializer*)> serializer(
            static_cast<DOMImplementationLS*>(dom)->createLSSerializer(),
            [](DOMLSSerializer* s) { s->release(); });
        DOMConfiguration* config = serializer->getDomConfig();
        if (config->canSetParameter(XMLUni::fgDOMWRTFormatPrettyPrint, pretty))
            config->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, pretty);
        std::unique_ptr<DOMLSOutput, void (*)(DOMLSOutput*)> output(
            static_cast<DOMImplementationLS*>(dom)->createLSOutput(), [](DOMLSOutput* o) { o->release(); });
        MemBufFormatTarget target;
        output->setByteStream(&target);
        output->setEncoding(X("UTF-8").get());
        if (!serializer->write(doc.get(), output.get()))
            return -1;
        std::string text(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
        if (pretty && (text.empty() || text.back() != '\n'))
            text += '\n';
        xml.swap(text);
        return 0;
    } catch (...) {
        return -1;
    }
}

int FromXml(const std::string& xml, CNMessageBase::Impl& impl)
{
    if (xml.empty() || xml.size() > CNMessageBase::c_maxXmlBytes || !InitXerces())
        return -1;
    // No document type at all: it is the door to entity expansion and outside files.
    if (xml.find("<!DOCTYPE") != std::string::npos || xml.find("<!ENTITY") != std::string::npos)
        return -1;
    try {
        XercesDOMParser parser;
        parser.setValidationScheme(XercesDOMParser::Val_Never);
        parser.setDoNamespaces(false);
        parser.setDoSchema(false);
        parser.setLoadExternalDTD(false);
        parser.setSkipDTDValidation(true);
        parser.setCreateEntityReferenceNodes(false);
        parser.setDisableDefaultEntityResolution(true);
        SecurityManager security;
        security.setEntityExpansionLimit(16);
        parser.setSecurityManager(&security);
        HandlerBase errors;  // throws on fatal errors, reports nothing
        parser.setErrorHandler(&errors);

        MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), "message");
        source.setEncoding(XMLUni::fgUTF8EncodingString);
        parser.parse(source);
        if (parser.getErrorCount() != 0)
            return -1;
        const DOMDocument* doc = parser.getDocument();
        if (!doc || doc->getDoctype())
            return -1;
        const DOMElement* root = doc->getDocumentElement();
        if (!root || Name(root) != c_message)
            return -1;
        uint32_t cls = 0;
        uint32_t num = 0;
        if (!ParseUnsigned(Attribute(root, "class"), cls) || !ParseUnsigned(Attribute(root, "number"), num))
            return -1;
        // A typed message takes only its own kind; an untyped one adopts it.
        if (impl.messageClass != 0 && (cls != impl.messageClass || num != impl.messageNumber))
            return -1;
        CNMessageBase::Impl parsed;
        parsed.messageClass = cls;
        parsed.messageNumber = num;
        if (!ReadMessage(root, parsed, 0))
            return -1;
        impl = std::move(parsed);
        return 0;
    } catch (...) {
        return -1;
    }
}

}  // namespace cnmsg

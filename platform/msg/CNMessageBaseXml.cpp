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
//
// Text from outside is read as a stream of parse events that build the
// message directly: no document tree is made, every element is checked as it
// opens, and the parse stops at the first element that breaks the form or a
// bound. What a message costs is its fields, a small multiple of its text.
// Each thread keeps its parser, formatter and transcoder for reuse.

#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/framework/XMLRecognizer.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "host/HexEscape.h"
#include "msg/standin/CNMessageBaseImpl.h"

using namespace xercesc;

namespace {

// Converts messages to and from XML text using the Xerces library. To write, Writer walks a
// message and its nested messages into one UTF-16 buffer, which the thread's XMLFormatter encodes
// as UTF-8 into a memory target that ToXml copies out. To read, FromXml hands the text to the
// thread's SAX2 reader, whose events go to MessageBuilder; the builder keeps a stack of frames for
// the open elements, fills a fresh Impl, and throws Refused at the first element that breaks the
// form. Only a completed parse replaces the caller's Impl. Both paths call InitXerces before
// touching Xerces and share one XmlTools per thread.
const XMLCh c_message[] = u"message";
const XMLCh c_int64[] = u"int64";
const XMLCh c_string[] = u"string";
const XMLCh c_object[] = u"object";
const XMLCh c_objects[] = u"objects";
const XMLCh c_int64s[] = u"int64s";
const XMLCh c_strings[] = u"strings";
const XMLCh c_item[] = u"item";
const XMLCh c_class[] = u"class";
const XMLCh c_number[] = u"number";
const XMLCh c_check[] = u"check";
const XMLCh c_field[] = u"field";
const XMLCh c_tag[] = u"tag";
const XMLCh c_enc[] = u"enc";
const XMLCh c_hexEncoding[] = u"hex";
// Prepended only to pretty output; compact output starts directly with the message element.
const char* const c_declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// Given to the reader's security manager as its entity expansion limit.
const unsigned c_entityExpansionLimit = 16;
// Block size passed when the UTF-8 transcoder is created.
const XMLSize_t c_transcodeBlock = 16 * 1024;

// Initializes Xerces once per process. If Initialize throws, ready stays false and call_once does
// not run the lambda again, so every later call answers false. Callers must check it before
// creating any Xerces object, including the per-thread XmlTools.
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
        // The lead byte fixes how many continuation bytes follow and which payload bits it holds;
        // a continuation byte (10xxxxxx) or a byte 0xF8 and above in lead position is refused.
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
        // end - p counts the lead byte too, so it must exceed extra: a three-byte lead with only
        // one byte after it gives end - p = 2, which is not above extra = 2, and is refused.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // The minimum refuses overlong forms: C0 80 decodes to 0, below 0x80, and fails.
        // Surrogates, values above 0x10FFFF, U+FFFE/U+FFFF and the C1 controls 0x80 to 0x9F are
        // refused too.
        const uint32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
            code == 0xFFFF || (code >= 0x80 && code <= 0x9F))
            return false;
        p += extra + 1;
    }
    return true;
}

// Each byte becomes two lower-case hex digits, so the output is exactly twice as long as the
// input.
std::string ToHex(const std::string& text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text)
        hexescape::AppendHex(out, static_cast<unsigned char>(c), hexescape::c_lower);
    return out;
}

// Odd length or any non-hex digit answers false and leaves `text` untouched; the result is built
// in a local and swapped in only on success.
bool FromHex(const std::string& hex, std::string& text)
{
    if (hex.size() % 2 != 0)
        return false;
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexescape::DigitValue(hex[i]);
        const int low = hexescape::DigitValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high << hexescape::c_nibbleBits | low);
    }
    text.swap(out);
    return true;
}

// UTF-8 <-> UTF-16 through one transcoder per thread; plain ASCII, the
// common case, needs none.
class Transcoder {
public:
    // Throws when the transcoding service cannot make a UTF-8 transcoder; ToXml and FromXml catch
    // every exception and answer -1.
    Transcoder()
    {
        XMLTransService::Codes result;
        m_utf8.reset(
            XMLPlatformUtils::fgTransService->makeNewTranscoderFor(XMLRecognizer::UTF_8, result, c_transcodeBlock));
        if (!m_utf8)
            throw std::runtime_error("no UTF-8 transcoder");
    }

    void Widen(const std::string& text, std::u16string& wide)
    {
        wide.clear();
        // ASCII bytes equal their UTF-16 code units, so a widening copy suffices.
        if (Ascii(text.data(), text.size())) {
            wide.assign(text.begin(), text.end());
            return;
        }
        // Writer calls Widen only on text that passed XmlSafe, so these bytes are valid UTF-8 for
        // the transcoder.
        TranscodeFromStr out(reinterpret_cast<const XMLByte*>(text.data()), text.size(), m_utf8.get());
        wide.assign(out.str(), out.length());
    }

    void Narrow(const std::u16string& wide, std::string& text)
    {
        text.clear();
        // Same shortcut in reverse: all units below 0x80 narrow to the same bytes.
        bool ascii = true;
        for (const char16_t c : wide)
            ascii = ascii && c < 0x80;
        if (ascii) {
            text.assign(wide.begin(), wide.end());
            return;
        }
        TranscodeToStr out(wide.data(), wide.size(), m_utf8.get());
        text.assign(reinterpret_cast<const char*>(out.str()), out.length());
    }

private:
    static bool Ascii(const char* text, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            if (static_cast<unsigned char>(text[i]) >= 0x80)
                return false;
        return true;
    }

    std::unique_ptr<XMLTranscoder> m_utf8;
};

// ---- writing ----

// Writes a message as UTF-16 text into one buffer, which the formatter then
// encodes at once: a call of the formatter per piece costs more than the
// pieces.
class Writer {
public:
    // Appends to `out`; the caller clears it first. The transcoder is the one owned by the
    // thread's MessageBuilder.
    Writer(std::u16string& out, Transcoder& transcoder, bool pretty)
        : m_out(out), m_transcoder(transcoder), m_pretty(pretty)
    {}

    // Class, number and, when non-zero, the adopted check value become attributes. A message
    // without fields is written self-closing; otherwise its fields follow one level deeper, in the
    // order the fields container iterates.
    void Message(const CNMessageBase::Impl& impl, int level)
    {
        Indent(level);
        m_out += u"<message";
        Number(c_class, impl.messageClass);
        Number(c_number, impl.messageNumber);
        if (impl.tagId)
            Number(c_check, impl.tagId);
        if (impl.fields.empty()) {
            m_out += u"/>";
            Newline();
            return;
        }
        m_out += u'>';
        Newline();
        for (const auto& entry : impl.fields)
            Field(entry.second, level + 1);
        Indent(level);
        m_out += u"</message>";
        Newline();
    }

private:
    // The element name follows the field kind; field number, tag and a non-zero check value become
    // attributes, and the body depends on the kind. An object field without a nested message is
    // written with an empty body.
    void Field(const CNField& f, int level)
    {
        const XMLCh* name = c_int64;
        switch (f.kind) {
        case CNField::eInt64:
            name = c_int64;
            break;
        case CNField::eString:
            name = c_string;
            break;
        case CNField::eObject:
            name = c_object;
            break;
        case CNField::eObjectList:
            name = c_objects;
            break;
        case CNField::eInt64List:
            name = c_int64s;
            break;
        case CNField::eStringList:
            name = c_strings;
            break;
        }
        Indent(level);
        m_out += u'<';
        m_out += name;
        Number(c_field, f.field);
        Number(c_tag, f.tag);
        if (f.check)
            Number(c_check, f.check);
        switch (f.kind) {
        case CNField::eInt64:
            m_out += u'>';
            Digits(f.number);
            break;
        case CNField::eString:
            // TextContent writes the closing '>' itself, because it may first have to add the enc
            // attribute.
            TextContent(f.text);
            break;
        case CNField::eObject:
            m_out += u'>';
            Newline();
            if (f.object)
                Message(CNMessageAccess::Of(*f.object), level + 1);
            Indent(level);
            break;
        case CNField::eObjectList:
            m_out += u'>';
            Newline();
            for (const auto& m : f.objects)
                Message(CNMessageAccess::Of(m), level + 1);
            Indent(level);
            break;
        case CNField::eInt64List:
            m_out += u'>';
            Newline();
            for (const int64_t n : f.numbers) {
                Indent(level + 1);
                m_out += u"<item>";
                Digits(n);
                m_out += u"</item>";
                Newline();
            }
            Indent(level);
            break;
        case CNField::eStringList:
            m_out += u'>';
            Newline();
            for (const auto& t : f.texts) {
                Indent(level + 1);
                // Left open for the same reason: TextContent closes the start tag.
                m_out += u"<item";
                TextContent(t);
                m_out += u"</item>";
                Newline();
            }
            Indent(level);
            break;
        }
        m_out += u"</";
        m_out += name;
        m_out += u'>';
        Newline();
    }

    // Closes the open start tag and writes the text: escaped where XML can
    // carry it unchanged, hex-encoded where it cannot.
    void TextContent(const std::string& text)
    {
        // A text with a CR, such as "a\rb", fails XmlSafe and is written as enc="hex" with six hex
        // digits, so reading gives back the same bytes instead of a parser-normalized LF.
        if (!XmlSafe(text)) {
            m_out += u" enc=\"hex\">";
            const std::string hex = ToHex(text);
            m_out.append(hex.begin(), hex.end());
            return;
        }
        m_out += u'>';
        m_transcoder.Widen(text, m_wide);
        // In element content only &, < and > need escaping; quotes are written as they are.
        for (const char16_t c : m_wide) {
            switch (c) {
            case u'&':
                m_out += u"&amp;";
                break;
            case u'<':
                m_out += u"&lt;";
                break;
            case u'>':
                m_out += u"&gt;";
                break;
            default:
                m_out += c;
                break;
            }
        }
    }

    // Attribute values are always decimal digits, so they need no escaping.
    void Number(const XMLCh* attribute, uint32_t value)
    {
        m_out += u' ';
        m_out += attribute;
        m_out += u"=\"";
        Digits(value);
        m_out += u'"';
    }

    // 24 chars hold any long long in decimal (at most 20 with the sign), so to_chars cannot run
    // short. Each ASCII digit widens to one UTF-16 unit; uint32 values arrive here widened to long
    // long.
    void Digits(long long value)
    {
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
        char16_t wide[24];
        size_t length = 0;
        for (const char* c = digits; c != end; ++c)
            wide[length++] = static_cast<char16_t>(*c);
        m_out.append(wide, length);
    }

    // Only in pretty mode; compact output has no whitespace between elements at all.
    void Indent(int level)
    {
        if (m_pretty)
            m_out.append(static_cast<size_t>(2 * level), u' ');
    }

    void Newline()
    {
        if (m_pretty)
            m_out += u'\n';
    }

    std::u16string& m_out;
    Transcoder& m_transcoder;
    bool m_pretty;
    std::u16string m_wide;
};

// ---- reading ----

// Thrown from the parse events to stop the parse at once.
struct Refused {};

bool Is(const XMLCh* name, const XMLCh* expected) { return XMLString::equals(name, expected); }

// Accepts 1 to 10 decimal digits with no sign or spaces, then checks the 32-bit range: 4294967295
// passes, 4294967296 fails. A null or empty attribute answers false, which makes every attribute
// parsed here required. On failure `value` is left unchanged.
bool ParseUnsigned(const XMLCh* text, uint32_t& value)
{
    if (!text || !*text)
        return false;
    unsigned long long n = 0;
    size_t count = 0;
    for (const XMLCh* c = text; *c; ++c) {
        if (*c < u'0' || *c > u'9' || ++count > 10)
            return false;
        n = n * 10 + static_cast<unsigned>(*c - u'0');
    }
    if (n > 0xFFFFFFFFull)
        return false;
    value = static_cast<uint32_t>(n);
    return true;
}

// 20 characters fit the longest valid text, "-9223372036854775808"; longer input is refused before
// any digit is read. A lone "-" is refused as well.
bool ParseSigned(const std::u16string& text, int64_t& value)
{
    if (text.empty() || text.size() > 20)
        return false;
    const bool negative = text[0] == u'-';
    const size_t first = negative ? 1 : 0;
    if (first == text.size())
        return false;
    // A negative value may reach one more in magnitude than a positive one.
    const unsigned long long limit = negative ? 9223372036854775808ull : 9223372036854775807ull;
    unsigned long long n = 0;
    for (size_t i = first; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < u'0' || c > u'9')
            return false;
        const unsigned digit = static_cast<unsigned>(c - u'0');
        // Refuses before n * 10 + digit can pass the limit. With n = 922337203685477580: digit 7
        // gives (limit - 7) / 10 = 922337203685477580, not below n, so it is accepted as
        // 9223372036854775807; digit 8 gives 922337203685477579, below n, so it is refused.
        if (n > (limit - digit) / 10)
            return false;
        n = n * 10 + digit;
    }
    // Negating in unsigned arithmetic avoids signed overflow for the minimum: n =
    // 9223372036854775808 wraps to the same bits, which convert to the smallest int64 in two's
    // complement.
    value = negative ? static_cast<int64_t>(0ull - n) : static_cast<int64_t>(n);
    return true;
}

// Builds a message from the parse events, checking each element as it opens.
class MessageBuilder : public DefaultHandler {
public:
    // Must run before each parse, because the builder is reused by every parse on its thread. A
    // messageClass of 0 means any class and number are accepted.
    void Begin(CNMessageBase::Impl& root, uint32_t messageClass, uint32_t messageNumber)
    {
        m_root = &root;
        m_class = messageClass;
        m_number = messageNumber;
        m_stack.clear();
        // Frames are never moved while the parse runs: pointers into them stay good.
        m_stack.reserve(2 * static_cast<size_t>(CNMessageBase::c_maxDepth) + 4);
        m_text.clear();
        m_elements = 0;
        m_done = false;
    }

    bool Done() const { return m_done; }

    // Each element is counted before any other check, so refused elements also count toward the
    // bound. Once the root has closed, any further element is refused.
    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const name,
                      const Attributes& attributes) override
    {
        if (++m_elements > CNMessageBase::c_maxXmlElements || m_done)
            throw Refused();
        // The first element must be the root message with a valid class and number.
        if (m_stack.empty()) {
            uint32_t cls = 0;
            uint32_t num = 0;
            if (!Is(name, c_message) || !ClassAndNumber(attributes, cls, num))
                throw Refused();
            // A typed message takes only its own kind; an untyped one adopts it.
            if (m_class != 0 && (cls != m_class || num != m_number))
                throw Refused();
            m_root->messageClass = cls;
            m_root->messageNumber = num;
            OpenMessage(*m_root, attributes, 0);
            return;
        }
        // `top` refers into the stack, and the item case pushes while holding it. This relies on
        // the capacity reserved in Begin: the depth check bounds the stack at one message frame
        // and one object frame per level, plus a field frame and an item frame.
        Frame& top = m_stack.back();
        top.hasChild = true;
        // What may open here depends on the innermost open element.
        switch (top.kind) {
        case eMessage:
            OpenField(*top.message, name, attributes, top.nesting);
            return;
        case eObject:
        case eObjects: {
            uint32_t cls = 0;
            uint32_t num = 0;
            // nesting counts the messages around a frame, with the root at 0, so a nested message
            // sits one deeper and is refused past c_maxDepth.
            if (!Is(name, c_message) || !ClassAndNumber(attributes, cls, num) ||
                top.nesting + 1 > CNMessageBase::c_maxDepth)
                throw Refused();
            CNField& f = *top.field;
            CNMessageBase* nested = nullptr;
            if (top.kind == eObject) {
                if (f.object)
                    throw Refused();  // one message per object field
                // Nested messages take their class and number from the element; only the root is
                // compared with an expected kind.
                f.object.reset(new CNMessageBase(cls, num));
                nested = f.object.get();
            } else {
                f.objects.emplace_back(cls, num);
                nested = &f.objects.back();
            }
            OpenMessage(CNMessageAccess::Of(*nested), attributes, top.nesting + 1);
            return;
        }
        case eInt64s:
        case eStrings: {
            if (!Is(name, c_item))
                throw Refused();
            Frame item = Leaf(eItem, top.field, top.nesting);
            // Short-circuit evaluation means only string-list items read enc; an enc attribute on
            // an int64 item is not examined.
            item.hex = top.kind == eStrings && Hex(attributes);
            m_text.clear();
            m_stack.push_back(item);
            return;
        }
        case eInt64:
        case eString:
        case eItem:
            throw Refused();  // text elements hold text only
        }
    }

    void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) override
    {
        if (m_stack.empty())
            throw Refused();
        // The frame is copied because pop_back destroys it.
        const Frame top = m_stack.back();
        m_stack.pop_back();
        CNField* f = top.field;
        switch (top.kind) {
        // Closing the root sets Done, which FromXml requires before it accepts the result.
        case eMessage:
            if (m_stack.empty())
                m_done = true;
            return;
        case eInt64:
            // The whole collected text must be the number; surrounding whitespace makes
            // ParseSigned refuse it.
            if (!ParseSigned(m_text, f->number))
                throw Refused();
            return;
        case eString:
            if (!Text(top.hex, f->text))
                throw Refused();
            return;
        case eObject:
            // An object element must have held exactly one message; an empty one is refused.
            if (!f->object)
                throw Refused();
            return;
        case eItem:
            if (f->kind == CNField::eInt64List) {
                int64_t n = 0;
                if (!ParseSigned(m_text, n))
                    throw Refused();
                f->numbers.push_back(n);
            } else {
                // The entry is appended first and then decoded in place. On failure the parse is
                // refused, and FromXml discards the partly built message.
                f->texts.emplace_back();
                if (!Text(top.hex, f->texts.back()))
                    throw Refused();
            }
            return;
        case eObjects:
        case eInt64s:
        case eStrings:
            return;
        }
    }

    // The parser may deliver one text in several calls, so the text is appended, never replaced.
    void characters(const XMLCh* const chars, const XMLSize_t length) override
    {
        // Text outside the root message is ignored.
        if (m_stack.empty())
            return;
        const Kind kind = m_stack.back().kind;
        if (kind == eInt64 || kind == eString || kind == eItem) {
            m_text.append(chars, length);
            return;
        }
        // Between elements only XML whitespace may appear, which lets pretty-printed indentation
        // read back.
        for (XMLSize_t i = 0; i < length; ++i)
            if (chars[i] != u' ' && chars[i] != u'\t' && chars[i] != u'\r' && chars[i] != u'\n')
                throw Refused();  // no stray text between elements
    }

    // Processing instructions may stand before or after the root message, never inside it.
    void processingInstruction(const XMLCh* const, const XMLCh* const) override
    {
        if (!m_stack.empty())
            throw Refused();
    }

    // No document type at all: it is the door to entity expansion and outside files.
    void startDTD(const XMLCh* const, const XMLCh* const, const XMLCh* const) override { throw Refused(); }

    // Any parser error stops the parse through Refused; FromXml catches it and answers -1.
    void error(const SAXParseException&) override { throw Refused(); }
    void fatalError(const SAXParseException&) override { throw Refused(); }

    Transcoder& GetTranscoder() { return m_transcoder; }

private:
    enum Kind { eMessage, eInt64, eString, eObject, eObjects, eInt64s, eStrings, eItem };

    struct Frame {
        Kind kind;
        CNMessageBase::Impl* message;  // eMessage
        CNField* field;                // field kinds and items: the field being read
        int nesting;                   // messages around this frame, the root counting 0
        bool hex;
        bool hasChild;
    };

    // Frame for a field or list item; it points at the field being read, not at a message.
    static Frame Leaf(Kind kind, CNField* field, int nesting)
    {
        return Frame{kind, nullptr, field, nesting, false, false};
    }

    // Both attributes are required; either missing or malformed answers false.
    static bool ClassAndNumber(const Attributes& attributes, uint32_t& cls, uint32_t& num)
    {
        return ParseUnsigned(attributes.getValue(c_class), cls) && ParseUnsigned(attributes.getValue(c_number), num);
    }

    // An absent enc answers false; any value other than "hex" refuses the element.
    static bool Hex(const Attributes& attributes)
    {
        const XMLCh* enc = attributes.getValue(c_enc);
        if (!enc)
            return false;
        if (!Is(enc, c_hexEncoding))
            throw Refused();
        return true;
    }

    // The check attribute is optional; when present it is parsed straight into the tagId of the
    // message being built. The pushed frame lets the message's fields open beneath it.
    void OpenMessage(CNMessageBase::Impl& impl, const Attributes& attributes, int nesting)
    {
        const XMLCh* check = attributes.getValue(c_check);
        if (check && !ParseUnsigned(check, impl.tagId))
            throw Refused();
        m_stack.push_back(Frame{eMessage, &impl, nullptr, nesting, false, false});
    }

    // The element name chooses both the frame kind and the stored field kind; an unknown name is
    // refused. Field and tag are required, the check value optional (0 when absent).
    void OpenField(CNMessageBase::Impl& impl, const XMLCh* name, const Attributes& attributes, int nesting)
    {
        Kind kind;
        CNField::eKind fieldKind;
        if (Is(name, c_int64)) {
            kind = eInt64;
            fieldKind = CNField::eInt64;
        } else if (Is(name, c_string)) {
            kind = eString;
            fieldKind = CNField::eString;
        } else if (Is(name, c_object)) {
            kind = eObject;
            fieldKind = CNField::eObject;
        } else if (Is(name, c_objects)) {
            kind = eObjects;
            fieldKind = CNField::eObjectList;
        } else if (Is(name, c_int64s)) {
            kind = eInt64s;
            fieldKind = CNField::eInt64List;
        } else if (Is(name, c_strings)) {
            kind = eStrings;
            fieldKind = CNField::eStringList;
        } else {
            throw Refused();
        }
        uint32_t field = 0;
        uint32_t tag = 0;
        uint32_t check = 0;
        const XMLCh* checkText = attributes.getValue(c_check);
        if (!ParseUnsigned(attributes.getValue(c_field), field) || !ParseUnsigned(attributes.getValue(c_tag), tag) ||
            (checkText && !ParseUnsigned(checkText, check)))
            throw Refused();
        // Fields are keyed by tag, so a second field with the same tag is refused. Duplicate field
        // numbers are not checked.
        const auto placed = impl.fields.emplace(tag, CNField());
        if (!placed.second)
            throw Refused();  // one field per tag
        CNField& f = placed.first->second;
        f.kind = fieldKind;
        f.field = field;
        f.tag = tag;
        f.check = check;
        Frame frame = Leaf(kind, &f, nesting);
        // Only plain string fields read enc here; list items read it when they open.
        frame.hex = kind == eString && Hex(attributes);
        m_text.clear();
        m_stack.push_back(frame);
    }

    // Turns the collected UTF-16 text into bytes, hex-decoding it when enc="hex" was given; an
    // odd-length or non-hex body answers false. m_text is cleared either way for the next element.
    bool Text(bool hex, std::string& text)
    {
        if (!hex) {
            m_transcoder.Narrow(m_text, text);
            m_text.clear();
            return true;
        }
        std::string raw;
        m_transcoder.Narrow(m_text, raw);
        m_text.clear();
        return FromHex(raw, text);
    }

    // Impl that receives the root's fields, set by Begin.
    CNMessageBase::Impl* m_root = nullptr;
    // Expected class and number; m_class 0 accepts any.
    uint32_t m_class = 0;
    uint32_t m_number = 0;
    std::vector<Frame> m_stack;
    std::u16string m_text;
    // Elements seen in this parse, compared with c_maxXmlElements.
    size_t m_elements = 0;
    bool m_done = false;
    // Also used by Writer through GetTranscoder, so each thread keeps a single UTF-8 transcoder.
    Transcoder m_transcoder;
};

// What one thread keeps for its reads and writes.
class XmlTools {
public:
    // Created on first use in each thread and destroyed when the thread ends. Construction makes
    // Xerces objects, so InitXerces must already have succeeded.
    static XmlTools& OfThisThread()
    {
        thread_local std::unique_ptr<XmlTools> tools(new XmlTools());
        return *tools;
    }

    SAX2XMLReader& Reader() { return *m_reader; }
    MessageBuilder& Builder() { return m_builder; }
    XMLFormatter& Formatter() { return m_formatter; }
    MemBufFormatTarget& Target() { return m_target; }
    std::u16string& Buffer() { return m_buffer; }

private:
    // The formatter encodes UTF-8 into m_target. NoEscapes is used because Writer escapes the text
    // itself, and UnRep_Fail makes a character that cannot be encoded fail the call instead of
    // being replaced.
    XmlTools() : m_formatter("UTF-8", &m_target, XMLFormatter::NoEscapes, XMLFormatter::UnRep_Fail)
    {
        m_security.setEntityExpansionLimit(c_entityExpansionLimit);
        m_reader.reset(XMLReaderFactory::createXMLReader());
        // Namespaces, validation, schemas, loading external DTDs and default entity resolution are
        // all switched off.
        m_reader->setFeature(XMLUni::fgSAX2CoreNameSpaces, false);
        m_reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
        m_reader->setFeature(XMLUni::fgXercesSchema, false);
        m_reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
        m_reader->setFeature(XMLUni::fgXercesSkipDTDValidation, true);
        m_reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
        m_reader->setProperty(XMLUni::fgXercesSecurityManager, &m_security);
        // The builder receives content, error and lexical events; the lexical handler is what
        // routes a DOCTYPE to startDTD, which refuses it.
        m_reader->setContentHandler(&m_builder);
        m_reader->setErrorHandler(&m_builder);
        m_reader->setLexicalHandler(&m_builder);
    }

    // Declaration order matters. m_target is built before m_formatter, which takes its address.
    // Because members are destroyed in reverse order, m_reader goes before the builder and
    // security manager it points to.
    SecurityManager m_security;
    MessageBuilder m_builder;
    std::unique_ptr<SAX2XMLReader> m_reader;
    MemBufFormatTarget m_target;
    XMLFormatter m_formatter;
    std::u16string m_buffer;
};

}  // namespace

namespace cnmsg {

// Answers -1 when Xerces is not ready or anything throws, for example a character UnRep_Fail
// rejects. `xml` changes only on success, because the result is built in a local and swapped in.
int ToXml(const CNMessageBase::Impl& impl, std::string& xml, bool pretty)
{
    if (!InitXerces())
        return -1;
    try {
        XmlTools& tools = XmlTools::OfThisThread();
        std::u16string& buffer = tools.Buffer();
        buffer.clear();
        Writer(buffer, tools.Builder().GetTranscoder(), pretty).Message(impl, 0);
        MemBufFormatTarget& target = tools.Target();
        target.reset();
        // The whole message is encoded in one formatter call.
        tools.Formatter().formatBuf(buffer.data(), buffer.size(), XMLFormatter::NoEscapes);
        std::string text;
        if (pretty)
            text = c_declaration;
        text.append(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
        // Reset again after copying, so the thread's target does not hold the text until the next
        // call.
        target.reset();
        xml.swap(text);
        return 0;
    } catch (...) {
        return -1;
    }
}

// Empty text or text over c_maxXmlBytes is refused before any parsing.
int FromXml(const std::string& xml, CNMessageBase::Impl& impl)
{
    if (xml.empty() || xml.size() > CNMessageBase::c_maxXmlBytes || !InitXerces())
        return -1;
    try {
        XmlTools& tools = XmlTools::OfThisThread();
        // Parsing into a fresh Impl leaves `impl` unchanged on any failure.
        CNMessageBase::Impl parsed;
        // The caller's class and number set the expected kind; a message built with class 0
        // accepts any.
        tools.Builder().Begin(parsed, impl.messageClass, impl.messageNumber);
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), "message");
        // The bytes are read as UTF-8.
        source.setEncoding(XMLUni::fgUTF8EncodingString);
        tools.Reader().parse(source);
        // A parse that ends without closing a root message is refused.
        if (!tools.Builder().Done())
            return -1;
        impl = std::move(parsed);
        return 0;
    } catch (...) {
        return -1;
    }
}

}  // namespace cnmsg

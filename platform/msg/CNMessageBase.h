#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CXqFile;
class CNMessageBase;

// A list of nested messages held by a list field. Generated messages add no
// fields of their own, so entries are held as CNMessageBase values.
typedef std::vector<CNMessageBase> CNMessageList;

// A message of the message library: identified by class and number (22/707),
// holding numbered fields. A field is addressed by its field number and tag
// (written "field/tag", e.g. 11/38); the tag identifies it within the message.
// A field holds one of: a signed 64-bit integer, a text, a nested message, a
// list of nested messages, a list of 64-bit integers or a list of texts.
//
// Check values. Every access passes two check values of the generated message
// definition, in this order: the class check value (its top byte is the
// message class, e.g. 0x16aca14b for class 22) and the field check value.
// 0 means "not checked". A message adopts the first class check value it is
// given (after comparing its top byte with the class) and each field keeps the
// field check value it was set with; an access whose check values disagree is
// refused: setters answer non-zero, getters behave as for an absent field. This
// catches a caller that mixes up messages or fields.
//
// Text form: XML (see serialize). Reading text from outside is bounded: at most
// c_maxXmlBytes bytes, c_maxDepth levels of nested messages and
// c_maxXmlElements elements, checked while the text is read, so that a
// hostile text is refused before it costs more than a small multiple of its
// size; no DTD, no entities. Failures are answers, never exceptions.
class CNMessageBase {
public:
    static const size_t c_maxXmlBytes;     // 64 MiB
    static const int c_maxDepth;           // 64
    static const size_t c_maxXmlElements;  // 256 Ki

    explicit CNMessageBase(uint32_t messageClass = 0, uint32_t messageNumber = 0);
    CNMessageBase(const CNMessageBase& other);
    CNMessageBase(CNMessageBase&& other) noexcept;
    CNMessageBase& operator=(const CNMessageBase& other);
    CNMessageBase& operator=(CNMessageBase&& other) noexcept;
    virtual ~CNMessageBase();

    uint32_t getMessageClass() const;
    uint32_t getMessageNumber() const;
    // The class check value this message adopted; 0 while none was given.
    uint32_t getTagID() const;

    // True when the field with this field number holds a value.
    bool isSet(uint32_t field, uint32_t classCheck = 0, uint32_t fieldCheck = 0) const;

    // 64-bit integers. getint64 answers 0 for an absent field; getint64ByRef
    // answers 0 when found and leaves `value` alone otherwise (answer -1).
    int setint64(uint32_t field, uint32_t tag, int64_t value, uint32_t classCheck = 0, uint32_t fieldCheck = 0);
    int64_t getint64(uint32_t tag, uint32_t classCheck = 0, uint32_t fieldCheck = 0) const;
    int getint64ByRef(uint32_t field, uint32_t tag, int64_t& value, uint32_t classCheck = 0,
                      uint32_t fieldCheck = 0) const;

    // Texts (any bytes). getstring answers an empty text for an absent field.
    int setstring(uint32_t field, uint32_t tag, const std::string& value, uint32_t classCheck = 0,
                  uint32_t fieldCheck = 0);
    std::string getstring(uint32_t field, uint32_t tag, uint32_t classCheck = 0, uint32_t fieldCheck = 0) const;
    int getstringByRef(uint32_t field, uint32_t tag, std::string& value, uint32_t classCheck = 0,
                       uint32_t fieldCheck = 0) const;

    // Nested messages. setObjectAccessor stores a copy of `object` (null removes
    // the field). getObject answers the nested message, or null when absent;
    // with `create` an absent one is made empty with the given class and number.
    int setObjectAccessor(const CNMessageBase* object, uint32_t field, uint32_t tag, uint32_t classCheck = 0,
                          uint32_t fieldCheck = 0);
    CNMessageBase* getObject(uint32_t field, uint32_t tag, uint32_t classCheck = 0, uint32_t fieldCheck = 0,
                             bool create = false, uint32_t objectClass = 0, uint32_t objectNumber = 0);
    const CNMessageBase* getObject(uint32_t field, uint32_t tag, uint32_t classCheck = 0,
                                   uint32_t fieldCheck = 0) const;

    // Lists of nested messages. setlistobject stores copies; getlistobject answers
    // the held list (append to it in place), null when absent unless `create`.
    int setlistobject(uint32_t field, uint32_t tag, const CNMessageList& list, uint32_t classCheck = 0,
                      uint32_t fieldCheck = 0);
    CNMessageList* getlistobject(uint32_t field, uint32_t tag, uint32_t classCheck = 0, uint32_t fieldCheck = 0,
                                 bool create = false);
    const CNMessageList* getlistobject(uint32_t field, uint32_t tag, uint32_t classCheck = 0,
                                       uint32_t fieldCheck = 0) const;

    // Lists of 64-bit integers and of texts. The getter answers 0 when found and
    // leaves `values` alone otherwise (answer -1).
    int setint64list(uint32_t field, uint32_t tag, const std::vector<int64_t>& values, uint32_t classCheck = 0,
                     uint32_t fieldCheck = 0);
    int getint64list(uint32_t field, uint32_t tag, std::vector<int64_t>& values, uint32_t classCheck = 0,
                     uint32_t fieldCheck = 0) const;
    int setstringlist(uint32_t field, uint32_t tag, const std::vector<std::string>& values, uint32_t classCheck = 0,
                      uint32_t fieldCheck = 0);

    // The whole message as XML text (UTF-8). `pretty` adds line breaks and
    // indentation. Answers 0, or non-zero when the text cannot be made.
    int serialize(std::string& xml, bool pretty = false) const;
    // Replaces this message's fields by those of `xml`. The text must hold a
    // message of this class and number (a message built with class 0 takes any).
    // Answers 0; non-zero for malformed or oversized text or another message, and
    // the message is then left unchanged.
    int unserialize(const std::string& xml);

    // The same through an open file: dumpXmlToFile writes the XML at the file's
    // position; readXmlFromFile reads the file from its position to the end.
    int dumpXmlToFile(FILE* file) const;
    int dumpXmlToFile(CXqFile& file) const;
    int readXmlFromFile(FILE* file);
    int readXmlFromFile(CXqFile& file);

    bool operator==(const CNMessageBase& other) const;
    bool operator!=(const CNMessageBase& other) const { return !(*this == other); }

    struct Impl;

private:
    friend struct CNMessageAccess;
    std::unique_ptr<Impl> m_impl;
};

/*
 * Keeps a message's fields in a map from tag to CNField, where each field holds one kind of value:
 * a number, text, a nested message, or a list of these. It also keeps the message's class, number
 * and adopted tag id. Setters go through Slot and getters through Find; both test the class check
 * value with ClassCheckFits, then compare the field's own check value when both sides give one.
 * The first setter given a nonzero class check adopts it as the tag id, and later calls must then
 * match it.
 */
#include "msg/CNMessageBase.h"

#include "msg/standin/CNMessageBaseImpl.h"
#include "util/CXqFile.h"

// 64 * 1024 * 1024 = 67108864 bytes, the most readXmlFromFile collects before it fails.
const size_t CNMessageBase::c_maxXmlBytes = 64u * 1024 * 1024;
const int CNMessageBase::c_maxDepth = 64;
const size_t CNMessageBase::c_maxXmlElements = 1u << 18;

// This is a deep copy: a nested message is cloned into a new object rather than shared, so the two
// copies can be changed independently.
CNField::CNField(const CNField& other)
    : kind(other.kind), field(other.field), tag(other.tag), check(other.check), number(other.number), text(other.text),
      object(other.object ? new CNMessageBase(*other.object) : nullptr), objects(other.objects), numbers(other.numbers),
      texts(other.texts)
{}

CNField& CNField::operator=(const CNField& other)
{
    if (this != &other) {
        // The full copy is built first, so a throwing allocation leaves this field unchanged; the
        // swaps that follow cannot throw.
        CNField copy(other);
        kind = copy.kind;
        field = copy.field;
        tag = copy.tag;
        check = copy.check;
        number = copy.number;
        text.swap(copy.text);
        object.swap(copy.object);
        objects.swap(copy.objects);
        numbers.swap(copy.numbers);
        texts.swap(copy.texts);
    }
    return *this;
}

bool CNField::operator==(const CNField& other) const
{
    // Check values are not compared, so two fields that differ only in check are equal.
    if (kind != other.kind || field != other.field || tag != other.tag)
        return false;
    switch (kind) {
    case eInt64:
        return number == other.number;
    case eString:
        return text == other.text;
    case eObject:
        // Two fields that both lack a nested message compare unequal, because a null object never
        // matches.
        return object && other.object && *object == *other.object;
    case eObjectList:
        return objects == other.objects;
    case eInt64List:
        return numbers == other.numbers;
    case eStringList:
        return texts == other.texts;
    }
    return false;
}

namespace {

// The class check value must belong to this message: the one adopted earlier,
// or, before any, one whose top byte is the message's class.
bool ClassCheckFits(const CNMessageBase::Impl& impl, uint32_t classCheck)
{
    if (classCheck == 0)
        return true;
    // Once a tag id is adopted, only that exact value fits; e.g. after 0x1e027f50 is adopted,
    // 0x1e000001 is refused.
    if (impl.tagId != 0)
        return classCheck == impl.tagId;
    // Before adoption the top byte is compared with the class. A class of 0 or one above 0xFF
    // cannot fill a byte, so any check fits. E.g. class 30 accepts 0x1e027f50 because 0x1e is 30.
    if (impl.messageClass == 0 || impl.messageClass > 0xFF)
        return true;
    return (classCheck >> 24) == impl.messageClass;
}

const CNField* Find(const CNMessageBase::Impl& impl, uint32_t tag, uint32_t classCheck, uint32_t fieldCheck,
                    CNField::eKind kind)
{
    if (!ClassCheckFits(impl, classCheck))
        return nullptr;
    const auto found = impl.fields.find(tag);
    // A tag that holds a value of another kind is treated as absent.
    if (found == impl.fields.end() || found->second.kind != kind)
        return nullptr;
    if (fieldCheck != 0 && found->second.check != 0 && found->second.check != fieldCheck)
        return nullptr;
    return &found->second;
}

// The slot a setter writes: existing or new, emptied, of the given kind; null
// when the check values do not fit.
CNField* Slot(CNMessageBase::Impl& impl, uint32_t field, uint32_t tag, uint32_t classCheck, uint32_t fieldCheck,
              CNField::eKind kind)
{
    if (!ClassCheckFits(impl, classCheck))
        return nullptr;
    auto found = impl.fields.find(tag);
    // A check mismatch on an existing field refuses the write and leaves the field intact. A field
    // of another kind under the same tag is simply replaced.
    if (found != impl.fields.end() && fieldCheck != 0 && found->second.check != 0 && found->second.check != fieldCheck)
        return nullptr;
    // The tag id is adopted only after both checks have passed, so a refused write never changes
    // it.
    if (classCheck != 0)
        impl.tagId = classCheck;
    CNField& slot = impl.fields[tag];
    // The slot is reset to an empty field of the new kind, which drops any old value, but its
    // previous check is kept when the caller gives none.
    const uint32_t keptCheck = slot.check;
    slot = CNField();
    slot.kind = kind;
    slot.field = field;
    slot.tag = tag;
    slot.check = fieldCheck != 0 ? fieldCheck : keptCheck;
    return &slot;
}

}  // namespace

CNMessageBase::CNMessageBase(uint32_t messageClass, uint32_t messageNumber) : m_impl(new Impl)
{
    m_impl->messageClass = messageClass;
    m_impl->messageNumber = messageNumber;
}

CNMessageBase::CNMessageBase(const CNMessageBase& other) : m_impl(new Impl(*other.m_impl)) {}

// The moved-from message is left with a fresh empty Impl rather than a null one, so it can still
// be used.
CNMessageBase::CNMessageBase(CNMessageBase&& other) noexcept : m_impl(new Impl) { m_impl.swap(other.m_impl); }

CNMessageBase& CNMessageBase::operator=(const CNMessageBase& other)
{
    if (this != &other)
        m_impl.reset(new Impl(*other.m_impl));
    return *this;
}

CNMessageBase& CNMessageBase::operator=(CNMessageBase&& other) noexcept
{
    // This swaps rather than moves, so other ends up holding this message's old fields.
    if (this != &other)
        m_impl.swap(other.m_impl);
    return *this;
}

CNMessageBase::~CNMessageBase() = default;

uint32_t CNMessageBase::getMessageClass() const { return m_impl->messageClass; }
uint32_t CNMessageBase::getMessageNumber() const { return m_impl->messageNumber; }
uint32_t CNMessageBase::getTagID() const { return m_impl->tagId; }

bool CNMessageBase::isSet(uint32_t field, uint32_t classCheck, uint32_t fieldCheck) const
{
    if (!ClassCheckFits(*m_impl, classCheck))
        return false;
    // Matching is by field number, not tag, over every entry. A field of any kind counts, and a
    // zero check on either side matches.
    for (const auto& entry : m_impl->fields) {
        const CNField& f = entry.second;
        if (f.field == field && (fieldCheck == 0 || f.check == 0 || f.check == fieldCheck))
            return true;
    }
    return false;
}

namespace {

// Removes a field (any kind); 0 also when it was not set.
int Unset(CNMessageBase::Impl& impl, uint32_t tag, uint32_t classCheck, uint32_t fieldCheck)
{
    if (!ClassCheckFits(impl, classCheck))
        return -1;
    const auto found = impl.fields.find(tag);
    if (found == impl.fields.end())
        return 0;
    // A check mismatch refuses the removal with -1 and keeps the field.
    if (fieldCheck != 0 && found->second.check != 0 && found->second.check != fieldCheck)
        return -1;
    impl.fields.erase(found);
    return 0;
}

}  // namespace

int CNMessageBase::setint64(uint32_t field, uint32_t tag, int64_t value, uint32_t classCheck, uint32_t fieldCheck)
{
    CNField* slot = Slot(*m_impl, field, tag, classCheck, fieldCheck, CNField::eInt64);
    if (!slot)
        return -1;
    slot->number = value;
    return 0;
}

int64_t CNMessageBase::getint64(uint32_t tag, uint32_t classCheck, uint32_t fieldCheck) const
{
    const CNField* f = Find(*m_impl, tag, classCheck, fieldCheck, CNField::eInt64);
    // 0 is returned both for a stored zero and for a missing field; use getint64ByRef to tell the
    // two apart.
    return f ? f->number : 0;
}

int CNMessageBase::getint64ByRef(uint32_t field, uint32_t tag, int64_t& value, uint32_t classCheck,
                                 uint32_t fieldCheck) const
{
    const CNField* f = Find(*m_impl, tag, classCheck, fieldCheck, CNField::eInt64);
    if (!f)
        return -1;
    value = f->number;
    return 0;
}

int CNMessageBase::setstring(uint32_t field, uint32_t tag, const std::string& value, uint32_t classCheck,
                             uint32_t fieldCheck)
{
    CNField* slot = Slot(*m_impl, field, tag, classCheck, fieldCheck, CNField::eString);
    if (!slot)
        return -1;
    slot->text = value;
    return 0;
}

std::string CNMessageBase::getstring(uint32_t field, uint32_t tag, uint32_t classCheck, uint32_t fieldCheck) const
{
    const CNField* f = Find(*m_impl, tag, classCheck, fieldCheck, CNField::eString);
    // An empty string comes back both for a missing field and for a stored empty one.
    return f ? f->text : std::string();
}

int CNMessageBase::getstringByRef(uint32_t field, uint32_t tag, std::string& value, uint32_t classCheck,
                                  uint32_t fieldCheck) const
{
    const CNField* f = Find(*m_impl, tag, classCheck, fieldCheck, CNField::eString);
    if (!f)
        return -1;
    value = f->text;
    return 0;
}

int CNMessageBase::setObjectAccessor(const CNMessageBase* object, uint32_t field, uint32_t tag, uint32_t classCheck,
                                     uint32_t fieldCheck)
{
    // Passing a null object removes the field under tag; this is how a nested message is cleared.
    if (!object)
        return Unset(*m_impl, tag, classCheck, fieldCheck);
    if (object == this)
        return -1;  // a message cannot hold itself
    // The object is copied before Slot resets the field. This lets the caller pass the very
    // message already held under tag, which the reset would otherwise free before it was copied.
    CNMessageBase copy(*object);
    CNField* slot = Slot(*m_impl, field, tag, classCheck, fieldCheck, CNField::eObject);
    if (!slot)
        return -1;
    slot->object.reset(new CNMessageBase(std::move(copy)));
    return 0;
}

CNMessageBase* CNMessageBase::getObject(uint32_t field, uint32_t tag, uint32_t classCheck, uint32_t fieldCheck,
                                        bool create, uint32_t objectClass, uint32_t objectNumber)
{
    const CNField* f = Find(*m_impl, tag, classCheck, fieldCheck, CNField::eObject);
    if (f)
        return f->object.get();
    // With create set, a new empty message of objectClass and objectNumber is added only when the
    // tag is free. A check mismatch on an existing object also yields null.
    if (!create || m_impl->fields.count(tag))
        return nullptr;  // absent, or a field of another kind under this tag
    CNField* slot = Slot(*m_impl, field, tag, classCheck, fieldCheck, CNField::eObject);
    if (!slot)
        return nullptr;
    slot->object.reset(new CNMessageBase(objectClass, objectNumber));
    // The returned pointer is owned by the field and becomes invalid when the field is set again
    // or removed.
    return slot->object.get();
}

const CNMessageBase* CNMessageBase::getObject(uint32_t field, uint32_t tag, uint32_t classCheck,
                                              uint32_t fieldCheck) const
{
    const CNField* f = Find(*m_impl, tag, classCheck, fieldCheck, CNField::eObject);
    return f ? f->object.get() : nullptr;
}

int CNMessageBase::setlistobject(uint32_t field, uint32_t tag, const CNMessageList& list, uint32_t classCheck,
                                 uint32_t fieldCheck)
{
    // The list is copied before Slot resets the field, so passing this field's own list works.
    CNMessageList copy(list);
    CNField* slot = Slot(*m_impl, field, tag, classCheck, fieldCheck, CNField::eObjectList);
    if (!slot)
        return -1;
    slot->objects.swap(copy);
    return 0;
}

CNMessageList* CNMessageBase::getlistobject(uint32_t field, uint32_t tag, uint32_t classCheck, uint32_t fieldCheck,
                                            bool create)
{
    const CNField* f = Find(*m_impl, tag, classCheck, fieldCheck, CNField::eObjectList);
    // The const_cast only removes the const that Find adds; the field belongs to this non-const
    // message.
    if (f)
        return const_cast<CNMessageList*>(&f->objects);
    if (!create || m_impl->fields.count(tag))
        return nullptr;
    CNField* slot = Slot(*m_impl, field, tag, classCheck, fieldCheck, CNField::eObjectList);
    return slot ? &slot->objects : nullptr;
}

const CNMessageList* CNMessageBase::getlistobject(uint32_t field, uint32_t tag, uint32_t classCheck,
                                                  uint32_t fieldCheck) const
{
    const CNField* f = Find(*m_impl, tag, classCheck, fieldCheck, CNField::eObjectList);
    return f ? &f->objects : nullptr;
}

int CNMessageBase::setint64list(uint32_t field, uint32_t tag, const std::vector<int64_t>& values, uint32_t classCheck,
                                uint32_t fieldCheck)
{
    CNField* slot = Slot(*m_impl, field, tag, classCheck, fieldCheck, CNField::eInt64List);
    if (!slot)
        return -1;
    slot->numbers = values;
    return 0;
}

int CNMessageBase::getint64list(uint32_t field, uint32_t tag, std::vector<int64_t>& values, uint32_t classCheck,
                                uint32_t fieldCheck) const
{
    const CNField* f = Find(*m_impl, tag, classCheck, fieldCheck, CNField::eInt64List);
    if (!f)
        return -1;
    values = f->numbers;
    return 0;
}

int CNMessageBase::setstringlist(uint32_t field, uint32_t tag, const std::vector<std::string>& values,
                                 uint32_t classCheck, uint32_t fieldCheck)
{
    CNField* slot = Slot(*m_impl, field, tag, classCheck, fieldCheck, CNField::eStringList);
    if (!slot)
        return -1;
    slot->texts = values;
    return 0;
}

int CNMessageBase::serialize(std::string& xml, bool pretty) const { return cnmsg::ToXml(*m_impl, xml, pretty); }

int CNMessageBase::unserialize(const std::string& xml)
{
    // Parsing fills a separate Impl that starts with this message's class and number. It replaces
    // the current Impl only on success, so a failed parse leaves the message unchanged.
    Impl parsed;
    parsed.messageClass = m_impl->messageClass;
    parsed.messageNumber = m_impl->messageNumber;
    if (cnmsg::FromXml(xml, parsed) != 0)
        return -1;
    *m_impl = std::move(parsed);
    return 0;
}

int CNMessageBase::dumpXmlToFile(FILE* file) const
{
    if (!file)
        return -1;
    std::string xml;
    if (serialize(xml, true) != 0)
        return -1;
    // A short write and a failed flush both count as failure.
    if (std::fwrite(xml.data(), 1, xml.size(), file) != xml.size() || std::fflush(file) != 0)
        return -1;
    return 0;
}

int CNMessageBase::dumpXmlToFile(CXqFile& file) const { return dumpXmlToFile(file.GetHandle()); }

int CNMessageBase::readXmlFromFile(FILE* file)
{
    if (!file)
        return -1;
    std::string xml;
    // Input is read in 64 KiB chunks. The total is tested before each append, so input over
    // c_maxXmlBytes fails without the string ever growing past that limit.
    char chunk[65536];
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof(chunk), file);
        if (got == 0)
            break;
        if (xml.size() + got > c_maxXmlBytes)
            return -1;
        xml.append(chunk, got);
    }
    // A zero-byte read ends the loop both at end of file and on error; ferror tells the two apart.
    if (std::ferror(file))
        return -1;
    return unserialize(xml);
}

int CNMessageBase::readXmlFromFile(CXqFile& file) { return readXmlFromFile(file.GetHandle()); }

bool CNMessageBase::operator==(const CNMessageBase& other) const
{
    // Class, number and fields are compared, but the tag id is not.
    return m_impl->messageClass == other.m_impl->messageClass && m_impl->messageNumber == other.m_impl->messageNumber &&
           m_impl->fields == other.m_impl->fields;
}

#pragma once

// The one way the core writes a log line, a failure text, a first error or a
// screen line: the printf-style calls of the product's libraries and of the
// core are reached only through the macros below (an agent's first error
// through agentshared/ShownFirstError.h, built on them). Each value after the
// format is passed as it is when it is a number, as it is when it is already
// shown text (`Shown`), and in its shown form when it is any other text (a C
// text, a `std::string`, a char array). The format is the code's own literal,
// which the compiler still checks against the values as they are passed.
//
// A text shows as it is when nothing in it needs showing: a line costs a scan
// of its texts, not a copy. Where the caller can know the level, the macro
// asks it before any value is evaluated, so a line that is not written costs
// that question alone (ORA_LOG: the log writer's level). The event library
// keeps its level to itself, so an ORA_DEBUG_LVL line holds its texts before
// the library drops it. A value of a log line is thus evaluated or not by the
// level: one with a side effect has no place there, and review refuses it.

#include <cstdarg>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

#include "common/EvMessageContainer.h"
#include "common/LogWriter.h"
#include "common/RawEventArguments.h"
#include "common/ShownText.h"
#include "event/ArgumentInfo.h"
#include "event/EvEvent.h"

namespace shown {

// The shown form of one text, held until the call that prints it returns.
class Held {
public:
    Held(const char* text, size_t size) : m_text(text)
    {
        if (!ShownText::IsPlain(text, size))
            m_shown = ShownText::Of(std::string(text, size));
    }
    const char* c_str() const { return m_shown ? m_shown->c_str() : m_text; }

private:
    const char* m_text;
    // Made only for a text that needs showing: a plain one costs no string.
    std::optional<Shown> m_shown;
};

inline Held Hold(const char* text) { return text ? Held(text, std::strlen(text)) : Held("", 0); }
inline Held Hold(const std::string& text) { return Held(text.c_str(), text.size()); }
inline const Shown& Hold(const Shown& text) { return text; }
template <typename T, std::enable_if_t<std::is_arithmetic<T>::value || std::is_enum<T>::value, int> = 0>
inline T Hold(T value)
{
    return value;
}
inline const void* Hold(const void* pointer) { return pointer; }

inline const char* Pass(const Held& held) { return held.c_str(); }
inline const char* Pass(const Shown& text) { return text.c_str(); }
template <typename T, std::enable_if_t<std::is_arithmetic<T>::value || std::is_enum<T>::value, int> = 0>
inline T Pass(T value)
{
    return value;
}
inline const void* Pass(const void* pointer) { return pointer; }

// Event arguments. The server prints them into the job's messages and onto the
// console, so they take the same rule as a log line: a text in its shown form,
// shown text as it is, a number as a number. `To` is an event object (a job
// client is one too), an event message or an argument list.
inline void AddText(ArgumentInfo& to, const Shown& text) { to.AddArgument(text.c_str(), EV_ARG_STRING); }
inline void AddText(EvMessageContainer& to, const Shown& text) { AddText(*to.GetArguments(), text); }
inline void AddText(EvEvent& to, const Shown& text) { to.addArgument(text.c_str(), EV_ARG_STRING); }
inline void AddNumber(ArgumentInfo& to, int32_t number) { to.AddArgument(&number, EV_ARG_INT32); }
inline void AddNumber(EvMessageContainer& to, int32_t number) { AddNumber(*to.GetArguments(), number); }
inline void AddNumber(EvEvent& to, int32_t number)
{
    ArgumentInfo one;
    AddNumber(one, number);
    to.AppendArguments(&one);
}

template <typename To>
void AddArgument(To& to, const Shown& text)
{
    AddText(to, text);
}
template <typename To>
void AddArgument(To& to, const char* text)
{
    AddText(to, ShownText::Of(text));
}
template <typename To>
void AddArgument(To& to, const std::string& text)
{
    AddText(to, ShownText::Of(text));
}
template <typename To, typename Number, std::enable_if_t<std::is_integral<Number>::value, int> = 0>
void AddArgument(To& to, Number number)
{
    static_assert(!std::is_same<Number, bool>::value && sizeof(Number) <= sizeof(int32_t) &&
                      (std::is_signed<Number>::value || sizeof(Number) < sizeof(int32_t)),
                  "an event's number argument is a signed 32-bit value");
    AddNumber(to, static_cast<int32_t>(number));
}
template <typename To, typename... Values>
void AddArguments(To& to, const Values&... values)
{
    (AddArgument(to, values), ...);
}

}  // namespace shown

#define ORA_SHOWN_ARG(value) ::shown::Pass(::shown::Hold(value))
#define ORA_SHOWN_CAT_(a, b) a##b
#define ORA_SHOWN_CAT(a, b) ORA_SHOWN_CAT_(a, b)
#define ORA_SHOWN_COUNT_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, _20, \
                         _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, _33, _34, _35, _36, _37, _38,  \
                         _39, _40, n, ...)                                                                          \
    n
#define ORA_SHOWN_COUNT(...)                                                                                          \
    ORA_SHOWN_COUNT_(__VA_ARGS__, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, \
                     19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define ORA_SHOWN_VALUES_1(value) ORA_SHOWN_ARG(value)
#define ORA_SHOWN_VALUES_2(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_1(__VA_ARGS__)
#define ORA_SHOWN_VALUES_3(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_2(__VA_ARGS__)
#define ORA_SHOWN_VALUES_4(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_3(__VA_ARGS__)
#define ORA_SHOWN_VALUES_5(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_4(__VA_ARGS__)
#define ORA_SHOWN_VALUES_6(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_5(__VA_ARGS__)
#define ORA_SHOWN_VALUES_7(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_6(__VA_ARGS__)
#define ORA_SHOWN_VALUES_8(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_7(__VA_ARGS__)
#define ORA_SHOWN_VALUES_9(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_8(__VA_ARGS__)
#define ORA_SHOWN_VALUES_10(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_9(__VA_ARGS__)
#define ORA_SHOWN_VALUES_11(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_10(__VA_ARGS__)
#define ORA_SHOWN_VALUES_12(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_11(__VA_ARGS__)
#define ORA_SHOWN_VALUES_13(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_12(__VA_ARGS__)
#define ORA_SHOWN_VALUES_14(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_13(__VA_ARGS__)
#define ORA_SHOWN_VALUES_15(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_14(__VA_ARGS__)
#define ORA_SHOWN_VALUES_16(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_15(__VA_ARGS__)
#define ORA_SHOWN_VALUES_17(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_16(__VA_ARGS__)
#define ORA_SHOWN_VALUES_18(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_17(__VA_ARGS__)
#define ORA_SHOWN_VALUES_19(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_18(__VA_ARGS__)
#define ORA_SHOWN_VALUES_20(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_19(__VA_ARGS__)
#define ORA_SHOWN_VALUES_21(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_20(__VA_ARGS__)
#define ORA_SHOWN_VALUES_22(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_21(__VA_ARGS__)
#define ORA_SHOWN_VALUES_23(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_22(__VA_ARGS__)
#define ORA_SHOWN_VALUES_24(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_23(__VA_ARGS__)
#define ORA_SHOWN_VALUES_25(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_24(__VA_ARGS__)
#define ORA_SHOWN_VALUES_26(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_25(__VA_ARGS__)
#define ORA_SHOWN_VALUES_27(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_26(__VA_ARGS__)
#define ORA_SHOWN_VALUES_28(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_27(__VA_ARGS__)
#define ORA_SHOWN_VALUES_29(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_28(__VA_ARGS__)
#define ORA_SHOWN_VALUES_30(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_29(__VA_ARGS__)
#define ORA_SHOWN_VALUES_31(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_30(__VA_ARGS__)
#define ORA_SHOWN_VALUES_32(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_31(__VA_ARGS__)
#define ORA_SHOWN_VALUES_33(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_32(__VA_ARGS__)
#define ORA_SHOWN_VALUES_34(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_33(__VA_ARGS__)
#define ORA_SHOWN_VALUES_35(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_34(__VA_ARGS__)
#define ORA_SHOWN_VALUES_36(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_35(__VA_ARGS__)
#define ORA_SHOWN_VALUES_37(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_36(__VA_ARGS__)
#define ORA_SHOWN_VALUES_38(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_37(__VA_ARGS__)
#define ORA_SHOWN_VALUES_39(value, ...) ORA_SHOWN_ARG(value), ORA_SHOWN_VALUES_38(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_1(format) format
#define ORA_SHOWN_FORMAT_2(format, ...) format, ORA_SHOWN_VALUES_1(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_3(format, ...) format, ORA_SHOWN_VALUES_2(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_4(format, ...) format, ORA_SHOWN_VALUES_3(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_5(format, ...) format, ORA_SHOWN_VALUES_4(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_6(format, ...) format, ORA_SHOWN_VALUES_5(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_7(format, ...) format, ORA_SHOWN_VALUES_6(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_8(format, ...) format, ORA_SHOWN_VALUES_7(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_9(format, ...) format, ORA_SHOWN_VALUES_8(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_10(format, ...) format, ORA_SHOWN_VALUES_9(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_11(format, ...) format, ORA_SHOWN_VALUES_10(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_12(format, ...) format, ORA_SHOWN_VALUES_11(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_13(format, ...) format, ORA_SHOWN_VALUES_12(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_14(format, ...) format, ORA_SHOWN_VALUES_13(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_15(format, ...) format, ORA_SHOWN_VALUES_14(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_16(format, ...) format, ORA_SHOWN_VALUES_15(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_17(format, ...) format, ORA_SHOWN_VALUES_16(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_18(format, ...) format, ORA_SHOWN_VALUES_17(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_19(format, ...) format, ORA_SHOWN_VALUES_18(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_20(format, ...) format, ORA_SHOWN_VALUES_19(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_21(format, ...) format, ORA_SHOWN_VALUES_20(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_22(format, ...) format, ORA_SHOWN_VALUES_21(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_23(format, ...) format, ORA_SHOWN_VALUES_22(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_24(format, ...) format, ORA_SHOWN_VALUES_23(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_25(format, ...) format, ORA_SHOWN_VALUES_24(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_26(format, ...) format, ORA_SHOWN_VALUES_25(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_27(format, ...) format, ORA_SHOWN_VALUES_26(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_28(format, ...) format, ORA_SHOWN_VALUES_27(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_29(format, ...) format, ORA_SHOWN_VALUES_28(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_30(format, ...) format, ORA_SHOWN_VALUES_29(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_31(format, ...) format, ORA_SHOWN_VALUES_30(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_32(format, ...) format, ORA_SHOWN_VALUES_31(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_33(format, ...) format, ORA_SHOWN_VALUES_32(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_34(format, ...) format, ORA_SHOWN_VALUES_33(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_35(format, ...) format, ORA_SHOWN_VALUES_34(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_36(format, ...) format, ORA_SHOWN_VALUES_35(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_37(format, ...) format, ORA_SHOWN_VALUES_36(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_38(format, ...) format, ORA_SHOWN_VALUES_37(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_39(format, ...) format, ORA_SHOWN_VALUES_38(__VA_ARGS__)
#define ORA_SHOWN_FORMAT_40(format, ...) format, ORA_SHOWN_VALUES_39(__VA_ARGS__)
// A format followed by its values, each passed as described above.
#define ORA_SHOWN_FORMAT(...) ORA_SHOWN_CAT(ORA_SHOWN_FORMAT_, ORA_SHOWN_COUNT(__VA_ARGS__))(__VA_ARGS__)

// Shown text composed from a format and its values.
#define ORA_SHOWN(...) ::shown::Format(ORA_SHOWN_FORMAT(__VA_ARGS__))
// A failure text: MakeString's rules (cut to fit its buffer, a full stop
// behind), as shown text.
#define ORA_MAKE_STRING(...) ::shown::MadeString(ORA_SHOWN_FORMAT(__VA_ARGS__))

// The event library's debug log (`event` is an EvDebug or an object of a class
// derived from it).
#define ORA_DEBUG(event, tag, ...) (event).Debug(tag, ORA_SHOWN_FORMAT(__VA_ARGS__))
#define ORA_DEBUG_LVL(event, tag, level, ...) (event).DebugLvl(tag, level, ORA_SHOWN_FORMAT(__VA_ARGS__))
#define ORA_ERROR(event, tag, ...) (event).Error(tag, ORA_SHOWN_FORMAT(__VA_ARGS__))
// A line through the process-wide log writer (common/LogWriter.h), located at
// the caller's source line.
#define ORA_LOG(level, signature, ...)                                                                           \
    (::logwriter::Writes(level) ? ::logwriter::Writer(level, signature, __LINE__, ORA_SHOWN_FORMAT(__VA_ARGS__)) \
                                : void())
// The utility library's error for an error number at a location (util/FXErrorUtil.h).
#define ORA_ERRNO(location, errNo, ...) ::FXErrorUtil::ErrorErrNo(location, errNo, ORA_SHOWN_FORMAT(__VA_ARGS__))
// Arguments for the next event of an event object or job client, or for an
// event message (see shown::AddArguments). A raw text given to one with `<<`
// does not compile in the core (common/RawEventArguments.h).
#define ORA_EVENT_ARGS(to, ...) ::shown::AddArguments(to, __VA_ARGS__)

/*
 * Renders an error's detail as one text and builds errors from an errno and a printf-style
 * message. ErrorErrNo fills a shared detail record and maps the number to a negative code;
 * AsString formats that record into a string sized exactly once.
 */
#include "util/CXqError.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "util/FXErrorUtil.h"

namespace {

void Put(char*& out, std::string_view part)
{
    // An empty part may have a null data(), which memcpy must not receive.
    if (!part.empty())
        std::memcpy(out, part.data(), part.size());
    out += part.size();
}

// A literal part: its size is known here, so the copy needs no call.
template <size_t N>
void Put(char*& out, const char (&part)[N])
{
    // N - 1 leaves out the literal's terminating NUL.
    std::memcpy(out, part, N - 1);
    out += N - 1;
}

}  // namespace

std::string CXqError::AsString() const
{
    // Without a detail, code 0 gives an empty text and any other code gives, say, "error -5".
    if (!m_detail)
        return m_code == 0 ? std::string() : "error " + std::to_string(m_code);
    const FXErrorPrivate& d = *m_detail;
    // Sized once and copied into in place: a failure's cause is put together
    // on every report.
    char errNo[16];
    // Sixteen characters hold any int in decimal, sign included. The errNo printed is the detail's
    // own number, not m_code.
    char line[16];
    const std::string_view errNoText(
        errNo, static_cast<size_t>(std::to_chars(errNo, errNo + sizeof errNo, d.errNo).ptr - errNo));
    const std::string_view lineText(line,
                                    static_cast<size_t>(std::to_chars(line, line + sizeof line, d.line).ptr - line));
    std::string text(std::strlen("error  at  (:): ") + errNoText.size() + d.signature.size() + d.file.size() +
                         lineText.size() + d.message.size(),
                     '\0');
    char* out = &text[0];
    Put(out, "error ");
    Put(out, errNoText);
    Put(out, " at ");
    Put(out, d.signature);
    Put(out, " (");
    Put(out, d.file);
    Put(out, ":");
    Put(out, lineText);
    Put(out, "): ");
    Put(out, d.message);
    return text;
}

CXqError FXErrorUtil::ErrorErrNo(const FXCodeLocation& location, int errNo, const char* format, ...)
{
    boost::shared_ptr<FXErrorPrivate> detail(new FXErrorPrivate);
    // A null file or signature is stored as empty text.
    detail->file = location.File() ? location.File() : "";
    detail->signature = location.Signature() ? location.Signature() : "";
    detail->line = location.Line();
    detail->errNo = errNo;
    if (format) {
        va_list args;
        va_start(args, format);
        va_list copy;
        // The measuring call consumes its va_list, so it gets a copy and args stays fresh for the
        // real write.
        va_copy(copy, args);
        const int needed = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        if (needed > 0) {
            // One extra byte is needed for the NUL that vsnprintf writes, and the resize drops it.
            // A result of zero or less leaves the message empty.
            detail->message.assign(static_cast<size_t>(needed) + 1, '\0');
            std::vsnprintf(&detail->message[0], detail->message.size(), format, args);
            detail->message.resize(static_cast<size_t>(needed));
        }
        va_end(args);
    }
    // Code mapping: errno 2 gives -2, 0 gives -1 so the result is never success, and a negative
    // number is kept as it is.
    return CXqError(errNo > 0 ? -errNo : (errNo == 0 ? -1 : errNo), detail);
}

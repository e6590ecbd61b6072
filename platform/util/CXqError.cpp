#include "util/CXqError.h"

#include <cstdarg>
#include <cstdio>

#include "util/FXErrorUtil.h"

std::string CXqError::AsString() const
{
    if (!m_detail)
        return m_code == 0 ? std::string() : "error " + std::to_string(m_code);
    const FXErrorPrivate& d = *m_detail;
    // Built in one piece: a failure's cause is put together on every report.
    const std::string errNo = std::to_string(d.errNo);
    const std::string line = std::to_string(d.line);
    std::string text;
    text.reserve(32 + errNo.size() + d.signature.size() + d.file.size() + line.size() + d.message.size());
    text.append("error ").append(errNo).append(" at ").append(d.signature).append(" (").append(d.file);
    text.append(":").append(line).append("): ").append(d.message);
    return text;
}

CXqError FXErrorUtil::ErrorErrNo(const FXCodeLocation& location, int errNo, const char* format, ...)
{
    boost::shared_ptr<FXErrorPrivate> detail(new FXErrorPrivate);
    detail->file = location.File() ? location.File() : "";
    detail->signature = location.Signature() ? location.Signature() : "";
    detail->line = location.Line();
    detail->errNo = errNo;
    if (format) {
        va_list args;
        va_start(args, format);
        va_list copy;
        va_copy(copy, args);
        const int needed = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        if (needed > 0) {
            detail->message.assign(static_cast<size_t>(needed) + 1, '\0');
            std::vsnprintf(&detail->message[0], detail->message.size(), format, args);
            detail->message.resize(static_cast<size_t>(needed));
        }
        va_end(args);
    }
    return CXqError(errNo > 0 ? -errNo : (errNo == 0 ? -1 : errNo), detail);
}

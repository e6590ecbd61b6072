#pragma once

// Casts for printf-style arguments, so that a value of the platform's integer
// types meets its format exactly.
namespace kycast {

// The argument of a "%lld" format. Only the types named below pass: any other
// would change size or sign unseen.
template <typename T>
long long lld(T value) = delete;

template <>
inline long long lld<long>(long value)
{
    return value;
}

}  // namespace kycast

#pragma once
// Beast of this Boost speaks boost::string_view; these cross over to the
// standard one and back, without copying.

#include <boost/beast/core/string.hpp>

#include <string_view>

namespace base {

inline boost::beast::string_view bsv(std::string_view text) { return {text.data(), text.size()}; }
inline std::string_view ssv(boost::beast::string_view text) { return {text.data(), text.size()}; }

}  // namespace base

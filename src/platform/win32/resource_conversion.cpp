/*
 * Joins response headers into one string, so a header Content-Type with the value text/html
 * becomes the line "content-type: text/html"; no headers give an empty string.
 */
#include "platform/win32/resource_conversion.h"

#include <algorithm>

#include "text/ascii.h"

namespace vexa::win32 {

std::string header_block(std::span<const HeaderView> headers) {
  std::string block;
  for (const auto& header : headers) {
    std::string name(header.name);
    std::transform(name.begin(), name.end(), name.begin(), ascii_lower);
    block += name;
    block += ": ";
    block += header.value;
    block += '\n';
  }
  return block;
}

}  // namespace vexa::win32

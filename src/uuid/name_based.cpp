#include "uuid/name_based.h"

#include <algorithm>

#include "uuid/sha1.h"

namespace morvi {

UuidBytes derive_v5(const UuidBytes& namespace_value, const char* name,
                    std::size_t name_length) noexcept {
  Sha1 digest;
  digest.update(namespace_value.data(), namespace_value.size());
  digest.update(name, name_length);
  const Sha1Digest hash = digest.finish();

  UuidBytes out;
  std::copy_n(hash.begin(), out.size(), out.begin());
  out[6] = static_cast<std::uint8_t>((out[6] & 0x0f) | 0x50);
  out[8] = static_cast<std::uint8_t>((out[8] & 0x3f) | 0x80);
  return out;
}

}  // namespace morvi

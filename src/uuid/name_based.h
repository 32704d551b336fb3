// Name-based UUIDs: version 3 (MD5) and version 5 (SHA-1), RFC 9562
// sections 5.3 and 5.5. Both are one derivation over a different hash.
#pragma once

#include <algorithm>
#include <cstddef>

#include "uuid/uuid.h"

namespace morvi {

// The hash of the 16 namespace bytes followed directly by the `name_length`
// name bytes, exactly as given (no terminator, no re-encoding); its first 16
// bytes with `version` and the RFC 9562 variant set. The name is hashed in
// place, never copied into a joined buffer. `name` may be null when
// `name_length` is 0. `Hash` is a streaming hash of at least 16 bytes with
// update(data, length) and finish(), such as Md5 or Sha1.
template <class Hash>
UuidBytes derive_name_based(const UuidBytes& namespace_value, const char* name,
                            std::size_t name_length, int version) noexcept {
  Hash hash;
  hash.update(namespace_value.data(), namespace_value.size());
  hash.update(name, name_length);
  const auto digest = hash.finish();
  static_assert(sizeof digest >= sizeof(UuidBytes), "the digest must fill a UUID");
  UuidBytes out;
  std::copy_n(digest.begin(), out.size(), out.begin());
  return with_version(out, version);
}

// Version 3: MD5.
UuidBytes derive_v3(const UuidBytes& namespace_value, const char* name,
                    std::size_t name_length) noexcept;

// Version 5: SHA-1.
UuidBytes derive_v5(const UuidBytes& namespace_value, const char* name,
                    std::size_t name_length) noexcept;

}  // namespace morvi

/*
 * Fixes which hash goes with which version number by instantiating the one derivation template
 * twice.
 */
#include "uuid/name_based.h"

#include "uuid/md5.h"
#include "uuid/sha1.h"

namespace morvi {

UuidBytes derive_v3(const UuidBytes& namespace_value, const char* name,
                    std::size_t name_length) noexcept {
  return derive_name_based<Md5>(namespace_value, name, name_length, 3);
}

UuidBytes derive_v5(const UuidBytes& namespace_value, const char* name,
                    std::size_t name_length) noexcept {
  // SHA-1 gives 20 bytes, of which the derivation keeps the first 16.
  return derive_name_based<Sha1>(namespace_value, name, name_length, 5);
}

}  // namespace morvi

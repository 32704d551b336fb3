// Name-based UUIDs, version 5 (RFC 9562 section 5.5).
#pragma once

#include <cstddef>

#include "uuid/uuid.h"

namespace morvi {

// SHA-1 of the 16 namespace bytes followed directly by the `name_length`
// name bytes, exactly as given (no terminator, no re-encoding); the first 16
// digest bytes with version 5 in byte 6 and variant 10 in byte 8. The name is
// hashed in place, never copied into a joined buffer. `name` may be null when
// `name_length` is 0.
UuidBytes derive_v5(const UuidBytes& namespace_value, const char* name,
                    std::size_t name_length) noexcept;

}  // namespace morvi

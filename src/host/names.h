// The names of versions 3 and 5 and the name-based UUIDs made of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/arguments.h"
#include "host/r_api.h"
#include "host/result.h"
#include "host/uuid_input.h"

namespace morvi::host {

// Name-based UUIDs of the pairs of `namespaces` and `names`, a length-1
// argument recycled to the other's length, with `derive` (derive_v3 or
// derive_v5), written into the result a chunk at a time. A pair with a
// missing namespace or name gives a missing UUID; a namespace that is no
// UUID is refused, and so is a text name that is not valid UTF-8 (names
// marked latin1, or native in a locale that is not UTF-8, are translated;
// "bytes" are hashed as stored).
using NameDerivation = UuidBytes (*)(const UuidBytes&, const char*, std::size_t) noexcept;
SEXP name_based(const UuidInput& namespaces, const Names& names, OutForm form,
                NameDerivation derive);

}  // namespace morvi::host

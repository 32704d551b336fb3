// The names of versions 3 and 5 and the name-based UUIDs made of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/character_input.h"
#include "host/conversion.h"
#include "host/r_api.h"
#include "host/result.h"
#include "host/uuid_input.h"

namespace morvi::host {

// The names of a name-based routine, read a chunk at a time where R keeps
// them: a character vector (NA is missing), a factor (its labels), a logical
// vector of NAs only, a list of raw vectors and NULLs (a blob too: each raw
// vector is a name's bytes, NULL is missing) or one raw vector (one name).
// Anything else is the failure not_names.
struct Names {
  enum class Source : std::uint8_t { kText, kList, kRaw };
  SEXP object = nullptr;
  CharacterInput text;  // kText: character, factor or NAs (host/character_input.h)
  Source source = Source::kText;
  std::size_t count = 0;
  int arg = 1;  // the index of the routine's name argument
};
Conversion<Names> convert_names(SEXP object, int arg);
inline Conversion<Names> convert(SEXP object, Names*, ArgIndex index) {
  return convert_names(object, index.value);
}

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

#include "host/layouts.h"

#include <string>

#include "host/failures.h"
#include "uuid/spellings.h"
#include "uuid/time_based.h"
#include "uuid/text.h"

namespace morvi::host {

namespace {

std::string canonical_text(const UuidBytes& value) {
  std::string text(kCanonicalLength, '0');
  format_canonical(value, &text[0]);
  return text;
}

// Converts every element of version `from`, of the RFC 9562 variant (whose
// layout the conversion knows), with `convert`; any other is the failure
// that `refuse` raises, with its canonical text.
// With `guid`, raw results go in the GUID order; `reading` follows the
// canonical text in the refusal's detail, after a newline, when not empty.
SEXP convert_gregorian(const UuidInput& x, OutForm form, int from,
                       void (*refuse)(int arg, std::int64_t element, std::string text),
                       UuidBytes (*convert)(const UuidBytes&) noexcept, bool guid,
                       const std::string& reading) {
  const bool swap = guid && form == OutForm::kRaw;
  return write_uuids(x, UuidWriter(form, x.size()), [&](std::size_t i, const UuidBytes& v) {
    if ((v[6] >> 4) != from || (v[8] & 0xc0) != 0x80) {
      refuse(x.arg(), static_cast<std::int64_t>(i + 1),
             reading.empty() ? canonical_text(v) : canonical_text(v) + "\n" + reading);
    }
    return swap ? guid_swapped(convert(v)) : convert(v);
  });
}

}  // namespace

SEXP convert_v1_to_v6(const UuidInput& x, OutForm form, bool guid, const std::string& reading) {
  return convert_gregorian(x, form, 1, fail_not_v1_uuid, v1_to_v6, guid, reading);
}
SEXP convert_v6_to_v1(const UuidInput& x, OutForm form, bool guid, const std::string& reading) {
  return convert_gregorian(x, form, 6, fail_not_v6_uuid, v6_to_v1, guid, reading);
}


}  // namespace morvi::host

/*
 * Builds the R results of the UUID inspectors along two paths. The validity and version checks
 * fill a HeldVector by index from each element's brief, through a data pointer fetched once inside
 * call_protected, then close it with finish(). The text, raw and field views leave the walk to
 * shared writers.
 */
#include "host/uuid_views.h"

#include <cstring>
#include <string>

#include "host/arguments.h"
#include "host/failures.h"
#include "host/held_vector.h"
#include "host/protect.h"
#include "host/result.h"
#include "uuid/spellings.h"

namespace morvi::host {

SEXP validate_uuids(const UuidInput& x) {
  HeldVector result(LGLSXP, x.size());
  int* out = nullptr;
  call_protected([&] { out = LOGICAL(result.get()); });
  x.for_each_brief_chunk([&](std::size_t first, const UuidBrief* briefs, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      const UuidState state = briefs[k].state;
      // Missing is tested first, since comparing it with kValue would give 0 and report FALSE
      // instead of NA.
      out[first + k] = state == UuidState::kMissing ? NA_LOGICAL : state == UuidState::kValue;
    }
  });
  return result.finish(x);
}

SEXP uuid_versions(const UuidInput& x) {
  HeldVector result(INTSXP, x.size());
  int* out = nullptr;
  call_protected([&] { out = INTEGER(result.get()); });
  const bool bytes = x.is_bytes();
  x.for_each_brief_chunk([&](std::size_t first, const UuidBrief* briefs, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      if (briefs[k].state == UuidState::kValue) {
        out[first + k] = briefs[k].version;
      } else if (briefs[k].state == UuidState::kInvalid && bytes) {
        // Indexes count from 0 over the whole input: with first = 100 and k = 3, element 103 is
        // refused. Invalid text takes the NA branch instead.
        x.refuse_at(first + k);
      } else {
        out[first + k] = NA_INTEGER;
      }
    }
  });
  return result.finish(x);
}

namespace {

struct HexText {
  TextStyle style;
  bool upper;
};

void write_hex_text(const void* context, const UuidBytes& value, char* out) {
  // The context arrives untyped, so it must point to a HexText.
  const auto* text = static_cast<const HexText*>(context);
  format_uuid(value, text->style, text->upper, out);
}

}  // namespace

SEXP format_uuids(const UuidInput& x, TextStyle style, bool upper) {
  const HexText text{style, upper};
  // `text` is a local, so its pointer is valid only until this call returns.
  return write_texts(x, text_length(style), write_hex_text, &text);
}

SEXP uuid_raw_list(const UuidInput& x, bool guid) { return write_raw_list(x, guid); }

// The rows of the field view are numbered; they carry no names of the input.
SEXP uuid_field_columns(const UuidInput& x) {
  return write_uuids(x, UuidWriter::field_columns(x.size()));
}

}  // namespace morvi::host

#include "host/uuid_views.h"

#include <cstring>
#include <string>

#include "host/failures.h"
#include "host/held_vector.h"
#include "host/protect.h"
#include "host/text_writer.h"
#include "inspect/fields.h"
#include "uuid/spellings.h"

namespace morvi::host {

namespace {

SEXP ascii_string(const char* text, std::size_t length) {
  return Rf_mkCharLenCE(text, static_cast<int>(length), CE_UTF8);
}

}  // namespace

Conversion<StyleArg> convert_style(SEXP object) {
  const char* name = nullptr;
  call_protected([&] {
    if (TYPEOF(object) == STRSXP && Rf_xlength(object) == 1 && STRING_ELT(object, 0) != NA_STRING) {
      name = R_CHAR(STRING_ELT(object, 0));
    }
  });
  std::string choices;
  for (const TextForm& form : kTextForms) {
    if (name != nullptr && std::strcmp(name, form.name) == 0) return StyleArg{form.style};
    choices.append(choices.empty() ? "\"" : ", \"").append(form.name).append("\"");
  }
  fail_not_a_choice(std::move(choices));
}

SEXP validate_uuids(const UuidInput& x) {
  HeldVector result(LGLSXP, x.size());
  int* out = nullptr;
  call_protected([&] { out = LOGICAL(result.get()); });
  x.for_each_brief_chunk([&](std::size_t first, const UuidBrief* briefs, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      const UuidState state = briefs[k].state;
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
  const auto* text = static_cast<const HexText*>(context);
  format_uuid(value, text->style, text->upper, out);
}

}  // namespace

SEXP format_uuids(const UuidInput& x, TextStyle style, bool upper) {
  const HexText text{style, upper};
  return write_texts(x, text_length(style), write_hex_text, &text);
}

SEXP uuid_raw_list(const UuidInput& x, bool guid) {
  HeldVector result(VECSXP, x.size());
  x.for_each_chunk([&](std::size_t first, const UuidItem* items, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      if (items[k].state == UuidState::kInvalid) x.refuse(first + k, items[k]);
    }
    call_protected([&] {
      SEXP out = result.get();
      for (std::size_t k = 0; k < count; ++k) {
        if (items[k].state != UuidState::kValue) continue;  // missing: the list's NULL
        // Stored in the held list as soon as it is made.
        SEXP raw = Rf_allocVector(RAWSXP, 16);
        SET_VECTOR_ELT(out, static_cast<R_xlen_t>(first + k), raw);
        const UuidBytes value = guid ? guid_swapped(items[k].value) : items[k].value;
        std::memcpy(RAW(raw), value.data(), 16);
      }
    });
  });
  return result.finish(x);
}

SEXP uuid_field_columns(const UuidInput& x) {
  constexpr int kCanonicalColumn = 0;
  constexpr int kVersionColumn = 1;
  constexpr int kVariantColumn = 2;
  constexpr int kColumns = static_cast<int>(kFieldColumnCount);
  const std::size_t n = x.size();

  HeldVector result(VECSXP, kColumns);
  SEXP columns[kColumns];
  int* versions = nullptr;
  call_protected([&] {
    for (int c = 0; c < kColumns; ++c) {
      columns[c] = Rf_allocVector(c == kVersionColumn ? INTSXP : STRSXP, static_cast<R_xlen_t>(n));
      SET_VECTOR_ELT(result.get(), c, columns[c]);
    }
    versions = INTEGER(columns[kVersionColumn]);
    SEXP names = Rf_protect(Rf_allocVector(STRSXP, kColumns));
    for (int c = 0; c < kColumns; ++c) {
      const char* name = kFieldColumnNames[static_cast<std::size_t>(c)];
      SET_STRING_ELT(names, c, ascii_string(name, std::strlen(name)));
    }
    Rf_setAttrib(result.get(), R_NamesSymbol, names);
    Rf_unprotect(1);
  });

  x.for_each_chunk([&](std::size_t first, const UuidItem* items, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      if (items[k].state != UuidState::kValue) x.refuse(first + k, items[k]);
    }
    call_protected([&] {
      char text[kCanonicalLength];
      for (std::size_t k = 0; k < count; ++k) {
        const auto at = static_cast<R_xlen_t>(first + k);
        const UuidBytes& value = items[k].value;
        format_canonical(value, text);
        SET_STRING_ELT(columns[kCanonicalColumn], at, ascii_string(text, kCanonicalLength));
        versions[at] = version_of(value);
        const char* label = variant_label(value[8]);
        SET_STRING_ELT(columns[kVariantColumn], at, ascii_string(label, std::strlen(label)));
        for (const HexColumn& hex : kHexColumns) {
          SET_STRING_ELT(columns[hex.column], at, ascii_string(text + hex.offset, hex.length));
        }
      }
    });
  });
  // The rows of the field view are numbered; they carry no names of the input.
  return result.hand_over();
}

}  // namespace morvi::host

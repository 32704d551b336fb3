/*
 * Builds the R vectors that carry UUIDs, texts, field columns and plain values back to R. The
 * chunked writer queues values, encodes their texts in ordinary memory, stores the whole chunk
 * inside one protected region and then tells its poll how many were done. Completing it flushes
 * what is still queued before the class or the names are added. Two raw-list builders skip the
 * queue and store straight into a held list.
 */
#include "host/result.h"

#include <cstring>
#include <type_traits>

#include "host/protect.h"
#include "inspect/fields.h"
#include "uuid/spellings.h"

namespace morvi::host {

namespace {

// These positions index both the writer's columns and kFieldColumnNames, so the order must stay
// the same in both.
constexpr int kCanonicalColumn = 0;
constexpr int kVersionColumn = 1;
constexpr int kVariantColumn = 2;
constexpr int kColumns = static_cast<int>(kFieldColumnCount);
static_assert(kColumns == 9, "UuidWriter keeps nine columns");

// The length is passed on, so the bytes need no terminator. A NUL among them is an R error, which
// makes this a call for inside a region.
SEXP utf8_string(const char* bytes, std::size_t length) {
  return Rf_mkCharLenCE(bytes, static_cast<int>(length), CE_UTF8);
}

// Sets the names of a list from `names`, inside a region.
void set_names(SEXP list, const char* const* names, R_xlen_t count) {
  SEXP strings = Rf_protect(Rf_allocVector(STRSXP, count));
  for (R_xlen_t i = 0; i < count; ++i) {
    const char* name = names[i];
    SET_STRING_ELT(strings, i, utf8_string(name, std::strlen(name)));
  }
  Rf_setAttrib(list, R_NamesSymbol, strings);
  Rf_unprotect(1);
}

void write_canonical(const void*, const UuidBytes& value, char* out) { format_canonical(value, out); }

SEXPTYPE vector_type(bool text) { return text ? STRSXP : VECSXP; }

}  // namespace

UuidWriter::UuidWriter(OutForm form, std::size_t count)
    : UuidWriter(form == OutForm::kRaw ? Kind::kRaw : Kind::kText, count) {
  classed_ = form == OutForm::kUuid;
}

// The delegated constructor has already made a buffer for the default text; it is replaced here by
// one with `length` bytes for each entry of a chunk. `encode` must fill exactly that many bytes,
// since all of them are stored.
UuidWriter::UuidWriter(std::size_t count, std::size_t length, TextEncoder encode, const void* context)
    : UuidWriter(Kind::kText, count) {
  length_ = length;
  encode_ = encode;
  context_ = context;
  texts_.reset(new char[kChunk * length]);
}

UuidWriter UuidWriter::field_columns(std::size_t count) { return UuidWriter(Kind::kFields, count); }

UuidWriter::UuidWriter(Kind kind, std::size_t count)
    : kind_(kind),
      result_(vector_type(kind == Kind::kText),
              kind == Kind::kFields ? static_cast<std::size_t>(kColumns) : count) {
  const auto length = static_cast<R_xlen_t>(count);
  if (kind_ == Kind::kFields) {
    call_protected([&] {
      for (int c = 0; c < kColumns; ++c) {
        columns_[c] = Rf_allocVector(c == kVersionColumn ? INTSXP : STRSXP, length);
        // Stored before the next allocation: the held list is what keeps the column alive, and
        // with it the pointers in columns_ and versions_.
        SET_VECTOR_ELT(result_.get(), c, columns_[c]);
      }
      versions_ = INTEGER(columns_[kVersionColumn]);
      set_names(result_.get(), kFieldColumnNames.data(), kColumns);
    });
  }
  if (kind_ == Kind::kText) {
    encode_ = write_canonical;
    texts_.reset(new char[kChunk * length_]);
  }
  pending_.reset(new Pending[kChunk]);
}

void UuidWriter::flush() {
  const std::size_t count = pending_count_;
  if (count == 0) return;
  // Reset before the work, so that an exception from the region leaves no entry queued to be
  // written twice.
  pending_count_ = 0;
  if (kind_ == Kind::kText) {
    // Every text of the chunk is written before R is entered to store them.
    for (std::size_t k = 0; k < count; ++k) {
      // Entry k owns the bytes from k * length_ on: with texts of 36 characters, entry 2 starts at
      // byte 72. The slot of a missing entry is left unwritten, and the region below tests
      // `missing` before it reads a slot.
      if (!pending_[k].missing) encode_(context_, pending_[k].value, texts_.get() + k * length_);
    }
  }
  call_protected([&] {
    SEXP out = result_.get();
    // A plain array, because a jump out of R would skip a destructor here. It has no room for a
    // terminator, so each use passes a length.
    char text[kCanonicalLength];
    for (std::size_t k = 0; k < count; ++k) {
      const Pending& item = pending_[k];
      const auto at = static_cast<R_xlen_t>(item.at);
      switch (kind_) {
        case Kind::kText: {
          if (item.missing) {
            SET_STRING_ELT(out, at, NA_STRING);
            break;
          }
          const char* written = texts_.get() + k * length_;
          if (reuse_ != nullptr) {
            SEXP string = reuse_->string_at(item.at);
            // When the input already holds this very text, its R string is stored again and no new
            // one is made. The length is compared first so that memcmp stays inside the string.
            // Both vectors are indexed by item.at, so input and result must run in parallel.
            if (static_cast<std::size_t>(LENGTH(string)) == length_ &&
                std::memcmp(R_CHAR(string), written, length_) == 0) {
              SET_STRING_ELT(out, at, string);
              break;
            }
          }
          SET_STRING_ELT(out, at, utf8_string(written, length_));
          break;
        }
        case Kind::kRaw: {
          if (item.missing) break;  // the list's NULL
          // Stored in the held list as soon as it is made.
          SEXP raw = Rf_allocVector(RAWSXP, 16);
          SET_VECTOR_ELT(out, at, raw);
          std::memcpy(RAW(raw), item.value.data(), 16);
          break;
        }
        case Kind::kFields: {
          format_canonical(item.value, text);
          SET_STRING_ELT(columns_[kCanonicalColumn], at, utf8_string(text, kCanonicalLength));
          versions_[at] = version_of(item.value);
          const char* label = variant_label(item.value[8]);
          SET_STRING_ELT(columns_[kVariantColumn], at, utf8_string(label, std::strlen(label)));
          for (const HexColumn& hex : kHexColumns) {
            // Each hexadecimal column is a slice of the canonical text formed above, so its digits
            // agree with the canonical column.
            SET_STRING_ELT(columns_[hex.column], at, utf8_string(text + hex.offset, hex.length));
          }
          break;
        }
      }
    }
  });
  poll_.done(count);
}

// The flush comes first, as a last, partly filled chunk may still be queued. A classed result gets
// no names even when `names_from` is given, and neither do field columns, whose names are those of
// the columns. The writer still owns the vector that is returned.
HeldVector& UuidWriter::complete(const UuidInput* names_from) {
  flush();
  if (classed_) {
    call_protected([&] { set_uuid_class(result_.get()); });
  } else if (names_from != nullptr && kind_ != Kind::kFields) {
    call_protected([&] { names_from->attach_names(result_.get()); });
  }
  return result_;
}

// Elements of `x` that are already spelled as `encode` would write them keep their own R strings.
SEXP write_texts(const UuidInput& x, std::size_t length, TextEncoder encode, const void* context) {
  UuidWriter out(x.size(), length, encode, context);
  out.reuse_texts_of(x);
  return write_uuids(x, std::move(out));
}

SEXP write_raw_list(const UuidInput& x, bool guid) {
  HeldVector result(VECSXP, x.size());
  const SEXP out = result.get();
  // The order chosen once, outside the loop; each value is copied once, as
  // 16 bytes (a value built in a conditional expression came out byte by
  // byte, and its 16-byte load then waited for those stores).
  const auto fill = [&](auto swapped) {
    return x.for_each_in_region([&](std::size_t i, const UuidItem& item) {
      // True goes on to the next element, so a missing one leaves its slot NULL. An invalid one
      // returns false, which ends the walk; the index where it stopped is then below x.size() and
      // is passed to refuse_at.
      if (item.state != UuidState::kValue) return item.state == UuidState::kMissing;  // NULL
      SEXP raw = Rf_allocVector(RAWSXP, 16);
      SET_VECTOR_ELT(out, static_cast<R_xlen_t>(i), raw);
      // Decided at compile time from the type of `swapped`, so the loop carries no test of the
      // order.
      if constexpr (decltype(swapped)::value) {
        const UuidBytes value = guid_swapped(item.value);
        std::memcpy(RAW(raw), value.data(), value.size());
      } else {
        std::memcpy(RAW(raw), item.value.data(), item.value.size());
      }
      return true;
    });
  };
  const std::size_t stopped = guid ? fill(std::true_type{}) : fill(std::false_type{});
  if (stopped < x.size()) x.refuse_at(stopped);
  return result.finish(x);
}

// Allocates, so it must be called inside a region, as the writer does. It protects `text` itself
// while the class vector is made.
void set_uuid_class(SEXP text) {
  // As vctrs::new_vctr(inherit_base_type = TRUE) sets it: code that looks for
  // a class it knows (jsonlite) comes to "character".
  static constexpr const char* kClass[3] = {"morvi_uuid", "vctrs_vctr", "character"};
  Rf_protect(text);
  SEXP klass = Rf_protect(Rf_allocVector(STRSXP, 3));
  for (R_xlen_t i = 0; i < 3; ++i) SET_STRING_ELT(klass, i, Rf_mkCharCE(kClass[i], CE_UTF8));
  Rf_classgets(text, klass);
  Rf_unprotect(2);
}

SEXP build_uuid_result(const std::vector<UuidBytes>& values, bool as_raw) {
  UuidWriter out(flag_form(as_raw), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) out.put(i, values[i]);
  return out.finish();
}

SEXP build_raw_list(const UuidBytes* values, std::size_t count) {
  HeldVector result(VECSXP, count);
  const SEXP out = result.get();
  InterruptPoll poll;
  for (std::size_t first = 0; first < count; first += kChunk) {
    // The last chunk takes what is left: with a chunk of 4, ten values go in spans of 4, 4 and 2.
    // A count of zero skips the loop and gives an empty list.
    const std::size_t n = count - first < kChunk ? count - first : kChunk;
    call_protected([&] {
      for (std::size_t i = first; i < first + n; ++i) {
        // Stored in the held list as soon as it is made.
        SEXP raw = Rf_allocVector(RAWSXP, 16);
        SET_VECTOR_ELT(out, static_cast<R_xlen_t>(i), raw);
        std::memcpy(RAW(raw), values[i].data(), values[i].size());
      }
    });
    // Called between regions, when every finished value is already in the held list.
    poll.done(n);
  }
  return result.hand_over();
}

SEXP build_fields(const std::vector<UuidBytes>& values) {
  UuidWriter out = UuidWriter::field_columns(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) out.put(i, values[i]);
  return out.finish();
}

SEXP build_canonical_scalar(const UuidBytes& value) {
  return build_uuid_result(std::vector<UuidBytes>{value}, false);
}

// The vector comes back unprotected, as from the three builders below, so the caller must protect
// it before R allocates again.
SEXP make_raw_vector(const UuidBytes& value) {
  SEXP result = R_NilValue;
  call_protected([&] {
    result = Rf_allocVector(RAWSXP, 16);
    std::memcpy(RAW(result), value.data(), value.size());
  });
  return result;
}

SEXP build_logical(const std::vector<std::uint8_t>& flags) {
  SEXP result = R_NilValue;
  call_protected([&] {
    result = Rf_allocVector(LGLSXP, static_cast<R_xlen_t>(flags.size()));
    int* out = LOGICAL(result);
    // R stores logicals as int, so each byte is widened on its own instead of the block being
    // copied.
    for (std::size_t i = 0; i < flags.size(); ++i) out[i] = flags[i];
  });
  return result;
}

SEXP build_integer(const std::vector<std::int32_t>& values) {
  SEXP result = R_NilValue;
  call_protected([&] {
    result = Rf_allocVector(INTSXP, static_cast<R_xlen_t>(values.size()));
    // The pointer of an empty vector may be null, which memcpy must not be given. A value of
    // INT_MIN would read as NA in R.
    if (!values.empty()) std::memcpy(INTEGER(result), values.data(), values.size() * sizeof(int));
  });
  return result;
}

SEXP build_string_scalar(std::string_view text) {
  SEXP result = R_NilValue;
  call_protected([&] {
    // Protected because making the string allocates and could otherwise let R collect the new
    // vector.
    result = Rf_protect(Rf_allocVector(STRSXP, 1));
    SET_STRING_ELT(result, 0, utf8_string(text.data(), text.size()));
    Rf_unprotect(1);
  });
  return result;
}

}  // namespace morvi::host

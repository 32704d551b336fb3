// The conversion of a UUID argument of an extension routine: one R argument
// that holds UUIDs as text or as bytes, read element by element in chunks of
// fixed size, so that a routine's native memory stays bounded by a constant
// however long the argument is.
//
// Accepted forms, and what each element is:
//
//   character vector      one text per element, in any form the parser
//                         accepts; NA is missing (ALTREP vectors too)
//   factor                its labels; an NA code, or a code that names no
//                         level, is missing
//   logical, all NA       every element missing (a bare NA)
//   list                  raw vectors and NULLs, as `as_raw = TRUE` and
//                         blob::blob give: a NULL is missing, a raw vector of
//                         16 bytes is a value, any other raw vector invalid
//   raw matrix, 16 rows   one UUID per column
//   raw vector            one element: a value when it has 16 bytes, else
//                         invalid
//   morvi_uuid vector     its canonical text (lower case, hyphenated), read
//                         by the canonical decoder alone; NA is missing, any
//                         other text invalid (refused as uuid_vector_invalid),
//                         and a morvi_uuid vector that is not character is
//                         refused at conversion time; never read with a
//                         decoder of another spelling or byte order
//
// Anything else is refused at conversion time with the failure
// not_uuid_input or uuid_matrix_rows_not_16 (host/failures.h); `arg` is the
// argument's index, which the frame passes to the conversion.
// A list element that is neither raw nor NULL is refused when the walk
// reaches it. Whether a missing or invalid element is an answer (NA, FALSE)
// or an error is the routine's choice: refuse() raises the error.
//
// Use in a routine body (a parameter of type UuidInput selects this
// conversion):
//
//   SEXP morvi_example(UuidInput x) {
//     ... allocate the result, as long as x.size() ...
//     x.for_each([&](std::size_t i, const UuidItem& item) {
//       if (item.state == UuidState::kInvalid) x.refuse(i, item);
//       ... item.value, or NA for UuidState::kMissing ...
//     });
//     ... x.attach_names(result) inside a call_protected region ...
//   }
//
// for_each_chunk hands over a chunk at a time (to store it in R in one
// region); for_each_brief_chunk reads only state and version, the fastest
// walk over text.
//
// The walk reads each chunk (host/walk.h) in one call_protected region (the
// host lock is held only there), polls for an interrupt as every walk does,
// and hands the chunk's items to the visitor outside R. Text is read by
// host/character_input.h. Strings are parsed where R keeps
// them; nothing is copied per element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "host/character_input.h"
#include "host/conversion.h"
#include "host/protect.h"
#include "host/r_api.h"
#include "host/failures.h"
#include "host/walk.h"
#include "inspect/parse.h"
#include "uuid/abort.h"
#include "uuid/uuid.h"

namespace morvi::host {

enum class UuidState : std::uint8_t {
  kValue,    // `value` holds the UUID
  kMissing,  // NA text, NA factor code or NULL list element
  kInvalid,  // text the parser refuses, or bytes that are not 16
};

struct UuidItem {
  UuidBytes value;           // meaningful for kValue only
  UuidState state;
  std::uint32_t length;      // kInvalid: the text's length in bytes, or the byte count
};

// What validation and version detection need of an element.
struct UuidBrief {
  UuidState state;
  std::uint8_t version;  // kValue: the version nibble (RFC 9562 section 4.2)
};

// A reader of UUID text in a spelling other than the hexadecimal forms
// (host/spellings.h), which a routine may set on its input.
class TextDecoder {
 public:
  virtual ~TextDecoder() = default;
  virtual std::optional<UuidBytes> decode(const char* data, std::size_t length) const noexcept = 0;
  // Reads elements first .. first + count - 1 of `text` into items[0 ..
  // count), as decode() reads each (NA is missing). A decoder of one spelling
  // overrides it with one loop that calls nothing per element. Call inside a
  // call_protected region.
  virtual void read_strings(const CharacterInput& text, std::size_t first, std::size_t count,
                            UuidItem* items) const;
  // The spelling, as the failure not_spelled_uuid carries it.
  virtual std::string describe() const = 0;
};

namespace detail {

inline void set_missing(UuidItem& item) noexcept {
  item.state = UuidState::kMissing;
  item.length = 0;
}

// Parses one string element where R keeps it, with `decoder` when set. Call
// inside a call_protected region.
inline void read_text_item(SEXP string, UuidItem& item, const TextDecoder* decoder) noexcept {
  if (string == NA_STRING) return set_missing(item);
  const auto length = static_cast<std::size_t>(LENGTH(string));
  std::optional<UuidBytes> value = decoder != nullptr ? decoder->decode(R_CHAR(string), length)
                                                      : parse_uuid_text(R_CHAR(string), length);
  if (value) {
    // One 16-byte copy: an assignment of the array had GCC rebuild it byte by
    // byte from the optional, a third of the time of a parse.
    std::memcpy(item.value.data(), value->data(), item.value.size());
    item.state = UuidState::kValue;
  } else {
    item.state = UuidState::kInvalid;
    item.length = static_cast<std::uint32_t>(length);
  }
}

// One element of a morvi_uuid vector: canonical text only, decoded without
// the parser of other forms; any other text breaks the class's invariant.
inline void read_canonical_item(SEXP string, UuidItem& item) noexcept {
  if (string == NA_STRING) return set_missing(item);
  const auto length = static_cast<std::size_t>(LENGTH(string));
  if (std::optional<UuidBytes> value = parse_canonical_text(R_CHAR(string), length)) {
    std::memcpy(item.value.data(), value->data(), item.value.size());
    item.state = UuidState::kValue;
  } else {
    item.state = UuidState::kInvalid;
    item.length = static_cast<std::uint32_t>(length);
  }
}

}  // namespace detail

class UuidInput {
 public:
  enum class Form : std::uint8_t { kText, kBytes };

  UuidInput() = default;

  std::size_t size() const noexcept { return count_; }
  // Text (character, factor, all-NA logical, morvi_uuid vector) or bytes
  // (list, matrix, raw).
  Form form() const noexcept { return form_; }
  bool is_bytes() const noexcept { return form_ == Form::kBytes; }
  // The 0-based index of the routine argument this came from.
  int arg() const noexcept { return arg_; }
  // Whether the argument is a morvi_uuid vector.
  bool is_uuid_vector() const noexcept { return uuid_vector_; }

  // Reads text with `decoder` instead of the hexadecimal parser, from the
  // next walk on; null restores the parser. The decoder outlives the walks.
  void read_text_with(const TextDecoder* decoder) noexcept { decoder_ = decoder; }
  // Reads bytes given as bytes in the GUID order
  // (uuid/spellings.h) when `guid` is set.
  void read_bytes_as_guid(bool guid) noexcept { guid_ = guid; }

  // Calls visit(first, items, count) for consecutive chunks that cover every
  // element in order; items[k] is element first + k (0-based).
  template <class Visit>
  void for_each_chunk(Visit&& visit) const {
    walk_chunks<UuidItem>(visit);
  }

  // The same with each element's state and version only, for callers that
  // need no more (validation, version detection): text is checked but not
  // decoded.
  template <class Visit>
  void for_each_brief_chunk(Visit&& visit) const {
    walk_chunks<UuidBrief>(visit);
  }

  // Calls visit(i, item) for every element in order, inside the protected
  // region that reads its chunk and as soon as element i is read, so that a
  // result of one R object per element is made in the pass that reads the
  // text: a second pass over a chunk, after the strings, waits on memory
  // again (about a fifth of the time of parsing to raw). `visit` runs in a
  // call_protected region under its rules (host/protect.h): it may allocate
  // and store into objects its caller holds, and returns false to stop the
  // walk at element i. Returns the index of the element where the walk
  // stopped, or size(). Bytes are read a chunk at a time, as for_each_chunk
  // reads them, and then visited in one region.
  template <class Visit>
  std::size_t for_each_in_region(Visit&& visit) const {
    InterruptPoll poll;
    for (std::size_t first = 0; first < count_; first += kChunk) {
      const std::size_t count = count_ - first < kChunk ? count_ - first : kChunk;
      std::size_t stop = count;  // within the chunk
      if (form_ == Form::kText) {
        const auto each = [&](auto read) {
          text_.walk(first, count, [&](std::size_t k, SEXP string) {
            UuidItem item;
            read(string, item);
            if (visit(first + k, static_cast<const UuidItem&>(item))) return true;
            stop = k;
            return false;
          });
        };
        call_protected([&] {
          if (source_ == Source::kCanonical) {
            each([](SEXP string, UuidItem& item) { detail::read_canonical_item(string, item); });
          } else {
            each([this](SEXP string, UuidItem& item) { detail::read_text_item(string, item, decoder_); });
          }
        });
      } else {
        UuidItem items[kChunk];
        read_span(first, count, items);
        call_protected([&] {
          for (std::size_t k = 0; k < count; ++k) {
            if (!visit(first + k, static_cast<const UuidItem&>(items[k]))) {
              stop = k;
              return;
            }
          }
        });
      }
      if (stop < count) return first + stop;
      poll.done(count);
    }
    return count_;
  }

  // Calls visit(i, item) for every element in order, i 0-based.
  template <class Visit>
  void for_each(Visit&& visit) const {
    for_each_chunk([&](std::size_t first, const UuidItem* items, std::size_t count) {
      for (std::size_t k = 0; k < count; ++k) visit(first + k, items[k]);
    });
  }

  // Raises the failure for element i (0-based) of a routine that refuses
  // `item`: uuid_missing, uuid_vector_invalid, uuid_bytes_not_16 with the
  // byte count, not_spelled_uuid, or not_uuid_text with the text. Call
  // outside a region.
  [[noreturn]] void refuse(std::size_t i, const UuidItem& item) const;
  // The same for element i read again (after a brief walk).
  [[noreturn]] void refuse_at(std::size_t i) const;

  // Sets the names that the result of an elementwise routine keeps: those of
  // a named character vector or list, or the column names of a raw matrix.
  // Call inside a call_protected region; `result` must be as long as the input.
  void attach_names(SEXP result) const;

  // Whether every element is canonical text (lower case, hyphenated) or NA,
  // read by the canonical decoder alone: true of a character vector or a
  // morvi_uuid vector that the class may hold as it is, false of any other
  // form. Stops at the first other element. Meanwhile stores each string
  // read, as it is, into `into` (a character vector as long as the input,
  // held by the caller), which is complete only when the answer is true.
  bool copy_canonical(SEXP into) const;

  // Reads a morvi_uuid vector as text in any accepted form from now on, as
  // a character vector is read; a no-op for any other input.
  void read_class_as_text() noexcept {
    if (source_ == Source::kCanonical) source_ = Source::kText;
  }

  // The string element i (0-based) of a text argument, the label for a
  // factor or a morvi_uuid vector, NA_STRING for a missing one; null for
  // bytes. Call
  // inside a call_protected region.
  SEXP string_at(std::size_t i) const;

 private:
  enum class Source : std::uint8_t { kText, kList, kMatrix, kRaw, kCanonical };

  friend UuidInput convert_uuid_input(SEXP object, int arg);

  // Reads elements first .. first + count - 1 into `out` (UuidItem or
  // UuidBrief) in one protected region.
  template <class Out>
  void read_span(std::size_t first, std::size_t count, Out* out) const;

  // The chunks of every element in order, read as `Out`, polled as every
  // walk is (host/walk.h).
  template <class Out, class Visit>
  void walk_chunks(Visit& visit) const {
    Out items[kChunk];
    InterruptPoll poll;
    for (std::size_t first = 0; first < count_; first += kChunk) {
      const std::size_t count = count_ - first < kChunk ? count_ - first : kChunk;
      read_span(first, count, items);
      visit(first, static_cast<const Out*>(items), count);
      poll.done(count);
    }
  }

  SEXP object_ = nullptr;
  CharacterInput text_;         // kText and kCanonical
  SEXP names_ = nullptr;        // null when the result keeps no names
  std::size_t count_ = 0;
  std::size_t raw_length_ = 0;  // kRaw: the vector's length
  Source source_ = Source::kText;
  Form form_ = Form::kText;
  int arg_ = -1;
  const TextDecoder* decoder_ = nullptr;
  bool guid_ = false;
  bool uuid_vector_ = false;
};

// Checks the argument's form once and returns its reader, or raises the
// failure not_uuid_input or uuid_matrix_rows_not_16 with arg = `arg`.
// The reader refers to `object`, which the call keeps alive.
UuidInput convert_uuid_input(SEXP object, int arg);

// A routine parameter of type UuidInput chooses this conversion.
inline Conversion<UuidInput> convert(SEXP object, UuidInput*, ArgIndex index) {
  return convert_uuid_input(object, index.value);
}

}  // namespace morvi::host

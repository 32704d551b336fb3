#include "host/text_writer.h"

#include <cstring>
#include <memory>

#include "host/held_vector.h"
#include "host/protect.h"

namespace morvi::host {

SEXP write_texts(const UuidInput& x, std::size_t length, TextEncoder encode, const void* context) {
  HeldVector result(STRSXP, x.size());
  const bool text_input = !x.is_bytes();
  std::unique_ptr<char[]> texts(new char[UuidInput::kChunk * length]);
  x.for_each_chunk([&](std::size_t first, const UuidItem* items, std::size_t count) {
    // Every text of the chunk is written, and every refusal raised, before R
    // is entered to store them.
    for (std::size_t k = 0; k < count; ++k) {
      if (items[k].state == UuidState::kValue) {
        encode(context, items[k].value, texts.get() + k * length);
      } else if (items[k].state == UuidState::kInvalid) {
        x.refuse(first + k, items[k]);
      }
    }
    call_protected([&] {
      SEXP out = result.get();
      for (std::size_t k = 0; k < count; ++k) {
        const auto at = static_cast<R_xlen_t>(first + k);
        if (items[k].state != UuidState::kValue) {
          SET_STRING_ELT(out, at, NA_STRING);
          continue;
        }
        const char* text = texts.get() + k * length;
        // Text that is already in the form asked for is its own answer: an
        // ASCII string carries no encoding mark, so R's string cache would
        // give back this very element. Saves the cache lookup.
        if (text_input) {
          SEXP string = x.string_at(first + k);
          if (static_cast<std::size_t>(LENGTH(string)) == length &&
              std::memcmp(R_CHAR(string), text, length) == 0) {
            SET_STRING_ELT(out, at, string);
            continue;
          }
        }
        SET_STRING_ELT(out, at, Rf_mkCharLenCE(text, static_cast<int>(length), CE_UTF8));
      }
    });
  });
  return result.finish(x);
}

}  // namespace morvi::host

/*
 * Builds classed UUID vectors by two routes. A UUID argument is first copied string for string,
 * and only when some text is not canonical is it decoded and written anew; a complex vector is
 * unpacked chunk by chunk, with R touched only inside protected regions.
 */
#include "host/uuid_class.h"

#include <cstring>

#include "host/held_vector.h"
#include "host/result.h"
#include "host/walk.h"

namespace morvi::host {

SEXP uuid_vector_of(UuidInput x) {
  {
    HeldVector kept(STRSXP, x.size());
    if (x.copy_canonical(kept.get())) {
      call_protected([&] { set_uuid_class(kept.get()); });
      return kept.hand_over();
    }
  }
  x.read_class_as_text();
  UuidWriter out(OutForm::kUuid, x.size());
  out.reuse_texts_of(x);
  return write_uuids(x, std::move(out));
}

SEXP uuid_vector_of_complex(SEXP complex) {
  std::size_t count = 0;
  call_protected([&] { count = static_cast<std::size_t>(Rf_xlength(complex)); });
  UuidWriter out(OutForm::kUuid, count);
  UuidBytes values[kChunk];
  bool missing[kChunk];
  InterruptPoll poll;
  for (std::size_t first = 0; first < count; first += kChunk) {
    const std::size_t span = count - first < kChunk ? count - first : kChunk;
    call_protected([&] {
      const Rcomplex* in = COMPLEX_RO(complex) + first;
      Rcomplex na;
      na.r = NA_REAL;
      na.i = NA_REAL;
      for (std::size_t k = 0; k < span; ++k) {
        std::memcpy(values[k].data(), &in[k], 16);
        // Compared bit for bit, because a NaN never equals itself: only NA in both parts is
        // missing, and other NaN bits stay a UUID's bytes.
        missing[k] = std::memcmp(&in[k], &na, 16) == 0;
      }
    });
    for (std::size_t k = 0; k < span; ++k) {
      if (missing[k]) {
        out.put_missing(first + k);
      } else {
        out.put(first + k, values[k]);
      }
    }
    poll.done(span);
  }
  return out.finish();
}

}  // namespace morvi::host

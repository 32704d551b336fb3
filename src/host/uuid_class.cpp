#include "host/uuid_class.h"

#include "host/held_vector.h"
#include "host/result.h"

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

}  // namespace morvi::host

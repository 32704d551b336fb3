#include "host/uuid_class.h"

#include "host/result.h"

namespace morvi::host {

SEXP uuid_vector_of(const UuidInput& x) {
  UuidWriter out(OutForm::kUuid, x.size());
  out.reuse_texts_of(x);
  return write_uuids(x, std::move(out));
}

}  // namespace morvi::host

#include "host/uuid_class.h"

#include "host/result.h"

namespace morvi::host {

SEXP uuid_vector_of(const UuidInput& x) {
  UuidWriter out(OutForm::kUuid, x.size());
  out.reuse_texts_of(x);
  return write_uuids(x, std::move(out));
}

SEXP uuid_text_is_canonical(const UuidInput& x) {
  return build_logical(std::vector<std::uint8_t>{static_cast<std::uint8_t>(x.all_canonical())});
}

}  // namespace morvi::host

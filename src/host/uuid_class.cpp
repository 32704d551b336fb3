#include "host/uuid_class.h"

#include "host/result.h"

namespace morvi::host {

SEXP uuid_fields_of(const UuidInput& x) { return write_uuids(x, UuidWriter(OutForm::kRecord, x.size())); }

}  // namespace morvi::host

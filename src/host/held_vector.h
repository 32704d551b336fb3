// A result vector that native code fills between protected regions.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "host/protect.h"
#include "host/r_api.h"
#include "host/uuid_input.h"

namespace morvi::host {

// A result vector allocated at its final length and kept from collection
// while native code fills it between protected regions. Released when it is
// returned, or when the call ends by an error or a jump first.
class HeldVector {
 public:
  HeldVector(SEXPTYPE type, std::size_t length) {
    call_protected([&] {
      SEXP vector = Rf_protect(Rf_allocVector(type, static_cast<R_xlen_t>(length)));
      R_PreserveObject(vector);
      Rf_unprotect(1);
      object_ = vector;
    });
  }
  ~HeldVector() {
    if (object_ != nullptr) with_host_lock([&] { R_ReleaseObject(object_); });
  }
  HeldVector(const HeldVector&) = delete;
  HeldVector& operator=(const HeldVector&) = delete;

  SEXP get() const noexcept { return object_; }

  // Keeps the names of `x` and hands the result over, unprotected, as .Call
  // expects: nothing may allocate between this and the routine's return.
  SEXP finish(const UuidInput& x) {
    call_protected([&] { x.attach_names(object_); });
    return hand_over();
  }

  // The same without names.
  SEXP hand_over() {
    SEXP result = object_;
    with_host_lock([&] { R_ReleaseObject(result); });
    object_ = nullptr;
    return result;
  }

 private:
  SEXP object_ = nullptr;
};

// The unnamed list of `vectors`, in order, each handed over: the list holds
// them before they are released. Nothing may allocate between this and the
// routine's return.
inline SEXP hand_over_list(std::initializer_list<HeldVector*> vectors) {
  SEXP result = R_NilValue;
  call_protected([&] {
    result = Rf_allocVector(VECSXP, static_cast<R_xlen_t>(vectors.size()));
    R_xlen_t i = 0;
    for (HeldVector* vector : vectors) SET_VECTOR_ELT(result, i++, vector->get());
  });
  for (HeldVector* vector : vectors) vector->hand_over();
  return result;
}

}  // namespace morvi::host

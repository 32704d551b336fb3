#include "host/names.h"

#include "host/r_api.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/failures.h"
#include "host/held_vector.h"
#include "host/protect.h"
#include "host/walk.h"
#include "uuid/abort.h"
#include "uuid/name_based.h"

namespace morvi::host {

namespace {

// Whether bytes[0, length) are UTF-8 (RFC 3629: no overlong forms, no
// surrogates, nothing past U+10FFFF).
bool valid_utf8(const unsigned char* bytes, std::size_t length) noexcept {
  std::size_t i = 0;
  while (i < length) {
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t more = 0;
    unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
      more = 1;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      more = 2;
      if (lead == 0xe0) low = 0xa0;
      if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      more = 3;
      if (lead == 0xf0) low = 0x90;
      if (lead == 0xf4) high = 0x8f;
    } else {
      return false;
    }
    if (length - i <= more || bytes[i + 1] < low || bytes[i + 1] > high) return false;
    for (std::size_t k = 2; k <= more; ++k) {
      if ((bytes[i + k] & 0xc0) != 0x80) return false;
    }
    i += more + 1;
  }
  return true;
}

bool all_ascii(const char* bytes, std::size_t length) noexcept {
  for (std::size_t i = 0; i < length; ++i) {
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
  }
  return true;
}

// The bytes of names[first, first + count), copied out of R a chunk at a
// time so that no pointer into R memory outlives the region that read it.
// Text is hashed as UTF-8: a string that R translates (latin1, or native in
// a locale that is not UTF-8) is taken translated, one that it would pass as
// it is must be valid UTF-8 already; "bytes" are taken as stored.
class NameChunk {
 public:
  void read(const Names& names, std::size_t first, std::size_t count) {
    offsets_.assign(1, 0);
    missing_.assign(count, 0);
    bytes_.clear();
    std::size_t bad_list = 0, bad_text = 0;  // 1-based elements at fault
    call_protected([&] {
      const void* vmax = vmaxget();  // translations are released chunk by chunk
      // Reads name k of the chunk; false ends the chunk at a fault.
      const auto read_name = [&](std::size_t k, SEXP name) {
        if (name == NA_STRING || name == R_NilValue) {
          missing_[k] = 1;
        } else if (TYPEOF(name) == RAWSXP) {
          const Rbyte* raw = RAW(name);
          bytes_.insert(bytes_.end(), raw, raw + Rf_xlength(name));
        } else if (TYPEOF(name) != CHARSXP) {
          bad_list = first + k + 1;
        } else if (!add_text(name)) {
          bad_text = first + k + 1;
        }
        offsets_.push_back(bytes_.size());
        return bad_list == 0 && bad_text == 0;
      };
      if (names.source == Names::Source::kText) {
        names.text.walk(first, count, read_name);
      } else {
        for (std::size_t k = 0; k < count; ++k) {
          SEXP name = names.source == Names::Source::kList
                          ? VECTOR_ELT(names.object, static_cast<R_xlen_t>(first + k))
                          : names.object;
          if (!read_name(k, name)) break;
        }
      }
      vmaxset(vmax);
    });
    if (bad_list != 0) fail_uuid_list_element_not_raw(names.arg, static_cast<std::int64_t>(bad_list));
    if (bad_text != 0) fail_name_not_utf8(names.arg, static_cast<std::int64_t>(bad_text));
  }

  bool missing(std::size_t k) const noexcept { return missing_[k] != 0; }
  std::string_view operator[](std::size_t k) const noexcept {
    return {bytes_.data() + offsets_[k], offsets_[k + 1] - offsets_[k]};
  }

 private:
  // Appends the UTF-8 of `name`, or returns false when it has none: text
  // taken as it is that is not valid UTF-8, or native text that is not valid
  // in the locale's encoding. R's own translation would write such bytes as
  // escapes ("<e9>"), which no other system hashes for that name.
  bool add_text(SEXP name) {
    const char* stored = R_CHAR(name);
    const auto length = static_cast<std::size_t>(LENGTH(name));
    const cetype_t encoding = Rf_getCharCE(name);
    if (encoding == CE_BYTES || all_ascii(stored, length)) return append(stored, length);
    if (encoding == CE_LATIN1) {
      const char* text = Rf_translateCharUTF8(name);
      return append(text, std::strlen(text));
    }
    if (encoding == CE_UTF8 || native_is_utf8()) {
      return valid_utf8(reinterpret_cast<const unsigned char*>(stored), length) &&
             append(stored, length);
    }
    return append_from_native(stored, length);
  }

  bool append(const char* text, std::size_t size) {
    bytes_.insert(bytes_.end(), text, text + size);
    return true;
  }

  // Whether the locale's encoding is UTF-8: R passes the UTF-8 of "é" through
  // unchanged then, and only then. Asked once per call.
  bool native_is_utf8() {
    if (native_utf8_ == 0) {
      static constexpr char kProbe[] = "\xc3\xa9";
      SEXP probe = Rf_protect(Rf_mkCharLenCE(kProbe, 2, CE_NATIVE));
      native_utf8_ = std::strcmp(Rf_translateCharUTF8(probe), kProbe) == 0 ? 1 : -1;
      Rf_unprotect(1);
    }
    return native_utf8_ > 0;
  }

  // Native text of another locale, converted strictly.
  bool append_from_native(const char* stored, std::size_t length) {
    void* cd = Riconv_open("UTF-8", "");
    if (cd == reinterpret_cast<void*>(-1)) return false;
    std::string out(4 * length + 4, '\0');
    const char* in = stored;
    std::size_t in_left = length;
    char* at = &out[0];
    std::size_t out_left = out.size();
    const std::size_t converted = Riconv(cd, &in, &in_left, &at, &out_left);
    Riconv_close(cd);
    if (converted == static_cast<std::size_t>(-1) || in_left != 0) return false;
    return append(out.data(), out.size() - out_left);
  }

  std::vector<char> bytes_;
  std::vector<std::size_t> offsets_;
  std::vector<std::uint8_t> missing_;
  int native_utf8_ = 0;  // 0 not asked yet, 1 yes, -1 no
};

}  // namespace

SEXP name_based(const UuidInput& namespaces, const Names& names, OutForm form,
                NameDerivation derive) {
  const std::size_t n_namespaces = namespaces.size();
  const std::size_t n_names = names.count;
  if (n_namespaces != n_names && n_namespaces != 1 && n_names != 1) {
    fail_name_lengths_mismatch(namespaces.arg(), n_namespaces, n_names);
  }
  const std::size_t count = n_namespaces == 0 || n_names == 0 ? 0 : std::max(n_namespaces, n_names);
  UuidWriter sink(form, count);
  NameChunk chunk;
  if (n_names == 1 && count > 0) chunk.read(names, 0, 1);
  // Derives the UUIDs first .. first + span - 1 with the k-th namespace item
  // item_of(k); a missing namespace or name gives a missing UUID.
  const auto derive_span = [&](std::size_t first, std::size_t span, const auto& item_of) {
    if (n_names != 1) chunk.read(names, first, span);
    for (std::size_t k = 0; k < span; ++k) {
      const UuidItem& item = item_of(k);
      if (item.state == UuidState::kInvalid) namespaces.refuse(first + k, item);
      const std::size_t at = n_names == 1 ? 0 : k;
      if (item.state == UuidState::kMissing || chunk.missing(at)) {
        sink.put_missing(first + k);
      } else {
        const std::string_view name = chunk[at];
        sink.put(first + k, derive(item.value, name.data(), name.size()));
      }
    }
  };
  if (n_namespaces == 1 && count > 0) {
    UuidItem namespace_item{};
    namespaces.for_each([&](std::size_t, const UuidItem& item) { namespace_item = item; });
    if (namespace_item.state == UuidState::kInvalid) namespaces.refuse(0, namespace_item);
    for (std::size_t first = 0; first < count; first += kChunk) {
      derive_span(first, std::min(kChunk, count - first),
                  [&](std::size_t) -> const UuidItem& { return namespace_item; });
    }
  } else if (count > 0) {
    namespaces.for_each_chunk([&](std::size_t first, const UuidItem* items, std::size_t span) {
      derive_span(first, span, [&](std::size_t k) -> const UuidItem& { return items[k]; });
    });
  }
  return sink.finish();
}


}  // namespace morvi::host

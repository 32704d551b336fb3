#include "inspect/parse.h"

#include <string>
#include <utility>

#include "uuid/abort.h"

namespace morvi {

namespace {

// The one source place from which every refused argument is reported, whoever
// the caller. Out of line and cold, so the accepting path stays small.
[[noreturn]] [[gnu::noinline, gnu::cold]] void abort_invalid_uuid(std::string_view arg_name,
                                                                  std::string_view text) {
  static constexpr std::string_view kHead = "invalid UUID supplied in `";
  static constexpr std::string_view kTail = "`: ";
  std::string message;
  message.reserve(kHead.size() + arg_name.size() + kTail.size() + text.size());
  message.append(kHead).append(arg_name).append(kTail).append(text);
  MORVI_ABORT(std::move(message));
}

}  // namespace

UuidBytes parse_uuid_arg(std::string_view arg_name, std::string_view text) {
  if (std::optional<UuidBytes> value = parse_uuid_text(text)) return *value;
  abort_invalid_uuid(arg_name, text);
}

}  // namespace morvi

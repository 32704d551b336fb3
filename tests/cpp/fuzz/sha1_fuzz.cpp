// Checks that Sha1::update gives the same digest however a message is split:
// in one piece, byte by byte, and in the chunk lengths the input chooses, with
// empty updates (null data) in between, and again on an object reused after
// finish().
//
// Input layout: byte 0 gives c = data[0] % 8, the next c bytes are chunk
// lengths (used in turn, over and over), the rest is the message.
#include <cstddef>
#include <cstdint>

#include "uuid/sha1.h"

namespace {

morvi::Sha1Digest in_chunks(morvi::Sha1& h, const std::uint8_t* lengths, std::size_t count,
                            const std::uint8_t* message, std::size_t size) {
  std::size_t at = 0;
  while (at < size) {
    const std::size_t before = at;
    for (std::size_t i = 0; i < count && at < size; ++i) {
      std::size_t take = lengths[i];
      if (take == 0) {
        h.update(nullptr, 0);
        continue;
      }
      if (take > size - at) take = size - at;
      h.update(message + at, take);
      at += take;
    }
    // All lengths zero (or none): the rest goes in one piece.
    if (at == before) {
      h.update(message + at, size - at);
      at = size;
    }
  }
  return h.finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t count = data[0] % 8;
  if (count > size - 1) count = size - 1;
  const std::uint8_t* lengths = data + 1;
  const std::uint8_t* message = data + 1 + count;
  const std::size_t message_size = size - 1 - count;

  const morvi::Sha1Digest whole = morvi::sha1(message, message_size);

  morvi::Sha1 bytewise;
  for (std::size_t i = 0; i < message_size; ++i) bytewise.update(message + i, 1);
  if (bytewise.finish() != whole) __builtin_trap();

  morvi::Sha1 chunked;
  if (in_chunks(chunked, lengths, count, message, message_size) != whole) __builtin_trap();
  // finish() left the object as new: the same split again gives the same digest.
  if (in_chunks(chunked, lengths, count, message, message_size) != whole) __builtin_trap();
  // And a one-piece message on it after that matches a fresh object.
  chunked.update(message, message_size);
  if (chunked.finish() != whole) __builtin_trap();
  return 0;
}

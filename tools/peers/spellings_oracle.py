"""Python's oracle for tools/suites/82-spellings-peers.sh: the standard
library's base64 and uuid modules, and base58 and Crockford's base32 computed
on Python's integers. Reads DIR/uuids.txt and DIR/morvi_<style>.txt; writes
DIR/python_<style>.txt (its own text of each UUID) and
DIR/python_decoded_<style>.txt (the UUID it reads from morvi's text, or
ERROR)."""
import base64
import sys
import uuid

BASE58 = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"
CROCKFORD = "0123456789abcdefghjkmnpqrstvwxyz"
MASK64 = (1 << 64) - 1


def digits_of(number, alphabet, width):
    out = []
    for _ in range(width):
        number, digit = divmod(number, len(alphabet))
        out.append(alphabet[digit])
    assert number == 0
    return "".join(reversed(out))


def number_of(text, alphabet, width):
    if len(text) != width:
        raise ValueError("length")
    number = 0
    for char in text:
        number = number * len(alphabet) + alphabet.index(char)
    if number >> 128:
        raise ValueError("over 128 bits")
    return number


def signed(half):
    return half - (1 << 64) if half >> 63 else half


def int64_decode(text):
    msb, lsb = (int(part) & MASK64 for part in text.split(" "))
    return uuid.UUID(int=(msb << 64) | lsb)


STYLES = {
    "base32hex": (lambda u: base64.b32hexencode(u.bytes).decode().rstrip("="),
                  lambda t: uuid.UUID(bytes=base64.b32hexdecode(t + "======"))),
    "crockford": (lambda u: digits_of(u.int, CROCKFORD, 26),
                  lambda t: uuid.UUID(int=number_of(t.lower(), CROCKFORD, 26))),
    "ulid": (lambda u: digits_of(u.int, CROCKFORD, 26).upper(),
             lambda t: uuid.UUID(int=number_of(t.lower(), CROCKFORD, 26))),
    "base58": (lambda u: digits_of(u.int, BASE58, 22),
               lambda t: uuid.UUID(int=number_of(t, BASE58, 22))),
    "base64url": (lambda u: base64.urlsafe_b64encode(u.bytes).decode().rstrip("="),
                  lambda t: uuid.UUID(bytes=base64.urlsafe_b64decode(t + "=="))),
    "guid": (lambda u: u.bytes_le.hex(), lambda t: uuid.UUID(bytes_le=bytes.fromhex(t))),
    "int64": (lambda u: f"{signed(u.int >> 64)} {signed(u.int & MASK64)}", int64_decode),
}


def main(folder):
    print("python", sys.version.split()[0], "(base64, uuid)")
    for style, (encode, decode) in STYLES.items():
        source = "uuids_int64" if style == "int64" else "uuids"
        with open(f"{folder}/{source}.txt") as f:
            uuids = [uuid.UUID(line.strip()) for line in f]
        with open(f"{folder}/python_{style}.txt", "w") as f:
            f.writelines(encode(u) + "\n" for u in uuids)
        decoded = []
        with open(f"{folder}/morvi_{style}.txt") as f:
            for line in f:
                try:
                    decoded.append(str(decode(line.rstrip("\n"))))
                except Exception:  # a refusal is an answer to compare
                    decoded.append("ERROR")
        with open(f"{folder}/python_decoded_{style}.txt", "w") as f:
            f.writelines(d + "\n" for d in decoded)


main(sys.argv[1])

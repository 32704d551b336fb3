// The pure parts of the vDSO random source: the ELF symbol lookup over
// scripted images (and, on Linux, over the live vDSO), the state-size rule,
// and the Linux fill loop with scripted vDSO answers.
#include "uuid/vdso_random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "uuid/entropy.h"
#include "uuid/entropy_rules.h"

#if defined(__linux__)
#include <sys/auxv.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#endif

namespace morvi {
namespace {

// ---- a scripted ELF64 image --------------------------------------------------

struct Symbol {
  std::string name;
  std::uint8_t info;   // binding << 4 | type
  std::uint16_t shndx;
  std::uint64_t value;  // virtual address
  std::uint16_t version;  // index into the version definitions; 1 is the base
};

constexpr std::uint8_t kGlobalFunc = 0x12, kWeakFunc = 0x22, kLocalFunc = 0x02,
                       kGlobalObject = 0x11;
// The image is loaded at this virtual address, so that a lookup that confuses
// addresses with offsets is caught.
constexpr std::uint64_t kLoadVaddr = 0x1000;

// Lays out a minimal shared object the way the vDSO is laid out: one loadable
// segment from offset 0, a dynamic segment inside it listing DT_HASH, the
// symbol and string tables and (unless `versioned` is false) DT_VERSYM and
// DT_VERDEF with the base definition "base.so" and `versions` after it.
class ElfBuilder {
 public:
  std::vector<Symbol> symbols;
  std::vector<std::string> versions{"LINUX_2.6", "LINUX_OTHER"};
  bool versioned = true;

  std::vector<std::uint8_t> build() const {
    const std::size_t nsym = symbols.size() + 1;  // index 0 is the null symbol
    std::string strtab(1, '\0');
    auto add_string = [&strtab](const std::string& s) {
      const std::size_t at = strtab.size();
      strtab += s;
      strtab += '\0';
      return static_cast<std::uint32_t>(at);
    };
    std::vector<std::uint32_t> names;
    for (const Symbol& s : symbols) names.push_back(add_string(s.name));
    std::vector<std::uint32_t> version_names{add_string("base.so")};
    for (const std::string& v : versions) version_names.push_back(add_string(v));

    const std::size_t dyn_count = versioned ? 9 : 6;
    const std::size_t phoff = 64, dynamic = phoff + 2 * 56, hash = dynamic + dyn_count * 16;
    const std::size_t symtab = hash + 4 * (2 + 1 + nsym);
    const std::size_t strtab_at = symtab + 24 * nsym;
    const std::size_t versym = (strtab_at + strtab.size() + 1) & ~std::size_t{1};
    const std::size_t verdef = (versym + 2 * nsym + 3) & ~std::size_t{3};
    const std::size_t end = versioned ? verdef + 28 * version_names.size() : versym;

    std::vector<std::uint8_t> out(end, 0);
    auto put = [&out](std::size_t at, std::uint64_t value, int bytes) {
      for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    std::memcpy(out.data(), "\x7f" "ELF\x02\x01\x01", 7);
    put(16, 3, 2);        // ET_DYN
    put(18, 62, 2);       // EM_X86_64
    put(20, 1, 4);
    put(32, phoff, 8);
    put(52, 64, 2);
    put(54, 56, 2);
    put(56, 2, 2);
    // PT_LOAD over the whole image, PT_DYNAMIC over the dynamic entries.
    put(phoff, 1, 4);
    put(phoff + 8, 0, 8);
    put(phoff + 16, kLoadVaddr, 8);
    put(phoff + 32, end, 8);
    put(phoff + 40, end, 8);
    put(phoff + 56, 2, 4);
    put(phoff + 56 + 8, dynamic, 8);
    put(phoff + 56 + 16, kLoadVaddr + dynamic, 8);
    put(phoff + 56 + 32, dyn_count * 16, 8);

    std::size_t d = dynamic;
    auto dyn = [&](std::uint64_t tag, std::uint64_t value) {
      put(d, tag, 8);
      put(d + 8, value, 8);
      d += 16;
    };
    dyn(4, kLoadVaddr + hash);
    dyn(5, kLoadVaddr + strtab_at);
    dyn(10, strtab.size());
    dyn(6, kLoadVaddr + symtab);
    dyn(11, 24);
    if (versioned) {
      dyn(0x6ffffff0, kLoadVaddr + versym);
      dyn(0x6ffffffc, kLoadVaddr + verdef);
      dyn(0x6ffffffd, version_names.size());
    }
    dyn(0, 0);

    put(hash, 1, 4);  // one bucket; the lookup walks the whole table
    put(hash + 4, nsym, 4);
    for (std::size_t i = 0; i < symbols.size(); ++i) {
      const Symbol& s = symbols[i];
      const std::size_t at = symtab + 24 * (i + 1);
      put(at, names[i], 4);
      out[at + 4] = s.info;
      put(at + 6, s.shndx, 2);
      put(at + 8, s.value, 8);
      if (versioned) put(versym + 2 * (i + 1), s.version, 2);
    }
    std::memcpy(out.data() + strtab_at, strtab.data(), strtab.size());
    for (std::size_t k = 0; versioned && k < version_names.size(); ++k) {
      const std::size_t at = verdef + 28 * k;
      put(at, 1, 2);                    // vd_version
      put(at + 2, k == 0 ? 1 : 0, 2);   // VER_FLG_BASE on the first
      put(at + 4, k + 1, 2);            // vd_ndx
      put(at + 6, 1, 2);                // vd_cnt
      put(at + 12, 20, 4);              // vd_aux: right after the entry
      put(at + 16, k + 1 < version_names.size() ? 28 : 0, 4);
      put(at + 20, version_names[k], 4);
    }
    return out;
  }
};

std::optional<std::uint64_t> lookup(const std::vector<std::uint8_t>& image, const char* name,
                                    const char* version = "LINUX_2.6") {
  return find_elf_symbol(image.data(), image.size(), name, version);
}

ElfBuilder sample() {
  ElfBuilder b;
  b.symbols = {
      {"__vdso_getrandom", kGlobalFunc, 12, kLoadVaddr + 0x40, 2},
      {"twice", kGlobalFunc, 12, kLoadVaddr + 0x50, 3},  // the LINUX_OTHER one first
      {"twice", kGlobalFunc, 12, kLoadVaddr + 0x60, 2},
      {"weak", kWeakFunc, 12, kLoadVaddr + 0x70, 2},
      {"undefined", kGlobalFunc, 0, 0, 2},
      {"local", kLocalFunc, 12, kLoadVaddr + 0x80, 2},
      {"data", kGlobalObject, 12, kLoadVaddr + 0x90, 2},
      {"base_version", kGlobalFunc, 12, kLoadVaddr + 0xa0, 1},
      {"outside", kGlobalFunc, 12, kLoadVaddr + 0x100000, 2},
  };
  return b;
}

TEST(ElfSymbols, FindsDefinedFunctionsOfTheVersion) {
  const std::vector<std::uint8_t> image = sample().build();
  struct Case {
    const char* name;
    const char* version;
    std::optional<std::uint64_t> offset;
  };
  const Case cases[] = {
      {"__vdso_getrandom", "LINUX_2.6", 0x40},
      {"__vdso_getrandom", "LINUX_OTHER", std::nullopt},
      {"__vdso_getrandom", "LINUX_2.6.39", std::nullopt},
      {"__vdso_getrando", "LINUX_2.6", std::nullopt},     // a prefix of a name
      {"__vdso_getrandomx", "LINUX_2.6", std::nullopt},   // longer than a name
      {"twice", "LINUX_2.6", 0x60},     // passes over the other version's definition
      {"twice", "LINUX_OTHER", 0x50},
      {"weak", "LINUX_2.6", 0x70},
      {"undefined", "LINUX_2.6", std::nullopt},
      {"local", "LINUX_2.6", std::nullopt},
      {"data", "LINUX_2.6", std::nullopt},
      {"base_version", "base.so", std::nullopt},  // the base definition names the file
      {"outside", "LINUX_2.6", std::nullopt},     // its address lies beyond the image
      {"", "LINUX_2.6", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lookup(image, c.name, c.version), c.offset) << c.name << "@" << c.version;
  }
}

TEST(ElfSymbols, WithoutVersionTablesAnyVersionIsAccepted) {
  ElfBuilder b = sample();
  b.versioned = false;
  const std::vector<std::uint8_t> image = b.build();
  EXPECT_EQ(lookup(image, "__vdso_getrandom", "LINUX_9"), std::optional<std::uint64_t>(0x40));
  EXPECT_EQ(lookup(image, "undefined"), std::nullopt);
}

// Every truncation and every single corrupted byte of the image: the lookup
// answers nullopt or an offset inside what it was given, and reads nothing
// outside it (each copy is a heap block of exactly its size, so the
// AddressSanitizer build reports any read past the end).
TEST(ElfSymbols, TruncatedOrCorruptedImagesAreReadOnlyWithinBounds) {
  const std::vector<std::uint8_t> image = sample().build();
  const auto expected = lookup(image, "__vdso_getrandom");
  ASSERT_TRUE(expected.has_value());
  for (std::size_t length = 0; length < image.size(); ++length) {
    std::vector<std::uint8_t> cut(image.begin(), image.begin() + length);
    const auto found = find_elf_symbol(cut.data(), cut.size(), "__vdso_getrandom", "LINUX_2.6");
    EXPECT_TRUE(!found || found == expected) << "length " << length;
  }
  for (std::size_t at = 0; at < image.size(); ++at) {
    for (std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xff}, std::uint8_t{0x80}}) {
      std::vector<std::uint8_t> bad = image;
      bad[at] = value;
      const auto found = find_elf_symbol(bad.data(), bad.size(), "__vdso_getrandom", "LINUX_2.6");
      EXPECT_TRUE(!found || *found < bad.size()) << "byte " << at << " = " << int(value);
      const std::size_t length = elf_image_length(bad.data(), bad.size());
      EXPECT_TRUE(length == 0 || length >= 64) << "byte " << at << " = " << int(value);
    }
  }
}

TEST(ElfSymbols, ImageLengthFromTheHeaders) {
  const std::vector<std::uint8_t> image = sample().build();
  EXPECT_EQ(elf_image_length(image.data(), image.size()), image.size());
  // The program headers must lie within the bytes the caller vouches for.
  EXPECT_EQ(elf_image_length(image.data(), 64 + 56), 0u);
  EXPECT_EQ(elf_image_length(image.data(), 63), 0u);
  std::vector<std::uint8_t> not_elf = image;
  not_elf[4] = 1;  // ELFCLASS32
  EXPECT_EQ(elf_image_length(not_elf.data(), not_elf.size()), 0u);
}

TEST(VdsoStates, PerPage) {
  struct Case {
    std::uint32_t size;
    std::size_t page, per_page;
  };
  const Case cases[] = {{144, 4096, 28}, {4096, 4096, 1}, {4097, 4096, 0},
                        {0, 4096, 0},    {144, 65536, 455}};
  for (const Case& c : cases) {
    EXPECT_EQ(vdso_states_per_page(c.size, c.page), c.per_page) << c.size << " in " << c.page;
  }
}

// ---- the Linux fill loop with scripted vDSO answers ------------------------

struct ScriptedLinuxSource {
  std::vector<long> answers;  // the vDSO's returns in turn; -1 after the end
  std::optional<EntropyError> syscall_result;
  std::vector<std::size_t> vdso_lengths, syscall_lengths;

  std::optional<EntropyError> fill(std::size_t length) {
    std::vector<std::uint8_t> buffer(length);
    std::size_t next = 0;
    return fill_vdso_then_syscall(
        buffer.data(), length,
        [&](std::uint8_t*, std::size_t n) {
          vdso_lengths.push_back(n);
          return next < answers.size() ? answers[next++] : -1L;
        },
        [&](std::uint8_t*, std::size_t n) {
          syscall_lengths.push_back(n);
          return syscall_result;
        });
  }
};

TEST(LinuxFillLoop, VdsoFirstThenTheSystemCallForTheRest) {
  using Lengths = std::vector<std::size_t>;
  struct Case {
    const char* what;
    std::vector<long> answers;
    Lengths vdso, syscall;
  };
  const Case cases[] = {
      {"the vDSO fills it", {16}, {16}, {}},
      {"a short count, then the rest", {10, 6}, {16, 6}, {}},
      {"refused at once (-EAGAIN)", {-11}, {16}, {16}},
      {"refused after a short count", {4, -14}, {16, 12}, {12}},
      {"an empty answer", {0}, {16}, {16}},
      {"more than asked", {17}, {16}, {16}},
  };
  for (const Case& c : cases) {
    ScriptedLinuxSource source{c.answers, std::nullopt, {}, {}};
    EXPECT_EQ(source.fill(16), std::nullopt) << c.what;
    EXPECT_EQ(source.vdso_lengths, c.vdso) << c.what;
    EXPECT_EQ(source.syscall_lengths, c.syscall) << c.what;
  }
  // The system call's error is the one reported, whatever the vDSO said.
  ScriptedLinuxSource failing{{-11}, EntropyError{38}, {}, {}};
  const auto error = failing.fill(16);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->code, 38u);
  // Nothing to fill: neither is asked.
  ScriptedLinuxSource empty{{16}, EntropyError{5}, {}, {}};
  EXPECT_EQ(empty.fill(0), std::nullopt);
  EXPECT_TRUE(empty.vdso_lengths.empty());
  EXPECT_TRUE(empty.syscall_lengths.empty());
}

// ---- the live vDSO (Linux) -------------------------------------------------

#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__))

#if defined(__x86_64__)
constexpr const char* kClockGettime = "__vdso_clock_gettime";
constexpr const char* kVdsoVersion = "LINUX_2.6";
#else
constexpr const char* kClockGettime = "__kernel_clock_gettime";
constexpr const char* kVdsoVersion = "LINUX_2.6.39";
#endif

// Every Linux vDSO of these architectures exports clock_gettime: the lookup
// finds it in the live image, and what it finds tells the time.
TEST(ElfSymbols, FindsClockGettimeInTheLiveVdso) {
  const auto base = reinterpret_cast<const std::uint8_t*>(getauxval(AT_SYSINFO_EHDR));
  if (base == nullptr) GTEST_SKIP() << "the vDSO is hidden from this process (valgrind?)";
  const std::size_t length = elf_image_length(base, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
  ASSERT_GT(length, 64u);
  const auto offset = find_elf_symbol(base, length, kClockGettime, kVdsoVersion);
  ASSERT_TRUE(offset.has_value());
  using ClockGettime = int (*)(clockid_t, timespec*);
  const auto call = reinterpret_cast<ClockGettime>(reinterpret_cast<std::uintptr_t>(base) + *offset);
  timespec now{};
  ASSERT_EQ(call(CLOCK_REALTIME, &now), 0);
  const auto expected = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  EXPECT_LE(std::abs(static_cast<long long>(now.tv_sec) - expected), 2);
  EXPECT_EQ(find_elf_symbol(base, length, kClockGettime, "LINUX_0.0"), std::nullopt);
}

#endif

}  // namespace
}  // namespace morvi

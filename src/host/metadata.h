// The routine metadata table: one constant record per registered routine.
// Registration walks it at load; the two hidden routines expose it to R and
// generate the package's R wrapper source from it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/r_api.h"

namespace morvi::host {

struct ArgRecord {
  std::string_view name;
  std::string_view arg_type;
  std::string_view default_value;  // empty: no default (none in this table)
};

struct RoutineRecord {
  std::string_view doc;
  std::string_view core_name;
  std::string_view mod_name;
  std::string_view r_name;
  std::vector<ArgRecord> args;
  std::string_view return_type;
  DL_FUNC entry;
  bool hidden;
};

struct ClassRecord {
  std::string_view name;
};

struct Metadata {
  std::string_view name;
  std::vector<RoutineRecord> functions;
  std::vector<ClassRecord> impls;  // always empty: the package defines no classes
};

// A new table on each call, built from the constant records.
Metadata get_morvi_metadata();

// The R source that defines one wrapper function per visible routine.
std::string make_morvi_wrappers(bool use_symbols, std::string_view package_name);

}  // namespace morvi::host

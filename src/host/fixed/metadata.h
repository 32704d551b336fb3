// The routine metadata table: one record per fixed routine. The two hidden
// routines expose it to R and generate the package's R wrapper source
// (R/wrappers.R) from it. The extension routines have no records.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/r_api.h"

namespace morvi::host {

struct ArgRecord {
  std::string_view name;
  std::string_view arg_type;
};

// The routine's name serves as its core, module and R name alike.
struct RoutineRecord {
  std::string_view doc;
  std::string_view name;
  std::vector<ArgRecord> args;
  std::string_view return_type;
  bool hidden;
};

struct Metadata {
  std::string_view name;
  std::vector<RoutineRecord> functions;  // the class records are always none
};

// A new table on each call, made from the fixed routine list
// (host/fixed/routines.h), in its order.
Metadata metadata_table();

// The table as the nested R list that get_morvi_metadata returns.
SEXP build_metadata_object();

// The R source that defines one wrapper function per visible routine.
std::string wrapper_source(bool use_symbols, std::string_view package_name);

}  // namespace morvi::host

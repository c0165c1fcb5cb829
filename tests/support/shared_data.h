#pragma once

// Where the tests and benchmarks find the shared real data (daily bars under prices/, listed
// securities): $KESTROW_SHARED_DATA_DIR when it is set (a build in a checkout elsewhere), else
// ../shared/data beside the source folder.

#include <cstdlib>
#include <filesystem>

namespace kestrow::testing {

inline std::filesystem::path sharedDataDir() {
    if (const char* dir = std::getenv("KESTROW_SHARED_DATA_DIR"); dir && *dir) return dir;
    return KESTROW_SHARED_DATA_DIR;
}

inline std::filesystem::path sharedPricesDir() { return sharedDataDir() / "prices"; }

} // namespace kestrow::testing

// The conformance sets came from outside the project: they stay beside the
// checkout (../shared/conformance, or the folder KIVOTRA_CONFORMANCE_DIR
// names when configuring) and tests that use them are skipped without them.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <string>

// The folder of one set ("bmpsuite", "gif-suite"), ending in "/".
inline std::string ConformanceSet(const std::string& set) {
  return std::string(KIVOTRA_CONFORMANCE_DIR) + "/" + set + "/";
}

inline bool HasConformanceSet(const std::string& set) {
  return std::ifstream(ConformanceSet(set) + "README.md").good();
}

#define SKIP_WITHOUT_CONFORMANCE_SET(set)                                                     \
  do {                                                                                        \
    if (!HasConformanceSet(set))                                                              \
      GTEST_SKIP() << "conformance set " << (set) << " not found in " << ConformanceSet(set)  \
                   << " (configure with -DKIVOTRA_CONFORMANCE_DIR=FOLDER to give its place)"; \
  } while (0)

// The BMP conformance suite: its manifest and reference pictures.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "conformance.h"

class TBitmap;

extern const std::string kSuite;  // the suite's folder, ending in "/"

// Skips the test when the suite is not there.
#define SKIP_WITHOUT_BMP_SUITE() SKIP_WITHOUT_CONFORMANCE_SET("bmpsuite")

struct Ppm {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

bool ReadPpm(const std::string& name, Ppm& out);

// bmp file (relative to the suite) -> reference ppm name
std::map<std::string, std::string> Manifest();

std::vector<std::string> FilesOf(const std::map<std::string, std::string>& manifest,
                                 const std::string& dir);

// Largest channel difference from the reference, or -1 when the sizes differ.
int Difference(const TBitmap& bmp, const Ppm& ref);

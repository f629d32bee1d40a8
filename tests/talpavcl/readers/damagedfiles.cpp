/*
 * Moves whole files between disk and memory, and runs a damaged one through the clip step, from
 * writing it to checking that it fails with a reason.
 */
#include "damagedfiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/memorybudget.h"
#include "talpavcl/clipstep/clipstep.h"
#include "talpavcl/imageview/moxsuperimage.h"

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const Bytes& bytes) {
  // The temporary stream closes at the end of the statement, so the file is complete before a
  // reader opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void ExpectNgWithAReason(const std::string& name, const Bytes& bytes, const moxRect& cut) {
  SCOPED_TRACE(name);
  const std::string path = testing::TempDir() + name;
  WriteAll(path, bytes);
  // Budget and account are linked by pointer, so both have to outlive the clip.
  TMemoryBudget budget(std::uint64_t(64) << 20);
  TMemoryAccount account{&budget};
  moxSuperImage image(nullptr, moxSuperImage::OwnReadersOnly);
  ClipHooks hooks;
  hooks.Context.Account = &account;
  const ClipResult result =
      ClipOneFile(image.Reader(), path, cut, OutputFolder::Named(testing::TempDir()), hooks);
  EXPECT_NE(result.Outcome, ClipOutcome::OK);
  EXPECT_FALSE(result.Reason.English.empty());
}

// Files made by independent tools (ImageMagick's convert, sox) in a test's scratch directory,
// so that the readers are checked against writers other than our own test code.
#ifndef NX_TESTS_MEDIA_EXTERNALTOOL_H
#define NX_TESTS_MEDIA_EXTERNALTOOL_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "filebytes.h"
#include "testkit/scratch.h"

// Runs a command in the working directory (the scratch directory). A missing tool fails the
// test instead of skipping it: scripts/setup.sh installs both.
inline ::testing::AssertionResult RunTool(const std::string& command) {
  const int rc = std::system(command.c_str());
  if (rc == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "'" << command << "' failed with " << rc
                                       << " (scripts/setup.sh installs imagemagick and sox)";
}

inline std::string AsText(const Bytes& b) { return std::string(b.begin(), b.end()); }

inline Bytes ReadBytes(const nxtest::ScratchDir& dir, const std::string& name) {
  const std::string text = dir.Read(name);
  return Bytes(text.begin(), text.end());
}

#endif

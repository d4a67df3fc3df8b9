// Tests that trim copies of the metadata fixtures, in a folder of their own.
#pragma once

#include "metadata/MetadataReaders.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace metadata_test {

class FixtureCopies : public testing::Test {
 protected:
  // A copy of the fixture in the test's folder, under name where one is given.
  fs::path Copy(const std::string& fixture, const std::string& name = "") {
    const fs::path copy = temp_ / (name.empty() ? fixture : name);
    fs::copy_file(Fixture(fixture), copy);
    return copy;
  }

  test_support::TempDir temp_;
};

}  // namespace metadata_test

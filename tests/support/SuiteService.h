#pragma once
// One reference service for a whole test suite, started before its first
// test with its addresses exported (for the processes the tests start) and
// stopped after its last.

#include <gtest/gtest.h>

#include <memory>

#include "RefService.h"

namespace zefo::test {

class SuiteServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Service() = std::make_unique<RefService>();
    if (Service()->Ok()) Service()->ExportEnvironment();
  }
  static void TearDownTestSuite() { Service().reset(); }
  static std::unique_ptr<RefService>& Service() {
    static std::unique_ptr<RefService> service;
    return service;
  }
};

}  // namespace zefo::test

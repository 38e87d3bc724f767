#pragma once

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace velmora::test {

// Why the tests could reach beyond this machine (an interface other than lo),
// or why loopback cannot carry the product's multicast; nothing when isolated.
std::optional<std::string> NetworkIsolationProblem();

// Every test that opens sockets, sends or starts a program derives from this,
// so none runs outside a private network namespace.
class IsolatedTest : public testing::Test {
  protected:
    void SetUp() override;
};

}  // namespace velmora::test

// For a fixture's own SetUp: skips the test, from the calling function, when
// the network is not isolated.
#define VELMORA_SKIP_UNLESS_ISOLATED()                                                         \
    do {                                                                                       \
        if (const auto velmoraIsolationProblem = ::velmora::test::NetworkIsolationProblem()) { \
            GTEST_SKIP() << "not isolated from the network: " << *velmoraIsolationProblem;     \
        }                                                                                      \
    } while (false)

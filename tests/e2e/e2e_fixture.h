#pragma once

#include <gtest/gtest.h>

#include "e2e_support.h"

namespace velmora::e2e {

// Every end-to-end test opens sockets, so none runs outside a private network.
class E2eTest : public test::IsolatedTest {};

}  // namespace velmora::e2e

#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/network_isolation.h"

namespace velmora::test {

// A home of the test's own: HOME and the XDG folders in a temporary folder,
// no desktop named, so nothing reaches the user's real keyring or files.
class PrivateHome {
  public:
    PrivateHome();
    QString path() const { return m_dir.path(); }
    bool valid() const { return m_dir.isValid(); }

  private:
    QTemporaryDir m_dir;
};

// A D-Bus session bus and an unlocked Secret Service (gnome-keyring) of this
// process alone, on the private home. The bus's address is set in this
// process's environment before anything asks D-Bus; both end with it.
class PrivateSecretService {
  public:
    PrivateSecretService();
    ~PrivateSecretService();
    // Why it could not start; nothing when the service is there.
    const std::optional<std::string>& problem() const { return m_problem; }

  private:
    std::optional<std::string> Start();

    PrivateHome m_home;
    QProcess m_bus;
    QProcess m_keyring;
    std::optional<std::string> m_problem;
};

// A suite of tests on one private Secret Service, started once for the suite.
class PrivateKeyringTest : public IsolatedTest {
  protected:
    static void SetUpTestSuite() { service = std::make_unique<PrivateSecretService>(); }
    static void TearDownTestSuite() { service.reset(); }
    void SetUp() override {
        IsolatedTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_FALSE(service->problem()) << *service->problem();
    }

    static inline std::unique_ptr<PrivateSecretService> service;
};

}  // namespace velmora::test

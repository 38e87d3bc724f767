#pragma once

#include <string>

#include <QProcess>
#include <QStringList>

#include "e2e_fixture.h"

namespace velmora::e2e {

QStringList Strings(std::initializer_list<std::string> texts);
ProgramResult Ip(const QStringList& arguments);

// The network of scripts/test-network for one test, taken down in every path
// out of it.
class TestNetwork final {
  public:
    explicit TestNetwork(std::string prefix);
    TestNetwork(const TestNetwork&) = delete;
    TestNetwork& operator=(const TestNetwork&) = delete;
    ~TestNetwork();

    const ProgramResult& up() const { return m_up; }
    // "pc", "a", "b", "ab", "ll": the namespace's whole name.
    std::string ns(const char* part) const { return m_prefix + "-" + part; }

  private:
    std::string m_prefix;
    ProgramResult m_up;
};

// A namespace of the test's own, deleted with its links at the end.
class ScopedNamespace final {
  public:
    explicit ScopedNamespace(std::string name);
    ScopedNamespace(const ScopedNamespace&) = delete;
    ScopedNamespace& operator=(const ScopedNamespace&) = delete;
    ~ScopedNamespace();

    const ProgramResult& added() const { return m_added; }
    const std::string& name() const { return m_name; }

  private:
    std::string m_name;
    ProgramResult m_added;
};

// `ip netns exec NS PROGRAM ARGUMENTS...`, for ip.
QStringList InNamespace(const std::string& ns, const char* program, const QStringList& arguments);
QStringList CamsimIn(const std::string& ns, const QStringList& arguments);

// velmora-camsim inside one namespace (ip netns exec runs it in its own
// place), until it says "ready"; killed by the destructor if still running.
class NamespaceCamsim final {
  public:
    NamespaceCamsim(const std::string& ns, const QStringList& arguments);
    NamespaceCamsim(const NamespaceCamsim&) = delete;
    NamespaceCamsim& operator=(const NamespaceCamsim&) = delete;
    ~NamespaceCamsim();

    bool ready() const { return m_ready; }
    std::string startError() const { return m_startError.toStdString(); }
    // Stops it by SIGTERM: ip netns exec became camsim itself, so the signal is its.
    ProgramResult Stop();

  private:
    QProcess m_process;
    bool m_ready = false;
    QString m_startError;
};

// Root builds named namespaces; each test process has its own prefix. Skips
// where there is no root or no `ip netns add`.
class TestNetworkTest : public E2eTest {
  protected:
    void SetUp() override;
    std::string prefix(const char* test) const;
};

}  // namespace velmora::e2e

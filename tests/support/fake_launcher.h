#pragma once

#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "commands/launcher.h"

namespace velmora::test {

// Records what the product would start instead of starting it.
class FakeLauncher final : public Launcher {
  public:
    FakeLauncher() = default;
    // Also appends each call ("web ADDRESS", "arp flush") to a log that other
    // fakes share, so that a test sees the order of everything.
    explicit FakeLauncher(std::vector<std::string>& events) : m_events(&events) {}

    bool WebBrowserSetUp() override {
        ++browserChecks;
        return browserSetUp;
    }
    void OpenWebPage(const QString& address) override;
    void FlushArpCache() override;

    // What the check for a web browser answers, and how often it was asked.
    bool browserSetUp = true;
    int browserChecks = 0;
    QStringList webPages;
    int arpFlushes = 0;

  private:
    std::vector<std::string>* m_events = nullptr;
};

}  // namespace velmora::test

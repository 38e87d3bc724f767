/*
 * Counts or lists each launch in public fields and, when a shared log was given, appends it there
 * too.
 */
#include "fake_launcher.h"

namespace velmora::test {

void FakeLauncher::OpenWebPage(const QString& address) {
    webPages << address;
    if (m_events != nullptr) {
        m_events->push_back("web " + address.toStdString());
    }
}

void FakeLauncher::FlushArpCache() {
    ++arpFlushes;
    if (m_events != nullptr) {
        m_events->push_back("arp flush");
    }
}

}  // namespace velmora::test

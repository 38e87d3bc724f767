// The ONVIF search in this process against simulated cameras that speak it:
// every camera found once, from its own address, and handed to the describer.
#include <set>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QUrl>

#include "e2e_fixture.h"
#include "onvif/onvif_search.h"
#include "protocol/address_text.h"

namespace velmora::e2e {
namespace {

using std::chrono::milliseconds;

class NoCredentials final : public onvif::CredentialSource {
  public:
    void Lookup(const std::optional<MacAddress>&, Answer answer) override { answer(std::nullopt); }
};

class OnvifSearchAgainstCameras : public E2eTest {};

TEST_F(OnvifSearchAgainstCameras, FindsEveryCameraOnceFromItsOwnAddress) {
    // A port of its own: other tests' cameras may answer 3702 at the same time.
    const QStringList options{QStringLiteral("--count"),      QStringLiteral("6"),
                              QStringLiteral("--first-ip"),   QStringLiteral("127.0.32.1"),
                              QStringLiteral("--onvif"),      QStringLiteral("all"),
                              QStringLiteral("--onvif-port"), QStringLiteral("53720")};
    const std::vector<QJsonObject> cameras = GeneratedCameras(options);
    ASSERT_EQ(cameras.size(), 6u);
    std::set<std::string> addresses;
    for (const QJsonObject& camera : cameras) {
        addresses.insert(camera.value(QStringLiteral("ip")).toString().toStdString());
    }
    Camsim camsim(options);
    ASSERT_TRUE(camsim.ready()) << camsim.startError().toStdString();

    NoCredentials credentials;
    onvif::OnvifSearchTiming timing;
    timing.probeRounds = {milliseconds{0}, milliseconds{300}};
    timing.probePort = 53720;
    timing.listenPort = 0;
    timing.lateGrace = milliseconds{300};
    onvif::OnvifSearch search(LocalAddressSource::Fixed({{127, 0, 0, 1}}), credentials, timing);
    std::vector<OnvifSighting> sightings;
    bool idle = false;
    QObject::connect(&search, &onvif::OnvifSearch::described, &search,
                     [&](const OnvifSighting& sighting) { sightings.push_back(sighting); });
    QObject::connect(&search, &onvif::OnvifSearch::idle, &search, [&] { idle = true; });
    ASSERT_EQ(search.Start(), "");
    ASSERT_TRUE(WaitFor([&] { return idle; }, std::chrono::seconds(30)));

    std::set<std::string> found, endpoints;
    for (const OnvifSighting& sighting : sightings) {
        const std::string source = FormatDottedAddress(sighting.source);
        SCOPED_TRACE(source);
        found.insert(source);
        endpoints.insert(sighting.facts.endpoint);
        ASSERT_FALSE(sighting.facts.xaddrs.empty());
        EXPECT_EQ(QUrl(QString::fromStdString(sighting.facts.xaddrs.front())).host().toStdString(),
                  source)
            << "the camera's XAddrs name its own address";
    }
    EXPECT_EQ(sightings.size(), cameras.size()) << "each camera described once";
    EXPECT_EQ(found, addresses);
    EXPECT_EQ(endpoints.size(), cameras.size());
    const onvif::OnvifSearchCounts& counts = search.counts();
    EXPECT_EQ(counts.malformed + counts.doctype + counts.oversized + counts.foreign, 0u);
}

}  // namespace
}  // namespace velmora::e2e

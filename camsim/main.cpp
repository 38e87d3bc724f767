#include <iostream>
#include <string_view>
#include <vector>

#include "camsim/camera_network.h"
#include "camsim/camera_set.h"
#include "camsim/camera_simulator.h"
#include "camsim/camsim_options.h"
#include "camsim/camsim_socket.h"
#include "camsim/event_log.h"
#include "camsim/event_loop.h"
#include "camsim/http_upload_server.h"
#include "camsim/link_listing.h"
#include "camsim/onvif_face.h"

namespace {

int Fail(const std::string& message, int code) {
    std::cerr << "velmora-camsim: " << message << '\n';
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace velmora::camsim;
    // Blocked before anything else, so a stop signal that comes early still ends
    // the run cleanly.
    CamsimStopSignals stop;
    if (const auto error = stop.Open()) {
        return Fail(*error, 1);
    }
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    CamsimOptions options;
    if (const auto error = ParseCamsimOptions(arguments, options)) {
        std::cerr << "velmora-camsim: " << *error << '\n' << kUsage << kUploadUsage << kOnvifUsage;
        return 2;
    }
    if (options.help) {
        std::cout << kUsage << kUploadUsage << kOnvifUsage;
        return 0;
    }
    std::vector<SimCamera> cameras;
    if (const auto error = GenerateCameras(options, cameras)) {
        return Fail(*error, 2);
    }
    if (options.printCameras) {
        for (const SimCamera& camera : cameras) {
            std::cout << DescribeCamera(camera) << '\n';
        }
        return 0;
    }
    std::vector<NetworkLink> links;
    if (const auto error = ListNetworkLinks(links)) {
        return Fail(*error, 1);
    }
    // Beyond loopback only in a network of virtual links, which nothing joins to a real one.
    const CameraNetwork network =
        JudgeCameraNetwork(links, options.interfaceNames, options.firstIp);
    if (!network.refusal.empty()) {
        return Fail(network.refusal, 2);
    }
    // One log for the cameras' datagrams, their requests and their uploads.
    EventLog log;
    if (options.logPath) {
        if (const auto error = log.Open(*options.logPath)) {
            return Fail(*error, 2);
        }
    }
    CamsimSocket socket;
    if (const auto error = socket.Open(options.interfaceNames, network.scope)) {
        return Fail(*error, 1);
    }
    std::vector<UploadCamera> uploadCameras;
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        const SimCamera& camera = cameras[i];
        uploadCameras.push_back({camera.address,
                                 static_cast<std::uint16_t>(camera.record.httpPort()),
                                 camera.record.macAddress(), options.onvif.Speaks(i), i});
    }
    const SimClock::time_point start = SimClock::now();
    OnvifFace onvif(cameras, options, log, start, network.scope);
    HttpUploadServer uploads(std::move(uploadCameras), options.upload, &log, start);
    uploads.ServeOnvif(onvif.service());
    if (const auto error = uploads.Start()) {
        return Fail(*error, 1);
    }
    if (const auto error = onvif.Start(options.interfaceNames)) {
        return Fail(*error, 1);
    }
    CameraSimulator simulator(std::move(cameras), options, log, start, network.scope);
    simulator.SetRebootHandler([&uploads](const SimCamera& camera) {
        return uploads.OnRebootRequest(camera.record.macAddress(), camera.address);
    });
    std::cout << "ready" << std::endl;
    RunUntilStopped(socket, simulator, stop);
    onvif.Stop();
    std::cout << simulator.stats().ToJson() << std::endl;
    return 0;
}

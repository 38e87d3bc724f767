#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

// The firmware as read once for every camera of an update: uploads share these
// bytes, so memory does not grow with the number of cameras.
struct FirmwareFile {
    std::string name;  // without its folders, as it goes into the request head
    std::vector<std::uint8_t> bytes;
};

enum class FirmwareError {
    kNone,
    kCannotOpen,  // shown as "Fail" on every camera, as a failed upload
    kRefused,     // empty, too large or an unusable name: refused with a message
};

struct FirmwareLoad {
    std::shared_ptr<const FirmwareFile> file;
    FirmwareError error = FirmwareError::kNone;
    std::string message;
};

// Reads the whole file; sizes and names the request cannot carry are refused
// before anything is read.
FirmwareLoad LoadFirmwareFile(const std::string& path);

}  // namespace velmora

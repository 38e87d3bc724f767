#include "update/firmware_file.h"

#include <filesystem>
#include <fstream>

#include "update/upload_request.h"

namespace velmora {
namespace {

FirmwareLoad Failure(FirmwareError error, std::string message) {
    FirmwareLoad load;
    load.error = error;
    load.message = std::move(message);
    return load;
}

}  // namespace

FirmwareLoad LoadFirmwareFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path filePath(path);
    if (path.empty() || !fs::is_regular_file(filePath, error)) {
        return Failure(FirmwareError::kCannotOpen, "cannot open " + path);
    }
    const std::uintmax_t size = fs::file_size(filePath, error);
    if (error) {
        return Failure(FirmwareError::kCannotOpen, "cannot open " + path + ": " + error.message());
    }
    auto file = std::make_shared<FirmwareFile>();
    file->name = filePath.filename().string();
    if (auto refusal = CheckFirmwareSize(size)) {
        return Failure(FirmwareError::kRefused, std::move(*refusal));
    }
    if (auto refusal = CheckFirmwareName(file->name)) {
        return Failure(FirmwareError::kRefused, std::move(*refusal));
    }
    std::ifstream in(filePath, std::ios::binary);
    if (!in) {
        return Failure(FirmwareError::kCannotOpen, "cannot open " + path);
    }
    file->bytes.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(file->bytes.data()), static_cast<std::streamsize>(size));
    // A file that shrank meanwhile cannot be sent as announced.
    if (static_cast<std::uintmax_t>(in.gcount()) != size) {
        return Failure(FirmwareError::kCannotOpen, "cannot read " + path + " whole");
    }
    FirmwareLoad load;
    load.file = std::move(file);
    return load;
}

}  // namespace velmora

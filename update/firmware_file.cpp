#include "update/firmware_file.h"

#include <sys/mman.h>

#include <filesystem>
#include <fstream>
#include <new>

#include "update/upload_request.h"

namespace velmora {
namespace {

// From this size on a buffer is mapped on its own, in huge pages where the
// system gives them.
constexpr std::size_t kMappedBuffer = 2u << 20;

}  // namespace

void* AllocateFileBuffer(std::size_t bytes) {
    if (bytes < kMappedBuffer) {
        return ::operator new(bytes);
    }
    void* at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) {
        throw std::bad_alloc();
    }
    ::madvise(at, bytes, MADV_HUGEPAGE);
    return at;
}

void FreeFileBuffer(void* at, std::size_t bytes) noexcept {
    if (bytes < kMappedBuffer) {
        ::operator delete(at);
        return;
    }
    ::munmap(at, bytes);
}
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

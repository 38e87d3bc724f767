#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmora {

// Memory for a file's bytes; throws std::bad_alloc when there is none.
void* AllocateFileBuffer(std::size_t bytes);
void FreeFileBuffer(void* at, std::size_t bytes) noexcept;

// The file's buffer: its bytes are read over it at once, so they are not set
// to zero first, and a large one asks for huge pages; either would otherwise
// cost about as much as sending the file to a camera.
template <class T>
struct FileBufferAllocator {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = FileBufferAllocator<U>;
    };
    FileBufferAllocator() = default;
    template <class U>
    explicit FileBufferAllocator(const FileBufferAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        return static_cast<T*>(AllocateFileBuffer(count * sizeof(T)));
    }
    void deallocate(T* at, std::size_t count) noexcept { FreeFileBuffer(at, count * sizeof(T)); }
    template <class U>
    void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const FileBufferAllocator<U>&) const noexcept {
        return true;
    }
};
using FirmwareBytes = std::vector<std::uint8_t, FileBufferAllocator<std::uint8_t>>;

// The firmware as read once for every camera of an update: uploads share these
// bytes, so memory does not grow with the number of cameras.
struct FirmwareFile {
    std::string name;  // without its folders, as it goes into the request head
    FirmwareBytes bytes;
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

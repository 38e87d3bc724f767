#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct evp_md_ctx_st;

namespace velmora::camsim {

// SHA-256 fed in pieces, so an upload is hashed as it arrives. OpenSSL's
// libcrypto does the hashing; this keeps its context owned and its errors out
// of the callers.
class Sha256 final {
  public:
    Sha256();
    void Update(std::span<const std::uint8_t> bytes);
    std::array<std::uint8_t, 32> Finish();
    // Lower-case hexadecimal of Finish().
    std::string FinishHex();

  private:
    struct FreeContext {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, FreeContext> m_context;
};

}  // namespace velmora::camsim

/*
 * Hashes data piece by piece in one libcrypto digest context, readied by the constructor and fed
 * by Update. Finish closes the hash, so either it or FinishHex may be called, once, with no Update
 * afterwards.
 */
#include "camsim/sha256.h"

#include <stdexcept>

#include <openssl/evp.h>

namespace velmora::camsim {

void Sha256::FreeContext::operator()(evp_md_ctx_st* context) const {
    EVP_MD_CTX_free(context);
}

Sha256::Sha256() : m_context(EVP_MD_CTX_new()) {
    // Throwing on either failure means that a constructed object has a ready context.
    if (!m_context || EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 is not available from libcrypto");
    }
}

void Sha256::Update(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty()) {
        EVP_DigestUpdate(m_context.get(), bytes.data(), bytes.size());
    }
}

std::array<std::uint8_t, 32> Sha256::Finish() {
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context.get(), digest.data(), &length);
    return digest;
}

std::string Sha256::FinishHex() {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : Finish()) {
        // High half first: 0x3a gives "3a".
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0f];
    }
    return text;
}

}  // namespace velmora::camsim

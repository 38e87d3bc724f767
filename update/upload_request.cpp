#include "update/upload_request.h"

#include <cmath>

namespace velmora {

std::string FormatUploadHead(std::string_view host, std::uint64_t fileLength,
                             std::string_view fileName) {
    std::string head;
    head.reserve(640 + 2 * host.size() + fileName.size());
    head += "POST /appupdate.cgi HTTP/1.1\r\n";
    head += "Accept: text/html, application/xhtml+xml, */*\r\n";
    head += "Referer: ";
    head += host;
    head += "/system_update.html\r\n";
    head += "Accept-Language: ko-KR\r\n";
    head += "User-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64; Trident/7.0; rv:11.0) like Gecko\r\n";
    head += "Content-Type: multipart/form-data; boundary=";
    head += kUploadBoundary;
    head += "\r\n";
    head += "Accept-Encoding: gzip, deflate\r\n";
    head += "Host: ";
    head += host;
    head += "\r\n";
    head += "Content-Length: ";
    head += std::to_string(fileLength + kUploadTailSize);
    head += "\r\n";
    head += "DNT: 1\r\n";
    head += "Connection: Keep-Alive\r\n";
    head += "Cache-Control: no-cache\r\n";
    head += kUploadDelimiterLine;
    head += "\r\n";
    head += "Content-Disposition: form-data; name=\"upfile\"; filename=\"";
    head += fileName;
    head += "\"\r\n";
    head += "Content-Type: application/octet-stream\r\n";
    head += "\r\n";
    return head;
}

std::optional<std::string> CheckFirmwareSize(std::uint64_t fileLength) {
    if (fileLength == 0) {
        return "The update file is empty.";
    }
    if (fileLength > kMaxFirmwareSize) {
        return "The update file is too large: the largest accepted is " +
               std::to_string(kMaxFirmwareSize) + " bytes.";
    }
    return std::nullopt;
}

std::optional<std::string> CheckFirmwareName(std::string_view fileName) {
    if (fileName.find_first_of(std::string_view("\"\r\n\0", 4)) != std::string_view::npos) {
        return "The update file's name must not contain double quotes or line breaks.";
    }
    return std::nullopt;
}

UploadLayout PlanUpload(std::size_t headLength, std::uint64_t fileLength) {
    UploadLayout layout;
    layout.headLength = headLength;
    layout.fileLength = fileLength;
    const std::size_t packet = headLength < kChunkSize ? kFirstPacketSize : headLength;
    layout.firstFileBytes =
        static_cast<std::size_t>(std::min<std::uint64_t>(packet - headLength, fileLength));
    layout.firstPacketLength = headLength + layout.firstFileBytes;
    layout.bodyLength = fileLength - layout.firstFileBytes + kUploadTailSize;
    return layout;
}

UploadRequest::UploadRequest(std::string head, std::span<const std::uint8_t> file)
    : m_head(std::move(head)), m_file(file), m_layout(PlanUpload(m_head.size(), file.size())) {}

UploadWrite UploadRequest::write(std::uint64_t index) const {
    if (index == 0) {
        return {0, m_layout.firstPacketLength};
    }
    const std::uint64_t bodyOffset = (index - 1) * kChunkSize;
    const std::uint64_t left = m_layout.bodyLength - std::min(bodyOffset, m_layout.bodyLength);
    return {m_layout.firstPacketLength + bodyOffset,
            static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunkSize))};
}

int UploadPercentRule::Percent(std::uint64_t sent, std::uint64_t total) {
    if (total == 0) {
        return 100;
    }
    const double percent =
        std::trunc(static_cast<double>(sent) / static_cast<double>(total) * 100.0);
    return percent >= 100.0 ? 100 : static_cast<int>(percent);
}

std::optional<int> UploadPercentRule::Rise(std::uint64_t sent, std::uint64_t total) {
    const int percent = Percent(sent, total);
    if (percent <= m_last) {
        return std::nullopt;
    }
    m_last = percent;
    return percent;
}

}  // namespace velmora

#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <QObject>

#include "onvif/http_reply.h"

class QTcpSocket;
class QTimer;

namespace velmora::onvif {

struct SoapHttpRequest {
    std::string host;  // dotted IPv4
    std::uint16_t port = 80;
    std::string target;         // "/onvif/device_service"
    std::string action;         // the call's action URI
    std::string body;           // the SOAP envelope
    std::string authorization;  // empty: none
    std::chrono::milliseconds timeout{5000};
};

// One SOAP POST over HTTP/1.1, one connection (closed after it), driven by
// the event loop. `finished` comes once per Start, from the event loop, never
// from inside Start; after Abort nothing comes.
class SoapHttp final : public QObject {
    Q_OBJECT

  public:
    explicit SoapHttp(QObject* parent = nullptr);
    ~SoapHttp() override;

    void Start(const SoapHttpRequest& request);
    // Resets the connection; no result follows.
    void Abort();

  signals:
    void finished(const velmora::onvif::SoapHttpResult& result);

  private:
    void OnConnected();
    void OnReadyRead();
    void OnDisconnected();
    void OnError();
    void Finish(HttpFailure failure, std::string error);
    void DropSocket();

    std::unique_ptr<QTcpSocket> m_socket;
    std::unique_ptr<QTimer> m_timer;
    std::unique_ptr<HttpReplyReader> m_reader;
    std::string m_request;
    std::uint64_t m_exchange = 0;  // a result of an earlier Start is not handed on
};

// The HTTP/1.1 request's bytes; nothing when a value would break the head.
std::string MakeSoapPost(const SoapHttpRequest& request);

}  // namespace velmora::onvif

#pragma once
// The stand-in's HTTP/1.1 listener: POST on one path goes to the handler, on one thread of its own (a
// request is answered before the next is read, so answers are in request order). Other paths get 404,
// other methods on the path 405.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/result.hpp"

namespace kodrun::dmssim {

struct HttpAnswer {
    int Status = 200;
    std::string Body;
};

using PostHandler = std::function<HttpAnswer(const std::string& body)>;

class HttpServer {
  public:
    // Port 0 lets the system choose one; Port() tells which.
    static Result<std::unique_ptr<HttpServer>> Start(const std::string& host, uint16_t port, std::string path,
                                                     PostHandler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    uint16_t Port() const;
    // Stops accepting and ends the thread; requests in flight are dropped. Called by the destructor too.
    void Stop();

    struct Impl;
    explicit HttpServer(std::unique_ptr<Impl> impl);

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace kodrun::dmssim

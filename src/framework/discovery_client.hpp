#pragma once
// Login and registration at the discovery service.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "common/result.hpp"
#include "framework/config.hpp"

namespace kodrun::framework {

// The login answer.
struct DiscoveryResponse {
    std::string Token;
    std::string Error;
};

// Each exchange with the discovery service, whole, within this.
inline constexpr std::chrono::seconds kDiscoveryTimeLimit{15};

// The bucket as posted: {"slug","url","modifier","authenticator","public","type"} in that order, with
// "public" [] when empty and "modifier" null when absent.
std::string EncodeDiscoveryBucket(const DiscoveryBucket& bucket);

class DiscoveryClient {
  public:
    // `cancel`, when given, abandons a running exchange as soon as it turns true.
    explicit DiscoveryClient(Discovery access, const std::atomic<bool>* cancel = nullptr);

    // Posts the account to "<endpoint>/login" and keeps the token. The password goes nowhere else.
    Result<void> Login();

    // Logs in and posts the bucket to "<endpoint>/discovery", both again after `wait_before_retry` until the
    // registration is answered; failed attempts are not reported. `wait_before_retry` returns false to give
    // up, which gives the error "discovery registration stopped".
    Result<void> RegisterService(const DiscoveryBucket& bucket,
                                 const std::function<bool()>& wait_before_retry);

    const std::string& Token() const { return token_; }
    const DiscoveryResponse& LastLogin() const { return last_login_; }

  private:
    Discovery access_;
    const std::atomic<bool>* cancel_;
    DiscoveryResponse last_login_;
    std::string token_;
};

}  // namespace kodrun::framework

// The test handler of one seam: replaced and read under a lock, so that a
// test can swap it while another thread calls through the seam.
#pragma once

#include <functional>
#include <mutex>
#include <utility>

namespace device {

template <typename Signature>
class HandlerSlot {
 public:
  void Set(std::function<Signature> handler) {
    std::lock_guard<std::mutex> lock(mu_);
    handler_ = std::move(handler);
  }
  std::function<Signature> Get() const {
    std::lock_guard<std::mutex> lock(mu_);
    return handler_;
  }

 private:
  mutable std::mutex mu_;
  std::function<Signature> handler_;
};

}  // namespace device

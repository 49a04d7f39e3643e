// A modem on the far side of the pseudo-terminal that takes each command
// as it arrives and answers it from a script: at once, or late, once the
// bridge has closed the channel again after the exchange that sent it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PtyModem.h"

namespace testkit {

class AnsweringModem {
 public:
  struct Turn {
    std::string command;
    std::string answer;
    bool late;
  };

  AnsweringModem(const PtyModem& pty, std::vector<Turn> script)
      : pty_(pty), script_(std::move(script)), thread_([this] { Serve(); }) {}
  ~AnsweringModem() { thread_.join(); }
  AnsweringModem(const AnsweringModem&) = delete;
  AnsweringModem& operator=(const AnsweringModem&) = delete;

  // Turn n (from 1) was taken: a prompt answer is readable, a late one held.
  bool WaitTaken(size_t n) { return WaitFor([&] { return taken_ >= n; }); }
  // The answer of turn n (from 1) is readable in the channel.
  bool WaitAnswered(size_t n) { return WaitFor([&] { return answered_ >= n; }); }

  // The commands as they came, one per turn.
  std::vector<std::string> Received() {
    std::lock_guard<std::mutex> lock(mu_);
    return received_;
  }

 private:
  template <typename Pred>
  bool WaitFor(Pred done) {
    std::unique_lock<std::mutex> lock(mu_);
    return changed_.wait_for(lock, std::chrono::seconds(10), done);
  }

  void Serve() {
    for (const Turn& turn : script_) {
      std::string got = pty_.Take(turn.command.size());
      {
        std::lock_guard<std::mutex> lock(mu_);
        received_.push_back(got);
        if (turn.late) ++taken_;
      }
      changed_.notify_all();
      if (got.size() < turn.command.size()) return;  // the bridge never sent it
      if (turn.late) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (pty_.OpenByOthers() > 0 && std::chrono::steady_clock::now() < deadline) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
      pty_.Reply(turn.answer);
      {
        std::lock_guard<std::mutex> lock(mu_);
        if (!turn.late) ++taken_;
        ++answered_;
      }
      changed_.notify_all();
    }
  }

  const PtyModem& pty_;
  const std::vector<Turn> script_;
  std::mutex mu_;
  std::condition_variable changed_;
  std::vector<std::string> received_;
  size_t taken_ = 0;
  size_t answered_ = 0;
  std::thread thread_;  // last: starts once the rest is set up
};

}  // namespace testkit

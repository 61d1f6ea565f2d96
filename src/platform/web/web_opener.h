// Opening a web address in the user's browser, and whether the network can be reached. One per process,
// owned by the program. The desktop one uses SDL (no shell); tests and headless runs record instead.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace heist {

enum class NetworkReachability { NotReachable, Carrier, LocalNetwork };
const char* networkReachabilityName(NetworkReachability r);

class WebOpener {
 public:
  virtual ~WebOpener() = default;
  // Hands the address to the platform's browser. False when the platform refused it.
  virtual bool open(const std::string& address) = 0;
  virtual NetworkReachability reachability() const = 0;
};

// The desktop: SDL_OpenURL, which starts the browser without a shell. Reachability from the machine's
// network interfaces unless `fixed` pins it (settings, tests).
class SdlWebOpener final : public WebOpener {
 public:
  explicit SdlWebOpener(std::optional<NetworkReachability> fixed = std::nullopt) : fixed_(fixed) {}
  bool open(const std::string& address) override;
  NetworkReachability reachability() const override;

 private:
  std::optional<NetworkReachability> fixed_;
};

// Opens nothing: keeps the addresses it was asked to open. For tests and headless runs.
class RecordingWebOpener final : public WebOpener {
 public:
  explicit RecordingWebOpener(NetworkReachability reach = NetworkReachability::LocalNetwork) : reach_(reach) {}
  bool open(const std::string& address) override {
    opened.push_back(address);
    return true;
  }
  NetworkReachability reachability() const override { return reach_; }
  void setReachability(NetworkReachability r) { reach_ = r; }

  std::vector<std::string> opened;

 private:
  NetworkReachability reach_;
};

// The machine's own answer: a local network when an interface other than loopback is up with an address.
// A desktop has no carrier network.
NetworkReachability platformReachability();

}  // namespace heist

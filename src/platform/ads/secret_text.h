// A text that must never reach a log, a message, the state dump or a file of ours: the advertising SDK key.
// Printing it shows only that it is set; the value comes out through reveal(), for the SDK call alone.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace heist {

class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string value) : value_(std::move(value)) {}
  SecretText(const SecretText&) = default;
  SecretText& operator=(const SecretText&) = default;
  SecretText(SecretText&& other) noexcept : value_(std::move(other.value_)) { other.wipe(); }
  SecretText& operator=(SecretText&& other) noexcept {
    if (this != &other) {
      wipe();
      value_ = std::move(other.value_);
      other.wipe();
    }
    return *this;
  }
  ~SecretText() { wipe(); }

  // For the one call that hands the key to the SDK. Never print or store what it returns.
  const std::string& reveal() const { return value_; }
  bool empty() const { return value_.empty(); }
  size_t size() const { return value_.size(); }
  friend bool operator==(const SecretText& a, const SecretText& b) { return a.value_ == b.value_; }

  // "(hidden, 86 characters)": enough to see that it is set.
  std::string masked() const {
    return value_.empty() ? "(not set)" : "(hidden, " + std::to_string(value_.size()) + " characters)";
  }
  friend std::ostream& operator<<(std::ostream& out, const SecretText& s) { return out << s.masked(); }

 private:
  // Overwrites the characters before the memory is given back.
  void wipe() {
    volatile char* p = value_.data();
    for (size_t i = 0; i < value_.size(); ++i) p[i] = 0;
    value_.clear();
  }
  std::string value_;
};

}  // namespace heist

// An event that a platform SDK raises and that behaviours subscribe to, with a subscription that ends the
// moment it is dropped. The SDK owns the event; each subscriber owns its subscriptions, so a behaviour that
// is destroyed (every scene reload destroys them all) can never be called again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace heist {

// Ends its subscription when reset or destroyed. Safe to outlive the event it came from.
class SdkSubscription {
 public:
  SdkSubscription() = default;
  SdkSubscription(SdkSubscription&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
  SdkSubscription& operator=(SdkSubscription&& other) noexcept {
    if (this != &other) {
      reset();
      cancel_ = std::exchange(other.cancel_, {});
    }
    return *this;
  }
  SdkSubscription(const SdkSubscription&) = delete;
  SdkSubscription& operator=(const SdkSubscription&) = delete;
  ~SdkSubscription() { reset(); }

  void reset() {
    if (cancel_) std::exchange(cancel_, {})();
  }
  bool active() const { return static_cast<bool>(cancel_); }

 private:
  template <class...>
  friend class SdkEvent;
  explicit SdkSubscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  std::function<void()> cancel_;
};

template <class... Args>
class SdkEvent {
 public:
  SdkEvent() : list_(std::make_shared<List>()) {}
  SdkEvent(const SdkEvent&) = delete;
  SdkEvent& operator=(const SdkEvent&) = delete;

  // Handlers take the event's values by reference: raising an event copies none of them.
  [[nodiscard]] SdkSubscription subscribe(std::function<void(const Args&...)> handler) {
    uint64_t id = list_->nextId++;
    list_->entries.push_back({id, std::move(handler)});
    std::weak_ptr<List> weak = list_;
    return SdkSubscription([weak, id] {
      if (auto list = weak.lock()) std::erase_if(list->entries, [id](const Entry& e) { return e.id == id; });
    });
  }

  // Calls every handler subscribed when the raise began and still subscribed when its turn comes, in the
  // order they subscribed. A handler may subscribe or unsubscribe others (or itself) meanwhile.
  void raise(const Args&... args) const {
    // Ids grow with each subscription and the list keeps that order, so "subscribed when the raise began" is
    // an id up to the last one handed out by then, and each turn is the first id past the one before.
    const uint64_t last = list_->nextId - 1;
    uint64_t after = 0;
    for (;;) {
      std::function<void(const Args&...)> handler;
      for (const Entry& e : list_->entries)
        if (e.id > after) {
          if (e.id <= last) {
            after = e.id;
            handler = e.handler;  // a copy: the handler may unsubscribe itself while it runs
          }
          break;
        }
      if (!handler) return;
      handler(args...);
    }
  }

  size_t subscriberCount() const { return list_->entries.size(); }

 private:
  struct Entry {
    uint64_t id;
    std::function<void(const Args&...)> handler;
  };
  struct List {
    std::vector<Entry> entries;
    uint64_t nextId = 1;
  };
  std::shared_ptr<List> list_;
};

}  // namespace heist

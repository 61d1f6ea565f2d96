#include "platform/ui/ui_button.h"

#include <algorithm>
#include <deque>

#include "platform/scene/behaviour.h"
#include "platform/scene/game_object.h"
#include "platform/ui/ui_system.h"

namespace heist {

HEIST_REGISTER(UIButton) {
  return std::move(describe<UIButton>("UIButton")
                       .base<UIRect>()
                       .field("colour", &UIButton::colour)
                       .field("image", &UIButton::image)
                       .field("interactable", &UIButton::interactable)
                       .field("onClick", &UIButton::onClick));
}

namespace {

// The behaviour of `target` that a call reaches: of the named kind, or the one that declares the operation.
Behaviour* callee(GameObject& target, const ButtonCall& call) {
  for (auto& c : target.components()) {
    if (c->destroyed() || !c->typeInfo().isBehaviour) continue;
    const TypeInfo& type = c->typeInfo();
    bool kindMatches = call.behaviour.empty() || type.name == call.behaviour || [&] {
      const TypeInfo* want = TypeRegistry::instance().find(call.behaviour);
      return want && type.isA(*want);
    }();
    if (kindMatches && type.findOperation(call.operation)) return static_cast<Behaviour*>(c.get());
  }
  return nullptr;
}

std::string operationsOf(const GameObject& target) {
  std::string s;
  for (auto& c : target.components()) {
    if (!c->typeInfo().isBehaviour) continue;
    std::string ops;
    for (const TypeInfo* t = &c->typeInfo(); t; t = t->base)
      for (const OperationInfo& op : t->operations) ops += (ops.empty() ? "" : ", ") + op.name;
    s += (s.empty() ? "" : "; ") + c->typeInfo().name + ": " + (ops.empty() ? "none" : ops);
  }
  return s.empty() ? "it has no behaviour" : "its behaviours' operations: " + s;
}

}  // namespace

void UIButton::track(Vec2 frameScale, bool animating) {
  // First seen standing still (shown since the scene was read): settled at once.
  const bool firstSeen = lastScale_.x < 0.0f;
  const bool same = glm::all(glm::lessThan(glm::abs(frameScale - lastScale_), Vec2(1e-4f)));
  if (animating)
    steadyFrames_ = 0;
  else if (firstSeen)
    steadyFrames_ = 2;
  else
    steadyFrames_ = same ? std::min(steadyFrames_ + 1, 1000) : 0;
  lastScale_ = frameScale;
}

bool UIButton::settled() const {
  if (lastScale_.x < 0.0f) return !UISystem::animating(*this);
  return steadyFrames_ >= 2 && lastScale_.x > 0.01f && lastScale_.y > 0.01f;
}

namespace {

// The copies of the lists being clicked, one for each click under way (a deque: a deeper one never moves a
// shallower one). They keep only handles and texts, so what they still hold after a click is harmless.
thread_local std::deque<std::vector<ButtonCall>> tClickLists;
thread_local size_t tClickDepth = 0;

struct ClickDepth {
  std::vector<ButtonCall>& calls;
  ClickDepth() : calls(tClickDepth < tClickLists.size() ? tClickLists[tClickDepth] : tClickLists.emplace_back()) {
    ++tClickDepth;
  }
  ~ClickDepth() { --tClickDepth; }
  ClickDepth(const ClickDepth&) = delete;
  ClickDepth& operator=(const ClickDepth&) = delete;
};

}  // namespace

bool UIButton::click() {
  if (!shown() || !interactable || !settled()) return false;
  ++clicks_;
  // Copied: an operation may destroy this button (a panel that closes itself) or change its list. Into a
  // list kept for clicks at this depth (an operation may click another button), so a tap in the middle of
  // a round takes no memory once a click of as many calls was made.
  ClickDepth depth;
  std::vector<ButtonCall>& calls = depth.calls;
  calls = onClick;
  for (const ButtonCall& call : calls) {
    GameObject* target = call.target.get();
    if (target == nullptr) continue;
    if (Behaviour* b = callee(*target, call))
      b->callOperation(call.operation);
    else
      throw std::logic_error("button \"" + object().path() + "\": \"" + target->path() +
                             "\" has no behaviour with the operation \"" + call.operation + "\"");
  }
  return true;
}

void FieldCodec<ButtonCall>::read(ButtonCall& out, const Json& v, LoadContext& ctx) {
  if (!v.is_object()) ctx.fail("expected " + typeName());
  for (auto& [key, value] : v.items()) {
    auto g = ctx.enter(key);
    if (key == "target") {
      FieldCodec<Ref<GameObject>>::read(out.target, value, ctx);
    } else if (key == "operation" || key == "behaviour") {
      FieldCodec<std::string>::read(key == "operation" ? out.operation : out.behaviour, value, ctx);
    } else if (key != "comment") {
      ctx.fail("a button call has \"target\", \"operation\" and, optionally, \"behaviour\"; not \"" + key + "\"");
    }
  }
  if (!v.contains("target") || v["target"].is_null())
    ctx.fail("a button call needs \"target\": the id of the object it calls");
  if (!v.contains("operation")) ctx.fail("a button call needs \"operation\": the name of the operation it calls");
  if (out.operation.empty()) {
    auto g = ctx.enter("operation");
    ctx.fail("the operation's name is empty");
  }
  if (!out.behaviour.empty() && TypeRegistry::instance().find(out.behaviour) == nullptr) {
    auto g = ctx.enter("behaviour");
    ctx.fail("unknown kind of behaviour \"" + out.behaviour + "\"");
  }
  // Checked once every object of the file exists and the target's reference is resolved (that deferred
  // step was queued first, by the target's codec).
  std::string at = ctx.path();
  ButtonCall* call = &out;
  const LoadContext* context = &ctx;
  ctx.defer([call, at, context] {
    GameObject& target = *call->target.get();
    if (Behaviour* found = callee(target, *call)) {
      if (!call->behaviour.empty()) return;
      for (auto& c : target.components())
        if (c.get() != found && c->typeInfo().isBehaviour && &c->typeInfo() != &found->typeInfo() &&
            c->typeInfo().findOperation(call->operation))
          context->failAt(at + "/operation", "both " + found->typeInfo().name + " and " + c->typeInfo().name +
                                                 " of \"" + target.path() + "\" declare \"" + call->operation +
                                                 "\": name one with \"behaviour\"");
      return;
    }
    std::string where = call->behaviour.empty() ? "no behaviour of \"" + target.path() + "\""
                                                : "\"" + target.path() + "\"'s " + call->behaviour;
    context->failAt(at + "/operation",
                    where + " declares an operation \"" + call->operation + "\" (" + operationsOf(target) + ")");
  });
}

Json FieldCodec<ButtonCall>::write(const ButtonCall& v) {
  Json j{{"target", FieldCodec<Ref<GameObject>>::write(v.target)}, {"operation", v.operation}};
  if (!v.behaviour.empty()) j["behaviour"] = v.behaviour;
  return j;
}

void UIButton::onAttach() {
  if (UISystem* ui = UISystem::of(scene())) ui->add(*this);
}

void UIButton::onDetach() {
  if (UISystem* ui = UISystem::of(scene())) ui->remove(*this);
}

}  // namespace heist

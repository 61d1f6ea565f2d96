#include "police/policeMenu.h"

#include "flow/Main.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene.h"

namespace heist {

Ref<policeMenu> policeMenu::main;

HEIST_REGISTER(policeMenu) {
  return std::move(describe<policeMenu>("policeMenu").field("timertext", &policeMenu::timertext));
}

void policeMenu::onCreate() { main = this; }

void policeMenu::showChildren(bool shown) {
  for (GameObject* c : object().children()) c->setActive(shown);
}

void policeMenu::StartTimer(int32_t time) {
  timer = time;
  showChildren(true);
  on = true;
  // One countdown at a time: a start while one runs restarts it from the new value, so it still takes one
  // step a second.
  if (running_ != 0) stopRoutine(running_);
  running_ = 0;
  running_ = startRoutine(TimerGoes());
}

Routine policeMenu::TimerGoes() {
  for (;;) {
    if (!on) co_return;
    timer = timer - 1;
    if (timertext) timertext->setText(std::to_string(timer));
    if (timer == 0 && on) {
      showChildren(false);
      on = false;
      if (Main* m = Main::main.get()) m->LoseLevel();
    }
    co_await seconds(1.0);
  }
}

void policeMenu::StopTimer() {
  if (running_ != 0) stopRoutine(running_);
  running_ = 0;
  on = false;
  showChildren(false);
}

}  // namespace heist

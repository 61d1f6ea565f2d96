/*
 * Makes three behaviour kinds loadable by name and has their hooks append to the one shared
 * hookLog, so a test reads back the order in which the loop called them. SceneFixture empties that
 * log when it is built, before a test creates any object. The label is what tells objects apart in
 * the log.
 */
#include "test_kinds.h"

#include "platform/scene/fields.h"
#include "platform/scene/scene.h"
#include "scene_fixture.h"

namespace heist::test {

HEIST_REGISTER(Recorder) {
  return describe<Recorder>("Recorder")
      .field("label", &Recorder::label, Need::Required)
      .field("target", &Recorder::target)
      .field("peer", &Recorder::peer)
      .field("targets", &Recorder::targets)
      .field("count", &Recorder::count)
      .field("speed", &Recorder::speed)
      .field("spawnOnFrame", &Recorder::spawnOnFrame)
      .field("spawnOnCreate", &Recorder::spawnOnCreate)
      .field("spawnTemplate", &Recorder::spawnTemplate)
      .operation("Ping", &Recorder::Ping);
}

void Recorder::onCreate() {
  hookLog().push_back(label + ":create");
  // Runs after the log line, so this object's create entry stands before any the copy writes.
  if (spawnOnCreate && spawnTemplate) scene().instantiate(*spawnTemplate);
}
void Recorder::onStart() { hookLog().push_back(label + ":start"); }
void Recorder::onFrame() {
  hookLog().push_back(label + ":frame");
  if (spawnOnFrame && spawnTemplate) {
    // Cleared before the copy is made, so later frames spawn nothing more.
    spawnOnFrame = false;
    scene().instantiate(*spawnTemplate);
  }
}
void Recorder::onPhysicsStep() { hookLog().push_back(label + ":step"); }
void Recorder::onDestroy() { hookLog().push_back(label + ":destroy"); }
// The frame number shows when the call arrived: label "a" in frame 12 gives "a:ping@12".
void Recorder::Ping() { hookLog().push_back(label + ":ping@" + std::to_string(scene().time().frameCount)); }

HEIST_REGISTER(FrameOnly) { return describe<FrameOnly>("FrameOnly").field("label", &FrameOnly::label); }
void FrameOnly::onFrame() { hookLog().push_back(label + ":frame"); }
HEIST_REGISTER(StepOnly) { return describe<StepOnly>("StepOnly").field("label", &StepOnly::label); }
void StepOnly::onPhysicsStep() { hookLog().push_back(label + ":step"); }

}  // namespace heist::test

// The hands' and impact sounds' flag rules, case by case, with no scene.
#include <gtest/gtest.h>

#include "hands/HandRules.h"

namespace heist::test {
using namespace heist::hands;

namespace {

TEST(HandRules, WhatMayBeTaken) {
  struct Case {
    TouchedItem item;
    bool taken;
  } cases[] = {
      {{true, false, true, false}, true},   // loot without ObjectsInfo: the tag decides
      {{false, false, true, true}, false},  // untagged, no ObjectsInfo
      {{false, true, true, true}, true},    // ObjectsInfo with both flags: taken even untagged
      {{true, true, true, false}, false},   // not interactable: never, whatever the tag
      {{true, true, false, true}, false},   // delivered (not usable)
  };
  for (auto& c : cases) EXPECT_EQ(checkTrigger(c.item), c.taken);
}

TEST(HandRules, ContactGrabGate) {
  EXPECT_TRUE(contactGrabGate(true, true, true, false));
  EXPECT_FALSE(contactGrabGate(false, true, true, false));  // input off
  EXPECT_FALSE(contactGrabGate(true, false, true, false));  // waiting after a release
  EXPECT_FALSE(contactGrabGate(true, true, false, false));  // not reaching
  EXPECT_FALSE(contactGrabGate(true, true, true, true));    // already holding
}

TEST(HandRules, ProximityGrab) {
  struct Case {
    bool info, usable, interactable, object1, hand, controller, joint, grabs;
  } cases[] = {
      {false, true, false, true, true, true, false, true},  {true, true, true, true, true, true, false, true},
      {true, true, false, true, true, true, false, false},   // not interactable
      {true, true, true, false, true, true, false, false},   // needs the tag "Object1"
      {false, true, true, true, false, true, false, false},  // not a hand
      {false, true, true, true, true, false, false, false},  // a "Hand" without a controller
      {false, true, true, true, true, true, true, false},    // the hand holds already
  };
  for (auto& c : cases)
    EXPECT_EQ(proximityGrab(c.info, c.usable, c.interactable, c.object1, c.hand, c.controller, c.joint), c.grabs);
}

TEST(HandRules, HoldingHandFrame) {
  struct Case {
    bool controls, hasJoint, released, jointPresent;
    HandFrame result;
  } cases[] = {
      {true, true, true, true, HandFrame::LetGo},
      {true, true, false, false, HandFrame::JointGone},
      {true, true, false, true, HandFrame::Nothing},
      {false, true, true, false, HandFrame::Nothing},  // input off: holds on, flags untouched
      {true, false, true, false, HandFrame::Nothing},
  };
  for (auto& c : cases) EXPECT_EQ(handFrame(c.controls, c.hasJoint, c.released, c.jointPresent), c.result);
}

TEST(ImpactRules, OneSoundByStrength) {
  struct Case {
    float speed, impact, knockout;
    bool playing, hits, impacts;
    ImpactSound sound;
  } cases[] = {
      {5.1f, 5, 10, false, true, true, ImpactSound::Impact},
      {11, 5, 10, false, true, true, ImpactSound::Hit},      // above both: the hit only
      {5, 5, 10, false, true, true, ImpactSound::None},      // exactly the threshold
      {11, 5, 10, true, true, true, ImpactSound::None},      // already playing: silent, not queued
      {11, 5, 10, false, false, true, ImpactSound::Impact},  // no hit clips: falls to the impact list
      {6, 10, 5, false, true, true, ImpactSound::Hit},       // thresholds are independent
      {11, 5, 10, false, false, false, ImpactSound::None},
  };
  for (auto& c : cases)
    EXPECT_EQ(impactSound(c.speed, c.impact, c.knockout, c.playing, c.hits, c.impacts), c.sound) << c.speed;
}

}  // namespace

}  // namespace heist::test

// The platform services a scene's behaviours reach: one set per process, owned by the program (or a
// test), outliving every scene load. A service that has no device here is a headless stand-in.
#pragma once

namespace heist {

struct GameTime;
class Input;
class SaveStore;
class Random;
class WallClock;
class Audio;
class AdsSdk;
class AnalyticsSdk;
class WebOpener;
class SceneManager;
class Settings;

struct Services {
  GameTime* time = nullptr;
  Input* input = nullptr;
  SaveStore* store = nullptr;
  Random* random = nullptr;
  WallClock* wallClock = nullptr;
  Audio* audio = nullptr;
  AdsSdk* ads = nullptr;
  AnalyticsSdk* analytics = nullptr;
  WebOpener* web = nullptr;
  SceneManager* scenes = nullptr;
  Settings* settings = nullptr;
  bool headless = true;
  bool debugDraw = false;
};

}  // namespace heist

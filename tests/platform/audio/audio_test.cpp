// Sound: the generated clips, reading WAV files, clips named in scene files, sources that play for their
// clip's length in game time, the mixer, and a game that runs silent when there is no device.
#include "platform/audio/audio.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

#include "audio_fixture.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/mixer.h"
#include "platform/audio/sound_device.h"
#include "platform/scene/behaviour.h"

namespace heist::test {

// Holds clip lists the way the impact sounds do.
class SoundLists : public Behaviour {
  HEIST_COMPONENT(SoundLists)
 public:
  // Scene files fill this from a JSON array of sound names; each name becomes a clip reference,
  // and the order of the array is kept.
  std::vector<ClipRef> Hits;
  Ref<AudioSource> SoundSource;
};

// The strings given here are the keys scene JSON must use, so renaming one breaks the scenes that
// name it, including those in the tests below.
HEIST_REGISTER(SoundLists) {
  return std::move(describe<SoundLists>("SoundLists")
                       .field("Hits", &SoundLists::Hits)
                       .field("SoundSource", &SoundLists::SoundSource));
}

namespace {

namespace fs = std::filesystem;

// A clip of exactly `seconds` at 1000 samples a second, every sample `level`.
ClipRef flatClip(const std::string& name, float seconds, float level = 0.5f, int rate = 1000) {
  // The cast cuts the product down to a whole number of samples: 0.25 s at 1000 gives 250, and
  // 0.003 s at 2000 gives 6.
  auto clip =
      std::make_shared<const AudioClip>(name, rate, std::vector<float>(static_cast<size_t>(seconds * rate), level));
  // Put in the shared library so that scene JSON can name the clip too, not just the caller
  // holding the reference.
  AudioClips::library().add(clip);
  return clip;
}

TEST(GeneratedSounds, EachLoadsAsAShortAudibleClip) {
  for (const char* name : {"hit1", "hit2", "impact1", "impact2", "jump", "coin", "alarm"}) {
    SCOPED_TRACE(name);
    fs::path file = AudioClips::library().directory() / (std::string(name) + ".wav");
    // An assertion, because the file_size call below throws when the file is missing.
    ASSERT_TRUE(fs::exists(file));
    EXPECT_LT(fs::file_size(file), 16u * 1024u);
    ClipRef clip = AudioClips::library().find(name);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), name);
    EXPECT_GT(clip->length(), 0.05f);
    EXPECT_LT(clip->length(), 1.0f);
    float peak = 0.0f;
    for (float s : clip->samples()) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.2f);
    EXPECT_LE(peak, 1.0f);
    // Faded in and out: no click at either end.
    EXPECT_LT(std::abs(clip->samples().front()), 0.01f);
    EXPECT_LT(std::abs(clip->samples().back()), 0.05f);
  }
}

TEST(ClipLibrary, AnotherFolderKeepsTheClipsAddedInCode) {
  AudioClips& library = AudioClips::library();
  // A copy, taken before the folder changes. The library is shared by the whole test program, so
  // the old folder has to come back for later tests.
  fs::path original = library.directory();
  ClipRef added = flatClip("added_in_code", 0.01f);
  // Loading it now makes the later miss meaningful: a clip already read from the old folder must
  // be forgotten too. Being the only assertion and standing before the switch, it cannot return
  // early with the wrong folder set.
  ASSERT_TRUE(library.find("hit1"));
  library.setDirectory(fs::temp_directory_path() / "heist_no_sounds_here");
  EXPECT_FALSE(library.find("hit1"));
  EXPECT_EQ(library.find("added_in_code"), added);
  library.setDirectory(original);
  EXPECT_TRUE(library.find("hit1"));
}

class WavFiles : public ::testing::Test {
 protected:
  fs::path write(const std::string& name, const std::vector<uint8_t>& bytes) {
    fs::path p = fs::temp_directory_path() / ("heist_wav_test_" + name + ".wav");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a test opens the file to read it.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    files_.push_back(p);
    return p;
  }
  // Runs after a failed assertion as well, so the temporary files go away however the test ends.
  ~WavFiles() override {
    for (auto& p : files_) fs::remove(p);
  }
  // A RIFF/WAVE image with a fmt chunk of the given layout and `data` as the samples.
  static std::vector<uint8_t> wav(int format, int channels, int rate, int bits, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> b;
    // Appends the low n bytes of v, lowest first, as RIFF wants: 8000 is 0x1F40, so with n = 4 it
    // becomes 40 1F 00 00.
    auto put = [&](uint32_t v, int n) {
      for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto tag = [&](const char* t) {
      for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
    };
    tag("RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 4 for "WAVE", 24 for the fmt chunk
    // and 8 for the data chunk's header make 36, plus the samples.
    put(static_cast<uint32_t>(36 + data.size()), 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(format, 2);
    put(channels, 2);
    put(rate, 4);
    // Bytes per second, then bytes per frame: 8000 Hz, 2 channels and 16 bits give 32000 and 4.
    put(rate * channels * bits / 8, 4);
    put(channels * bits / 8, 2);
    put(bits, 2);
    tag("data");
    put(static_cast<uint32_t>(data.size()), 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
  }
  std::vector<fs::path> files_;
};

TEST_F(WavFiles, StereoSixteenBitIsMixedToMono) {
  // Two frames: (16384, 0) and (-32768, -32768).
  fs::path p = write("stereo", wav(1, 2, 8000, 16, {0x00, 0x40, 0x00, 0x00, 0x00, 0x80, 0x00, 0x80}));
  // Samples are scaled by 32768 and the channels averaged: (0.5 + 0) / 2 = 0.25, and (-1 - 1) / 2
  // = -1. The clip keeps the file's own rate, so two frames last 2/8000 s.
  AudioClip clip = AudioClip::fromWav(p, "stereo");
  ASSERT_EQ(clip.frames(), 2u);
  EXPECT_EQ(clip.sampleRate(), 8000);
  EXPECT_FLOAT_EQ(clip.samples()[0], 0.25f);
  EXPECT_FLOAT_EQ(clip.samples()[1], -1.0f);
  EXPECT_FLOAT_EQ(clip.length(), 2.0f / 8000.0f);
}

TEST_F(WavFiles, BrokenFilesNameTheFileAndTheFault) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  // As long as a complete header, so it is the tags that are wrong and not the length.
  std::vector<uint8_t> notRiff(44, 'x');
  std::vector<uint8_t> noData = wav(1, 1, 8000, 16, {});
  // The RIFF header takes 12 bytes and the fmt chunk 24, so cutting at 36 removes the data chunk's
  // tag and size.
  noData.resize(36);  // the fmt chunk alone
  std::vector<uint8_t> runsPast = wav(1, 1, 8000, 16, {1, 2});
  // Byte 16 is the low byte of the fmt chunk's size, after the 12-byte RIFF header and the 4-byte
  // tag. The whole file has only 46 bytes.
  runsPast[16] = 200;  // the fmt chunk claims 200 bytes
  const Case cases[] = {
      {"notriff", notRiff, "not a RIFF/WAVE file"},
      {"float", wav(3, 1, 8000, 32, {0, 0, 0, 0}), "sample format 3 is not PCM"},
      {"bits24", wav(1, 1, 8000, 24, {0, 0, 0}), "24-bit samples"},
      {"channels6", wav(1, 6, 8000, 16, std::vector<uint8_t>(12)), "6 channels"},
      {"rate", wav(1, 1, 10, 16, {0, 0}), "sample rate 10"},
      {"nodata", noData, "no \"data\" chunk"},
      {"runspast", runsPast, "runs past the end"},
  };
  for (const Case& c : cases) {
    fs::path p = write(c.name, c.bytes);
    try {
      AudioClip::fromWav(p, c.name);
      ADD_FAILURE() << c.name << " was read";
    } catch (const std::runtime_error& e) {
      std::string m = e.what();
      // The message must hold the full path, not just the clip's name, so that someone can find
      // the bad file.
      EXPECT_NE(m.find(p.string()), std::string::npos) << m;
      EXPECT_NE(m.find(c.reason), std::string::npos) << m;
    }
  }
}

TEST_F(AudioFixture, ClipsAreNamedInSceneFiles) {
  load(R"({"objects": [{"id": "body", "name": "Body", "components": [
    {"type": "AudioSource", "clip": "jump", "volume": 0.5, "loop": false},
    {"type": "SoundLists", "Hits": ["hit1", "hit2"], "SoundSource": "body"}]}]})");
  auto* source = object("Body").get<AudioSource>();
  ASSERT_TRUE(source->clip());
  EXPECT_EQ(source->clip()->name(), "jump");
  EXPECT_FLOAT_EQ(source->volume, 0.5f);
  auto* lists = object("Body").get<SoundLists>();
  ASSERT_EQ(lists->Hits.size(), 2u);
  EXPECT_EQ(lists->Hits[1]->name(), "hit2");
  // The scene gives the object's id, "body", not its name, "Body"; the reference resolves to the
  // AudioSource component on that object.
  EXPECT_EQ(lists->SoundSource.get(), source);
  // Clips are loaded once and shared.
  EXPECT_EQ(lists->Hits[0], AudioClips::library().find("hit1"));
  // The state dump writes the name back.
  EXPECT_EQ(AudioSource::staticType().findField("clip")->write(*source), "jump");
}

TEST_F(AudioFixture, AnUnknownClipIsALoadErrorListingTheSounds) {
  std::string m = loadError(R"({"objects": [{"components": [{"type": "SoundLists", "Hits": ["hit1", "hti2"]}]}]})");
  // The path in the message ends in the index of the bad element: entry 0 is fine, entry 1 is
  // misspelt.
  EXPECT_NE(m.find("test.json: at /objects/0/components/0/Hits/1: no sound named \"hti2\""), std::string::npos) << m;
  EXPECT_NE(m.find("\"hit2\""), std::string::npos) << m;  // among the names on offer
  m = loadError(R"({"objects": [{"components": [{"type": "AudioSource", "clip": 3}]}]})");
  EXPECT_NE(m.find("/objects/0/components/0/clip: expected sound"), std::string::npos) << m;
  // A clip is looked up by its plain name and not as a path, so a name with folders in it is
  // simply unknown.
  m = loadError(R"({"objects": [{"components": [{"type": "AudioSource", "clip": "../sounds/hit1"}]}]})");
  EXPECT_NE(m.find("no sound named \"../sounds/hit1\""), std::string::npos) << m;
}

class SourceTiming : public AudioFixture {
 protected:
  void SetUp() override {
    // Must come before load(), which resolves clip names and fails on one the library does not
    // have.
    flatClip("quarter", 0.25f);
    load(R"({"objects": [{"name": "Player", "components": [{"type": "AudioSource", "clip": "quarter"}]},
                         {"name": "Looper", "components": [{"type": "AudioSource", "clip": "quarter", "loop": true}]},
                         {"name": "Siren", "active": false, "components": [{"type": "AudioSource", "clip": "quarter", "playOnAwake": true}]}]})");
  }
};

TEST_F(SourceTiming, IsPlayingForTheClipsLengthAfterPlay) {
  auto* source = object("Player").get<AudioSource>();
  // Time passes without a play() call, showing that this source does not start by itself.
  frames(3);
  EXPECT_FALSE(source->isPlaying());
  source->play();
  EXPECT_TRUE(source->isPlaying());
  // A frame is 1/60 s, so the 0.25 s clip ends after 15 frames: 12 fall short of that and 18 go
  // past it.
  frames(12);  // 0.2 s
  EXPECT_TRUE(source->isPlaying());
  frames(6);  // 0.3 s
  EXPECT_FALSE(source->isPlaying());
  // Played again: from the start.
  source->play();
  // Had the second play carried on from the first one's start, 0.5 s would have passed and the
  // sound would be over.
  frames(12);
  EXPECT_TRUE(source->isPlaying());
  source->stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->plays(), 2u);
}

TEST_F(SourceTiming, LoopingSourcePlaysUntilStopped) {
  auto* source = object("Looper").get<AudioSource>();
  source->play();
  // Two seconds, eight times the length of the clip.
  frames(120);
  EXPECT_TRUE(source->isPlaying());
  source->stop();
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(SourceTiming, ANewClipStopsTheSoundUnderWay) {
  auto* source = object("Player").get<AudioSource>();
  source->play();
  source->setClip(AudioClips::library().find("hit1"));
  EXPECT_FALSE(source->isPlaying());
  source->play();
  EXPECT_TRUE(source->isPlaying());
  source->setClip(nullptr);
  source->play();  // nothing to play
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(SourceTiming, ActivityStopsAndStartsSounds) {
  auto* siren = object("Siren").get<AudioSource>();
  EXPECT_FALSE(siren->isPlaying());  // inactive at start: not awake yet
  // Activating the object wakes the source for the first time, and playOnAwake then starts it
  // without a call to play().
  object("Siren").setActive(true);
  EXPECT_TRUE(siren->isPlaying());
  object("Siren").setActive(false);
  EXPECT_FALSE(siren->isPlaying());
}

TEST_F(SourceTiming, PlaysAreLoggedWithClipSourceAndTime) {
  Audio audio(Audio::Options{.openDevice = false});
  // The services hold a plain pointer to this local object, so it is cleared at the end of the
  // test, before the object is destroyed.
  services.audio = &audio;
  frames(6);
  object("Player").get<AudioSource>()->play();
  object("Siren").setActive(true);
  ASSERT_EQ(audio.playLog().size(), 2u);
  EXPECT_EQ(audio.playLog()[0].clip, "quarter");
  EXPECT_EQ(audio.playLog()[0].source, "Player");
  // Six frames of 1/60 s: the log records game time, not the clock on the wall.
  EXPECT_NEAR(audio.playLog()[0].time, 0.1, 1e-6);
  EXPECT_EQ(audio.playLog()[1].source, "Siren");
  nlohmann::json state = audio.stateJson();
  EXPECT_EQ(state["device"], false);
  EXPECT_EQ(state["plays"].size(), 2u);
  EXPECT_EQ(state["plays"][0]["clip"], "quarter");
  services.audio = nullptr;
}

// The log names the object where it is when it sounds: renamed or moved under another since its last
// play, the next record says so, and the older records keep what they said.
TEST_F(SourceTiming, PlaysNameTheSourceWhereItIsNow) {
  Audio audio(Audio::Options{.openDevice = false});
  services.audio = &audio;
  auto* source = object("Player").get<AudioSource>();
  GameObject& looper = object("Looper");
  struct Step {
    const char* name;
    GameObject* parent;
    const char* logged;
  } steps[] = {{"Player", nullptr, "Player"},
               {"Robber", nullptr, "Robber"},
               {"Robber", &looper, "Looper/Robber"},
               {"Robber/", nullptr, "Robber/"},
               {"Player", nullptr, "Player"}};
  // One source makes all the plays, so a name remembered from an earlier play would show up as a
  // wrong record. The steps change the name alone, the parent alone, then both; a slash within a
  // name is logged as it stands.
  for (const Step& s : steps) {
    source->object().setName(s.name);
    source->object().setParent(s.parent);
    source->play();
  }
  ASSERT_EQ(audio.playLog().size(), std::size(steps));
  for (size_t i = 0; i < std::size(steps); ++i) EXPECT_EQ(audio.playLog()[i].source, steps[i].logged) << i;
  services.audio = nullptr;
}

// --- The output. ---

TEST(Mixer, AddsVoicesAtTheirVolumeAndDropsThemAtTheEnd) {
  Mixer mixer(1000, 2);
  uint32_t a = mixer.start(flatClip("m1", 0.004f, 0.5f), 0.5f, false);  // 4 frames of 0.25
  uint32_t b = mixer.start(flatClip("m2", 0.002f, 0.2f), 1.0f, false);  // 2 frames of 0.2
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  // Left uninitialised: the zeros expected in the last two frames are there only if the mixer
  // writes silence after its voices end.
  float out[12];
  mixer.mix(out, 6);
  // Both voices sound for two frames, 0.5 * 0.5 + 0.2 * 1.0 = 0.45; then the first is alone at
  // 0.25 for two more.
  const float expected[6] = {0.45f, 0.45f, 0.25f, 0.25f, 0.0f, 0.0f};
  for (int f = 0; f < 6; ++f) {
    EXPECT_NEAR(out[2 * f], expected[f], 1e-6f) << "frame " << f;
    EXPECT_EQ(out[2 * f], out[2 * f + 1]);  // the same on both channels
  }
  EXPECT_EQ(mixer.voices(), 0u);
  EXPECT_FALSE(mixer.playing(a));
}

TEST(Mixer, ResamplesLoopsAndClamps) {
  Mixer mixer(2000, 1);
  // At half the output rate a clip lasts twice as many output frames.
  uint32_t slow = mixer.start(flatClip("half", 0.004f, 0.5f, 1000), 1.0f, false);
  std::vector<float> out(10);
  mixer.mix(out.data(), 10);
  // Four samples at 1000 fill output frames 0 to 7 at 2000. Frame 7 falls at clip position 3.5,
  // past the last sample, and must still have the full level instead of sliding towards silence.
  EXPECT_NEAR(out[7], 0.5f, 1e-6f);
  EXPECT_EQ(out[8], 0.0f);
  EXPECT_FALSE(mixer.playing(slow));

  uint32_t loop = mixer.start(flatClip("loop", 0.003f, 0.9f, 2000), 1.0f, true);
  mixer.start(flatClip("loud", 0.003f, 0.9f, 2000), 1.0f, false);
  mixer.mix(out.data(), 10);
  EXPECT_EQ(out[0], 1.0f);  // 1.8 clamped
  // The loud clip ended after 6 frames, while the looping one, just as long, has wrapped round and
  // is on its own.
  EXPECT_NEAR(out[9], 0.9f, 1e-6f);
  EXPECT_TRUE(mixer.playing(loop));
  mixer.masterVolume = 0.5f;
  mixer.mix(out.data(), 10);
  EXPECT_NEAR(out[5], 0.45f, 1e-6f);
  mixer.stop(loop);
  EXPECT_EQ(mixer.voices(), 0u);
}

TEST(AudioOutput, SilentWhenSwitchedOff) {
  Audio audio(Audio::Options{.openDevice = false});
  EXPECT_FALSE(audio.hasDevice());
  EXPECT_EQ(audio.silentReason(), "sound switched off");
  // Voice 0 means that nothing is sounding, yet the play is still logged, so the log can be
  // checked on a machine without sound.
  EXPECT_EQ(audio.play(AudioClips::library().find("coin"), 1.0f, false, 1.5, "Main"), 0u);
  EXPECT_EQ(audio.playLog().size(), 1u);
  // A caller may hand back the 0 it got from play(), so stopping it has to be harmless.
  audio.stop(0);
}

// Changes an environment variable for one test.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    // The old value is copied because setenv may invalidate the pointer from getenv. The flag
    // tells a variable that was unset from one set to an empty string, so the destructor can
    // restore either.
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    setenv(name, value, 1);
  }
  ~EnvVar() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(AudioOutput, SilentWithNoDeviceAndTheGameRunsOn) {
  // Declared before the Audio object, so the variable is set when SDL is started and is restored
  // only after the Audio object is gone.
  EnvVar driver("SDL_AUDIODRIVER", "no_such_driver");
  Audio audio;
  EXPECT_FALSE(audio.hasDevice());
  EXPECT_FALSE(audio.silentReason().empty());
  EXPECT_EQ(audio.play(AudioClips::library().find("alarm"), 1.0f, true, 0.0, "Alarm"), 0u);
  EXPECT_EQ(audio.playLog().size(), 1u);
}

// Where nothing could play, the game does not ask SDL (whose ALSA back end would print a page of errors).
TEST(SoundDevice, IsLookedForWhereASoundServerOrCardWouldBe) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folders.
  const std::filesystem::path root = std::filesystem::temp_directory_path() / ("heist-snd-" + std::to_string(getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "snd-none");
  std::filesystem::create_directories(root / "snd-card");
  std::filesystem::create_directories(root / "snd-capture");
  std::filesystem::create_directories(root / "run-pulse" / "pulse");
  std::filesystem::create_directories(root / "run-empty");
  // ALSA ends a playback device's name in "p" and a capture device's in "c". Ordinary files stand
  // in for devices and the socket, so the probe has to go by names and places.
  std::ofstream(root / "snd-card" / "pcmC0D0p").put('x');
  std::ofstream(root / "snd-card" / "controlC0").put('x');
  std::ofstream(root / "snd-capture" / "pcmC0D0c").put('x');
  std::ofstream(root / "run-pulse" / "pulse" / "native").put('x');
  // An empty optional is a variable that is not set. Each case that expects a device offers just
  // one sign of it, so each sign must be enough alone.
  const struct {
    const char* what;
    std::optional<std::string> driver, server, runtime;
    const char* devices;
    bool found;
  } cases[] = {
      {"nothing at all", {}, {}, {}, "snd-none", false},
      {"a missing device folder", {}, {}, {}, "no-such-folder", false},
      {"a capture device only", {}, {}, (root / "run-empty").string(), "snd-capture", false},
      {"a playback device", {}, {}, {}, "snd-card", true},
      {"a sound server's socket", {}, {}, (root / "run-pulse").string(), "snd-none", true},
      {"a sound server by address", {}, "tcp:host", {}, "snd-none", true},
      {"a driver the person chose", "dummy", {}, {}, "snd-none", true},
  };
  for (const auto& c : cases) {
    SoundDeviceProbe p;
    p.audioDriver = c.driver;
    p.pulseServer = c.server;
    p.runtimeDir = c.runtime;
    p.deviceFolder = root / c.devices;
    // An empty answer means a device is worth trying; otherwise the text is the reason for
    // silence.
    const std::string why = whyNoSoundDevice(p);
    EXPECT_EQ(why.empty(), c.found) << c.what << ": " << why;
    if (!c.found) {
      // A result of 0 from rfind with position 0 means that the text starts with this prefix.
      EXPECT_EQ(why.rfind("no sound device: ", 0), 0u) << why;
    }
  }
  std::filesystem::remove_all(root);
}

TEST(AudioOutput, DummyDeviceConsumesSilently) {
  EnvVar driver("SDL_AUDIODRIVER", "dummy");
  Audio audio;
  ASSERT_TRUE(audio.hasDevice()) << audio.silentReason();
  EXPECT_EQ(audio.silentReason(), "");
  // Looped, so the voice cannot run out by itself before the volume and stop calls below reach it.
  uint32_t voice = audio.play(AudioClips::library().find("alarm"), 1.0f, true, 0.0, "Alarm");
  EXPECT_NE(voice, 0u);
  audio.setVolume(voice, 0.5f);
  audio.setMasterVolume(0.8f);
  audio.stop(voice);
}

}  // namespace
}  // namespace heist::test

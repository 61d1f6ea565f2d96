// Reading scene files: JSON a level designer can read and edit. Objects with ids, names, tags, layers,
// transforms, components and children; prefab instances with per-instance overrides; templates that the
// game copies at run time. A bad file fails with a LoadError naming file and line and column (syntax) or the
// JSON path of the bad value; a scene is never started half-read.
//
// Scene files are content that players share and download, so a load reads only what it should: prefab paths
// stay inside the content folder (links followed before the check), only regular files of a bounded size are
// read, and the nesting of a file and the number of objects one load builds are bounded, each with a message.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/load_context.h"
#include "platform/scene/scene.h"

namespace heist {

// How much one load may read and build. The shipped island is some 800 objects in files of under 100 KB; the
// limits leave a designer room many times over and stop a hostile file long before memory or the stack runs out.
struct LoadLimits {
  uintmax_t maxFileBytes = 8u << 20;    // one file
  uintmax_t maxTotalBytes = 32u << 20;  // every file one load reads
  size_t maxJsonDepth = 200;            // lists and objects inside each other, in one file
  size_t maxObjectDepth = 64;           // objects inside objects (children, prefab roots), over all files
  size_t maxObjects = 50000;            // objects one load builds, templates and prefab copies included
  size_t maxComponents = 200000;        // components one load builds
};

// What went wrong reading a JSON text, without the file's name: `line` and `column` are 0 when the fault is
// not at one place (the file is missing, too large, not a regular file).
class JsonFileError : public std::runtime_error {
 public:
  JsonFileError(std::string reason, size_t line = 0, size_t column = 0)
      : std::runtime_error(reason), line(line), column(column) {}
  size_t line;
  size_t column;
};

// Reads a whole file that must be a regular file (never a folder, device or pipe) of at most `maxBytes`.
// Throws JsonFileError.
std::string readRegularFile(const std::filesystem::path& file, uintmax_t maxBytes);

// Parses JSON with the nesting bounded; a number too large for the parser (1e400) is an error at its place.
// `comments` allows // and /* */ notes. Throws JsonFileError.
nlohmann::json parseJsonText(std::string_view text, size_t maxDepth, bool comments = false);

// Reads and parses a JSON file within the limits; a fault names file, line and column. Throws LoadError.
nlohmann::json readJsonFile(const std::filesystem::path& file, const LoadLimits& limits = {});

// The content folder a file belongs to: the nearest folder above it (or its own) that holds scenes.json, else
// the file's own folder. Prefabs a scene names must lie inside it. Absolute and with links resolved.
std::filesystem::path contentFolderOf(const std::filesystem::path& file);

// `path` (links resolved, so it need not exist as written) lies inside `folder` (resolved the same way).
bool isInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder);

// Builds a scene from a file, ready to start (no hook has run yet; call Scene::start()). Prefabs must lie in
// `contentFolder` (default: contentFolderOf(file)).
std::unique_ptr<Scene> loadSceneFile(const std::filesystem::path& file, Services& services,
                                     const std::optional<std::filesystem::path>& contentFolder = std::nullopt,
                                     const LoadLimits& limits = {});

// The same from an already parsed document; `file` names it in messages and is where relative prefab
// paths start.
std::unique_ptr<Scene> loadScene(const nlohmann::json& doc, const std::filesystem::path& file, Services& services,
                                 const std::optional<std::filesystem::path>& contentFolder = std::nullopt,
                                 const LoadLimits& limits = {});

}  // namespace heist

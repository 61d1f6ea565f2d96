// Reading scene files: JSON a level designer can read and edit. Objects with ids, names, tags, layers,
// transforms, components and children; prefab instances with per-instance overrides; templates that the
// game copies at run time. A bad file fails with a LoadError naming file and line and column (syntax) or the
// JSON path of the bad value; a scene is never started half-read.
#pragma once

#include <filesystem>
#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/load_context.h"
#include "platform/scene/scene.h"

namespace heist {

// Parses a JSON file; a syntax error names file, line and column.
nlohmann::json readJsonFile(const std::filesystem::path& file);

// Builds a scene from a file, ready to start (no hook has run yet; call Scene::start()).
std::unique_ptr<Scene> loadSceneFile(const std::filesystem::path& file, Services& services);

// The same from an already parsed document; `file` names it in messages and is where relative prefab
// paths start.
std::unique_ptr<Scene> loadScene(const nlohmann::json& doc, const std::filesystem::path& file, Services& services);

}  // namespace heist

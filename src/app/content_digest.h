// The digest of the game's content a run plays: every file of the content folder (scenes, prefabs, settings,
// sounds) by its path inside the folder and its bytes, and the scene file when it lies outside the folder.
// A recording names it so that a replay can tell it is playing the content the session was played on.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace heist {

// Sixteen lowercase hexadecimal digits. Throws std::runtime_error naming a file that cannot be read.
std::string contentDigest(const std::filesystem::path& contentFolder,
                          const std::optional<std::filesystem::path>& sceneFile = std::nullopt);

// The scene file as a recording names it: relative to the content folder when it lies inside it ("scenes/x.json"),
// else absolute.
std::filesystem::path sceneInContent(const std::filesystem::path& contentFolder,
                                     const std::filesystem::path& sceneFile);

}  // namespace heist

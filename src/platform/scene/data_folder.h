// The user's own data folder, where the save file, the events file and the user's settings live. Only ever a
// folder of the user's: with neither XDG_DATA_HOME nor HOME set there is none (never a shared one like /tmp,
// where one user's files would stand in another's way or be read by them).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace heist {

// $XDG_DATA_HOME/island-heist (when XDG_DATA_HOME is absolute; a relative one is invalid by the XDG rules and is
// ignored, as other programs do), else $HOME/.local/share/island-heist (HOME absolute), else none.
std::optional<std::filesystem::path> userDataFolder();

// The one line that says there is none, for `what` ("the save file") and what to set instead ("--save FILE").
std::string noDataFolderMessage(const std::string& what, const std::string& instead);

}  // namespace heist

// File-system steps around the save file: making its folder, setting a bad file aside, syncing a folder.
// Internal to the store; SaveStore and defaultSavePath own the paths they pass in.
#pragma once

#include <filesystem>
#include <string>

namespace heist::store_files {

// `"/a/b/progress.db"`: a path quoted for messages.
std::string quoted(const std::filesystem::path& p);

// Creates `folder` (and its parents) unless it exists. Throws StoreError naming `file` and the reason.
void ensureFolder(const std::filesystem::path& folder, const std::filesystem::path& file);

// Moves `file` and its -wal, -shm and -journal companions to `<file>.corrupt-YYYYMMDD-HHMMSS` (with "-2", "-3"...
// when that name is taken), never overwriting anything. Returns the new name of the file itself. Throws StoreError
// when a move fails: the game must not start fresh over a file it could not keep.
std::filesystem::path setAside(const std::filesystem::path& file);

// Makes a file created, renamed or removed in `folder` survive a power cut. Best effort.
void syncFolder(const std::filesystem::path& folder);

}  // namespace heist::store_files

#pragma once
// Where a backup of translated work goes. A backup that holds work is never
// replaced, and no backup ever takes the name of a master's own backup.
#include "core/platform/name_resolution.hpp"

#include <functional>
#include <string_view>
#include <string>

namespace rune {

// The master's file the name is, other than the master itself: its backup
// DICTION.BAK, the memory of texts DICTION.PO or the memory's backup
// DICTION.OLD beside it (the same file, or the same name in the master's
// folder, letters compared without case); empty for any other name. No
// dictionary, PO file, copy or backup may be written there.
std::string_view masters_file(const std::string& path);
inline bool is_master_backup(const std::string& path) { return !masters_file(path).empty(); }

// The preferred name, or, where a file of that name holds work of its own
// (holds_work says so) or the name is a master's backup, the first of
// preferred.1, preferred.2, ... that is free or holds none. A Failure when a
// thousand names are taken.
std::string backup_name_for(const std::string& preferred, const std::function<bool(const std::string& path)>& holds_work,
                            NewName new_name = NewName::upper_case);

} // namespace rune

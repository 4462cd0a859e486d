#pragma once
// Where a backup of translated work goes. A backup that holds work is never
// replaced, and no backup ever takes the name of a master's own backup.
#include "core/platform/name_resolution.hpp"

#include <functional>
#include <string>

namespace rune {

// Whether the name is one of a master's backups (DICTION.BAK beside the
// master, compared as the file system compares names): no dictionary or
// backup may be written there.
bool is_master_backup(const std::string& path);

// The preferred name, or, where a file of that name holds work of its own
// (holds_work says so) or the name is a master's backup, the first of
// preferred.1, preferred.2, ... that is free or holds none. A Failure when a
// thousand names are taken.
std::string backup_name_for(const std::string& preferred, const std::function<bool(const std::string& path)>& holds_work,
                            NewName new_name = NewName::upper_case);

} // namespace rune

/*
 * Joins an archive's path and a member's name with '!': "a.zip" and "b.exe" give "a.zip!b.exe".
 */
#include "archives/archive_reader.h"

namespace brasq::archives {

std::string JoinMemberPath(std::string_view archive, std::string_view member) {
  std::string path;
  path.reserve(archive.size() + 1 + member.size());
  path.append(archive).append(1, '!').append(member);
  return path;
}

}  // namespace brasq::archives

#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "fresh_process.h"

namespace vantorix_test {

// Runs `body` in a forked child in `folder` as another user (the tests run as root) and returns
// its exit status; 91 when the identity could not be taken.
template <typename Body>
int runAsUser(uid_t uid, gid_t gid, std::vector<gid_t> groups, const std::filesystem::path& folder,
              Body body) {
  return runInFreshProcess(folder, [&] {
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(gid, gid, gid) != 0 ||
        ::setresuid(uid, uid, uid) != 0)
      return 91;
    return body();
  });
}

// Runs `body` in a forked child in `folder` as an ordinary user, whom file permissions stop: the
// superuser becomes nobody (65534), anyone else stays who they are.
template <typename Body>
int runAsOrdinaryUser(const std::filesystem::path& folder, Body body) {
  if (::geteuid() != 0) return runInFreshProcess(folder, body);
  return runAsUser(65534, 65534, {}, folder, body);
}

// Why the ordinary user of runAsOrdinaryUser cannot reach the folders the tests make in the
// temporary folder, or "" when they can. A superuser's private TMPDIR (mode 0700) shuts that user
// out of all of them; `makeFiles` asks also for the right to make files in the temporary folder.
inline std::string whyOrdinaryUserCannotUseTemp(bool makeFiles = false) {
  if (::geteuid() != 0) return "";
  namespace fs = std::filesystem;
  const fs::path temp = fs::absolute(fs::temp_directory_path());
  std::vector<fs::path> steps;  // from the root down to the temporary folder
  for (fs::path p = temp; !p.empty(); p = p.parent_path()) {
    steps.insert(steps.begin(), p);
    if (p == p.parent_path()) break;
  }
  const int code = runAsUser(65534, 65534, {}, "/", [&] {
    for (std::size_t i = 0; i < steps.size() && i < 80; ++i) {
      const int need = makeFiles && i + 1 == steps.size() ? X_OK | W_OK : X_OK;
      if (::access(steps[i].c_str(), need) != 0) return static_cast<int>(i) + 1;
    }
    return 0;
  });
  if (code == 0) return "";
  std::ostringstream why;
  why << "the temporary folder " << temp.string()
      << " is out of reach of nobody (uid 65534), the ordinary user this test runs as";
  if (code >= 1 && code <= static_cast<int>(steps.size())) {
    const fs::path& step = steps[code - 1];
    struct stat info {};
    ::stat(step.c_str(), &info);
    why << ": it cannot " << (step == temp && makeFiles ? "make files in " : "enter ")
        << step.string() << " (mode " << std::oct << std::setw(4) << std::setfill('0')
        << (info.st_mode & 07777) << std::dec << ", owner uid " << info.st_uid << ")";
  }
  why << ". Run the tests with TMPDIR set to a folder everyone may enter"
      << (makeFiles ? " and write" : "") << ", such as /tmp (mode 1777).";
  return why.str();
}

}  // namespace vantorix_test

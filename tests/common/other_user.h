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
  fs::path step;
  for (const fs::path& part : temp) steps.push_back(step /= part);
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
    const fs::path& stop = steps[code - 1];
    struct stat info {};
    ::stat(stop.c_str(), &info);
    why << ": it cannot " << (stop == temp && makeFiles ? "make files in " : "enter ")
        << stop.string() << " (mode " << std::oct << std::setw(4) << std::setfill('0')
        << (info.st_mode & 07777) << std::dec << ", owner uid " << info.st_uid << ")";
  }
  why << ". Run the tests with TMPDIR set to a folder everyone may enter"
      << (makeFiles ? " and write" : "") << ", such as /tmp (mode 1777).";
  return why.str();
}

// The rows of a table test that run as the ordinary user: where the temporary folder is out of
// that user's reach they are left out, and the test ends skipped, naming them and why.
class OrdinaryUserRows {
 public:
  // True when the row is to be left out.
  bool leaveOut(bool ordinaryUser, const std::string& row) {
    if (!ordinaryUser || _unreachable.empty()) return false;
    _leftOut += (_leftOut.empty() ? "rows \"" : ", \"") + row + "\"";
    return true;
  }
  // "" when every row ran.
  std::string why() const { return _leftOut.empty() ? "" : _leftOut + " not run: " + _unreachable; }

 private:
  std::string _unreachable = whyOrdinaryUserCannotUseTemp();
  std::string _leftOut;
};

}  // namespace vantorix_test

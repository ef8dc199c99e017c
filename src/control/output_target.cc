#include "control/output_target.h"

#include <utility>
#include <vector>

#include "control/own_files.h"

namespace vantomir {

OutputTargets::OutputTargets(FileSystem& fs) {
  for (const std::string& name : OwnFileNames()) {
    // An own file that is a link is written at its target, and its new
    // version goes beside that.
    std::vector<std::string> places = {fs.Examine(name).resolved};
    if (name.ends_with(".tmp")) {
      const PathFacts base = fs.Examine(name.substr(0, name.size() - 4));
      if (!base.resolved.empty()) places.push_back(base.resolved + ".tmp");
    }
    own_.emplace_back(name, std::move(places));
  }
}

std::string OutputTargets::Refuse(FileSystem& fs, const std::string& file) const {
  const PathFacts target = fs.Examine(file);
  using Kind = PathFacts::Kind;
  if (target.kind == Kind::kDirectory) return "it is a directory";
  if (target.kind == Kind::kOther) return "it is not a regular file (a device, a FIFO or a socket)";
  if (target.kind == Kind::kLinkToNothing) return "it is a symbolic link that leads to nothing";
  if (!target.directoryExists) return "its directory " + target.directory + " does not exist";
  for (const auto& [name, places] : own_) {
    for (const std::string& place : places) {
      if (!place.empty() && SamePath(place, target.resolved)) {
        return "it would replace " + name + ", a file of Vantomir's own in this directory";
      }
    }
  }
  // The name as given, and the file a link leads to.
  for (const std::string& name : {file, target.resolved}) {
    if (const std::string own = OwnNameOf(name); !own.empty()) {
      return "it bears the name of " + own + ", a file of Vantomir's own, which no output takes in any directory";
    }
  }
  if (!target.directoryWritable) return "its directory " + target.directory + " is not writable";
  return {};
}

std::string RefuseOutputTarget(FileSystem& fs, const std::string& file) { return OutputTargets(fs).Refuse(fs, file); }

}  // namespace vantomir

#include "support/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "base/failure.h"

namespace vantomir::testing {

ScopedTempDir::ScopedTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vantomir-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& name, const std::string& contents) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + name);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

std::map<std::string, std::string> HistoryRecordsByKey() {
  std::map<std::string, std::string> kept;
  const struct {
    const char* name;
    std::size_t length, key, first;
  } files[] = {{"ESTATS.DAT", 35, 25, 1}, {"TINSTATS.DAT", 35, 15, 0}, {"TONSTATS.DAT", 25, 15, 0}};
  for (const auto& f : files) {
    const std::string bytes = ReadFile(f.name);
    for (std::size_t at = f.first * f.length; at + f.length <= bytes.size(); at += f.length) {
      kept[std::string(f.name) + " " + bytes.substr(at, f.key)] = bytes.substr(at + f.key, f.length - f.key);
    }
  }
  return kept;
}

std::map<std::string, std::string> DirectoryTree() {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(".")) {
    const std::string path = entry.path().string();
    if (entry.is_symlink()) {
      files[path] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      files[path] = ReadFile(path);
    } else if (entry.is_directory()) {
      files[path] = "(directory)";
    }
  }
  return files;
}

bool FileExists(const std::string& name) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(name, ignored));
}

bool AnyTemporaryFile() {
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (entry.path().extension() == ".tmp") return true;
  }
  return false;
}

int FailureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const Failure& failure) {
    return failure.code;
  }
  return 0;
}

std::string DosLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

std::string Columns(const std::vector<std::pair<int, std::string>>& pieces) {
  std::string line;
  for (const auto& [column, text] : pieces) {
    const std::size_t at = static_cast<std::size_t>(column - 1);
    if (line.size() < at) line.resize(at, ' ');
    line.resize(at);
    line += text;
  }
  return line;
}

void Utf8Locale() { ::setenv("LC_ALL", "C.UTF-8", 1); }

bool TestingAnotherBuild() {
  const char* command = std::getenv("VANTOMIR_TEST_COMMAND");
  return command != nullptr && *command != '\0';
}

namespace {

// A copy of the program in a directory of its own that every user may enter,
// made once and removed when the tests end.
const std::string& BinaryForAnyUser() {
  static const struct Copy {
    Copy() {
      std::string pattern = "/tmp/vantomir-bin-XXXXXX";
      if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
      directory = pattern;
      path = directory + "/vantomir";
      std::filesystem::copy_file(VANTOMIR_BINARY, path);
      std::filesystem::permissions(directory, std::filesystem::perms(0755));
      std::filesystem::permissions(path, std::filesystem::perms(0755));
    }
    ~Copy() {
      std::error_code ignored;
      std::filesystem::remove_all(directory, ignored);
    }
    std::string directory;
    std::string path;
  } copy;
  return copy.path;
}

}  // namespace

ProgramResult RunVantomir(const std::string& directory, const std::vector<std::string>& arguments,
                          const std::string& input) {
  ChildOptions options;
  if (!input.empty()) {
    options.setUp = [&input] {
      // Fits the pipe's buffer: the inputs of the tests are a few keys.
      int keys[2];
      if (::pipe(keys) != 0) ::_exit(127);
      ssize_t ignored = ::write(keys[1], input.data(), input.size());
      (void)ignored;
      ::close(keys[1]);
      ::dup2(keys[0], 0);
      ::close(keys[0]);
    };
  }
  return RunVantomirWith(directory, arguments, options);
}

ProgramResult RunVantomirWith(const std::string& directory, const std::vector<std::string>& arguments,
                              const ChildOptions& options) {
  const std::string binary = options.anyUser ? BinaryForAnyUser() : std::string(VANTOMIR_BINARY);
  int fromChild[2];
  int errorsFromChild[2];
  if (::pipe(fromChild) != 0 || ::pipe(errorsFromChild) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::close(null);
    ::dup2(fromChild[1], 1);
    ::dup2(errorsFromChild[1], 2);
    for (int fd : {fromChild[0], fromChild[1], errorsFromChild[0], errorsFromChild[1]}) ::close(fd);
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    ::unsetenv("NO_COLOR");
    ::setenv("TERM", "dumb", 1);
    // The command line's texts are the code page's bytes unless a test's
    // setUp gives a locale of its own.
    for (const char* locale : {"LC_ALL", "LC_CTYPE", "LANG"}) ::unsetenv(locale);
    // What the test process ignores or blocks, the child would inherit.
    for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::alarm(60);
    // VANTOMIR_TEST_COMMAND runs another build instead, e.g. the Windows
    // one under Wine: "wine /path/to/vantomir.exe".
    std::vector<std::string> words;
    if (const char* command = std::getenv("VANTOMIR_TEST_COMMAND"); command != nullptr && *command != '\0') {
      std::istringstream split(command);
      for (std::string word; split >> word;) words.push_back(word);
    } else {
      words.push_back(binary);
    }
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (options.setUp) options.setUp();
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fromChild[1]);
  ::close(errorsFromChild[1]);
  ProgramResult result;
  // Both streams at once, so that neither can fill its pipe and stall the child.
  struct pollfd streams[2] = {{fromChild[0], POLLIN, 0}, {errorsFromChild[0], POLLIN, 0}};
  std::string* texts[2] = {&result.output, &result.errors};
  char buffer[65536];
  for (int open = 2; open > 0;) {
    if (::poll(streams, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (int i = 0; i < 2; ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      ssize_t n = ::read(streams[i].fd, buffer, sizeof buffer);
      if (n > 0) texts[i]->append(buffer, static_cast<std::size_t>(n));
      // Standard output closed early once enough is read, as by `vantomir | head`.
      const bool enough = i == 0 && n > 0 && result.output.size() >= options.readLimit;
      if (n == 0 || (n < 0 && errno != EINTR) || enough) {
        ::close(streams[i].fd);
        streams[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}

void FaultInjectingFileSystem::Step(const char* kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++count_;
  log_.emplace_back(kind);
  if (!failKind_.empty()) {
    if (failKind_ == kind && ++kindCount_ == failAt_) throw Failure{FailureCodeForErrno(errno_)};
    return;
  }
  if (failAt_ != 0 && (count_ == failAt_ || (sticky_ && count_ > failAt_))) {
    throw Failure{FailureCodeForErrno(errno_)};
  }
}

void FaultInjectingFileSystem::Named(const char* kind, const std::string& name) {
  const bool slow = !slowSuffix_.empty() && name.size() >= slowSuffix_.size() &&
                    name.compare(name.size() - slowSuffix_.size(), slowSuffix_.size(), slowSuffix_) == 0;
  if (slow) std::this_thread::sleep_for(pause_);
  std::lock_guard<std::mutex> lock(mutex_);
  names_.push_back(std::string(kind) + " " + name);
}

FileHandle FaultInjectingFileSystem::OpenRead(const std::string& name) {
  Named("open", name);
  Step("open");
  return inner_.OpenRead(name);
}
FileHandle FaultInjectingFileSystem::Create(const std::string& name) {
  Named("open", name);
  Step("open");
  return inner_.Create(name);
}
FileHandle FaultInjectingFileSystem::CreateExclusive(const std::string& name) {
  Named("open", name);
  Step("open");
  return inner_.CreateExclusive(name);
}
FileHandle FaultInjectingFileSystem::OpenAppend(const std::string& name) {
  Named("open", name);
  Step("open");
  return inner_.OpenAppend(name);
}
std::string FaultInjectingFileSystem::LinkTarget(const std::string& name) {
  Step("stat");
  return inner_.LinkTarget(name);
}
void FaultInjectingFileSystem::CopyOwnerAndMode(FileHandle file, const std::string& like) {
  Step("chmod");
  inner_.CopyOwnerAndMode(file, like);
}
std::size_t FaultInjectingFileSystem::Read(FileHandle file, char* buffer, std::size_t n) {
  Step("read");
  return inner_.Read(file, buffer, n);
}
std::size_t FaultInjectingFileSystem::ReadAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t n) {
  Step("read");
  return inner_.ReadAt(file, offset, buffer, n);
}
void FaultInjectingFileSystem::Write(FileHandle file, const char* data, std::size_t n) {
  Step("write");
  inner_.Write(file, data, n);
}
void FaultInjectingFileSystem::Sync(FileHandle file) {
  Step("fsync");
  inner_.Sync(file);
}
void FaultInjectingFileSystem::Close(FileHandle file) {
  // A close that fails still releases the handle, as close(2) does.
  try {
    Step("close");
  } catch (...) {
    inner_.Close(file);
    throw;
  }
  inner_.Close(file);
}
void FaultInjectingFileSystem::Remove(const std::string& name) {
  Step("remove");
  inner_.Remove(name);
}
void FaultInjectingFileSystem::Truncate(const std::string& name, std::uint64_t size) {
  Step("truncate");
  inner_.Truncate(name, size);
}
void FaultInjectingFileSystem::Rename(const std::string& from, const std::string& to) {
  Named("rename", to);
  Step("rename");
  inner_.Rename(from, to);
}
void FaultInjectingFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  Named("rename", to);
  Step("rename");
  inner_.RenameNoReplace(from, to);
}
bool FaultInjectingFileSystem::IsDirectory(const std::string& name) {
  Step("stat");
  return inner_.IsDirectory(name);
}
std::vector<std::string> FaultInjectingFileSystem::ListDirectory(const std::string& directory) {
  Step("list");
  return inner_.ListDirectory(directory);
}
std::optional<FileHandle> FaultInjectingFileSystem::CreateUnnamed(const std::string& directory) {
  Named("open", directory + "/");
  Step("open");
  return inner_.CreateUnnamed(directory);
}
void FaultInjectingFileSystem::NameUnnamed(FileHandle file, const std::string& name) {
  Named("rename", name);
  Step("rename");
  inner_.NameUnnamed(file, name);
}
FileHandle FaultInjectingFileSystem::CreateHeld(const std::string& name) {
  Named("open", name);
  Step("open");
  return inner_.CreateHeld(name);
}
void FaultInjectingFileSystem::RenameHeld(FileHandle file, const std::string& from, const std::string& to) {
  Named("rename", to);
  Step("rename");
  inner_.RenameHeld(file, from, to);
}
bool FaultInjectingFileSystem::RemoveUnheld(const std::string& name) {
  Step("remove");
  return inner_.RemoveUnheld(name);
}
void FaultInjectingFileSystem::SyncDirectory() {
  Named("sync", ".");
  Step("fsync");
  inner_.SyncDirectory();
}
void FaultInjectingFileSystem::SyncDirectoryOf(const std::string& name) {
  Step("fsync");
  inner_.SyncDirectoryOf(name);
}
void FaultInjectingFileSystem::LockDirectory() {
  Step("lock");
  inner_.LockDirectory();
}

}  // namespace vantomir::testing

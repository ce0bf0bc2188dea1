// LoadLibraryW and its companions over the system's dynamic loader, and the
// attach frames through which a module's start-up makes its load fail.
//
// A module handle is the dynamic loader's handle, which glibc makes the
// object's link map: the handle that dlopen answers and the link map that
// dladdr1 and dlinfo answer for the same object are one pointer.
#include <winbase.h>

#include <qo_loader.h>
#include <qo_utf.h>

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One LoadLibraryW in progress on this thread. A module's start-up may load
// another module, so the frames nest; a start-up marks the innermost one.
struct AttachFrame {
  AttachFrame* outer;
  bool failed;
};

// Trivially destructible, so that it can be used while the thread's
// destructors run at exit.
thread_local AttachFrame* innermostFrame = nullptr;

class FrameScope {
 public:
  FrameScope() : frame_{innermostFrame, false} { innermostFrame = &frame_; }
  FrameScope(const FrameScope&) = delete;
  FrameScope& operator=(const FrameScope&) = delete;
  ~FrameScope() { innermostFrame = frame_.outer; }
  bool failed() const { return frame_.failed; }

 private:
  AttachFrame frame_;
};

// An object of this library, to find the library's own link map by.
const char kAnchor = 0;

void* AsHandle(HMODULE module) { return static_cast<void*>(module); }
HMODULE AsModule(void* handle) { return static_cast<HMODULE>(handle); }

template <class T>
T FailWith(DWORD code, T result) {
  SetLastError(code);
  return result;
}

// dlerror's state is per thread; a failure leaves it set until read.
void* Open(const std::string& file, int flags) {
  void* handle = dlopen(file.c_str(), flags);
  if (handle == nullptr) dlerror();
  return handle;
}

bool IsFile(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string Join(const std::string& directory, const std::string& leaf) {
  if (!directory.empty() && directory.back() == '/') return directory + leaf;
  return directory + "/" + leaf;
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  std::string_view tail = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// The shared-object file name for the last component of a module name.
std::string MapLeaf(std::string_view leaf) {
  // As on the platform, a name without an extension is a ".dll".
  if (leaf.find('.') == std::string_view::npos) return "lib" + std::string(leaf) + ".so";
  if (leaf.size() > 4 && EndsWithNoCase(leaf, ".dll")) {
    return "lib" + std::string(leaf.substr(0, leaf.size() - 4)) + ".so";
  }
  return std::string(leaf);
}

struct ModuleFile {
  std::string name;  // a bare file name to search for, or a path
  bool bare;
};

ModuleFile MapModuleName(LPCWSTR moduleName) {
  std::string name = qo::Utf16ToUtf8(moduleName);
  std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return {MapLeaf(name), true};
  return {name.substr(0, slash + 1) + MapLeaf(std::string_view(name).substr(slash + 1)), false};
}

std::string ExecutablePath() {
  std::string path(4096, '\0');
  ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(length));
  return path;
}

void AppendExecutableDirectory(std::vector<std::string>& directories) {
  std::string path = ExecutablePath();
  std::size_t slash = path.rfind('/');
  if (slash != std::string::npos) directories.push_back(path.substr(0, slash == 0 ? 1 : slash));
}

std::string WithoutTrailingSlash(std::string directory) {
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return directory;
}

// The directory that QO_SYSTEM_DIRECTORY names, searched in place of the
// machine's default directories and the loader's cache; null when unset.
const char* SystemDirectoryOverride() {
  const char* directory = std::getenv("QO_SYSTEM_DIRECTORY");
  return directory != nullptr && *directory != '\0' ? directory : nullptr;
}

// Leaves out what follows the stand-in's own directory in the loader's list:
// the machine's default directories, which come after LD_LIBRARY_PATH and the
// RUNPATH ($ORIGIN), so that what the machine has installed is never found.
void DropDefaultDirectories(void* self, std::vector<std::string>& directories,
                            std::size_t first) {
  std::string origin(PATH_MAX + 1, '\0');
  if (dlinfo(self, RTLD_DI_ORIGIN, origin.data()) != 0) {
    dlerror();
    directories.resize(first);
    return;
  }
  origin = WithoutTrailingSlash(origin.c_str());
  std::size_t end = first;
  for (std::size_t i = first; i < directories.size(); ++i) {
    if (WithoutTrailingSlash(directories[i]) == origin) end = i + 1;
  }
  directories.resize(end);
}

// The directories the dynamic loader searches for dependencies of the
// stand-in library: LD_LIBRARY_PATH, its RUNPATH with $ORIGIN expanded, the
// default directories (or QO_SYSTEM_DIRECTORY in their place).
void AppendStandInSearchPath(std::vector<std::string>& directories) {
  void* self = AsHandle(qo::ModuleContaining(&kAnchor));
  Dl_serinfo size;
  if (self == nullptr || dlinfo(self, RTLD_DI_SERINFOSIZE, &size) != 0) {
    dlerror();
    return;
  }
  // The record ends in an array whose room the loader has just measured.
  auto storage = std::make_unique<std::max_align_t[]>(size.dls_size / sizeof(std::max_align_t) + 1);
  auto* info = reinterpret_cast<Dl_serinfo*>(storage.get());
  info->dls_size = size.dls_size;
  info->dls_cnt = size.dls_cnt;
  if (dlinfo(self, RTLD_DI_SERINFO, info) != 0) {
    dlerror();
    return;
  }
  std::size_t first = directories.size();
  for (unsigned int i = 0; i < info->dls_cnt; ++i) {
    directories.emplace_back(info->dls_serpath[i].dls_name);
  }
  if (const char* system = SystemDirectoryOverride()) {
    DropDefaultDirectories(self, directories, first);
    directories.emplace_back(system);
  }
}

struct Opened {
  void* handle;
  DWORD error;  // why there is no handle
};

constexpr DWORD kFound = ERROR_SUCCESS;
constexpr DWORD kNotFound = ERROR_MOD_NOT_FOUND;
constexpr DWORD kNotLoadable = ERROR_BAD_EXE_FORMAT;

Opened OpenPath(const std::string& path, int flags) {
  void* handle = Open(path, flags);
  if (handle != nullptr) return {handle, kFound};
  bool found = (flags & RTLD_NOLOAD) == 0 && IsFile(path);
  return {nullptr, found ? kNotLoadable : kNotFound};
}

Opened OpenBare(const std::string& leaf, int flags) {
  if (void* loaded = Open(leaf, flags | RTLD_NOLOAD)) return {loaded, kFound};
  std::vector<std::string> directories;
  AppendExecutableDirectory(directories);
  AppendStandInSearchPath(directories);
  for (const std::string& directory : directories) {
    std::string path = Join(directory, leaf);
    if (IsFile(path)) return OpenPath(path, flags);
  }
  // What is left of the loader's search is its cache, which stands for the
  // machine's directories too.
  if (SystemDirectoryOverride() != nullptr) return {nullptr, kNotFound};
  void* handle = Open(leaf, flags);
  return {handle, handle != nullptr ? kFound : kNotFound};
}

Opened OpenModule(LPCWSTR moduleName, int flags) {
  ModuleFile file = MapModuleName(moduleName);
  return file.bare ? OpenBare(file.name, flags) : OpenPath(file.name, flags);
}

}  // namespace

namespace qo {

bool FailInnermostLoad() noexcept {
  if (innermostFrame == nullptr) return false;
  innermostFrame->failed = true;
  return true;
}

HMODULE ModuleContaining(const void* address) noexcept {
  Dl_info info;
  link_map* map = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) return nullptr;
  return AsModule(map);
}

std::string ModuleFileName(HMODULE module) {
  link_map* map = nullptr;
  if (module != nullptr && dlinfo(AsHandle(module), RTLD_DI_LINKMAP, &map) != 0) {
    dlerror();
    return {};
  }
  // The executable's own link map has no name.
  if (map == nullptr || map->l_name == nullptr || *map->l_name == '\0') return ExecutablePath();
  return map->l_name;
}

void* FindOwnSymbol(HMODULE module, const char* name) noexcept {
  void* symbol = dlsym(AsHandle(module), name);
  link_map* map = nullptr;
  if (symbol == nullptr || dlinfo(AsHandle(module), RTLD_DI_LINKMAP, &map) != 0) {
    dlerror();
    return nullptr;
  }
  return ModuleContaining(symbol) == AsModule(map) ? symbol : nullptr;
}

}  // namespace qo

HMODULE LoadLibraryW(LPCWSTR fileName) {
  if (fileName == nullptr || *fileName == 0) {
    return FailWith<HMODULE>(ERROR_INVALID_PARAMETER, nullptr);
  }
  try {
    FrameScope frame;
    Opened opened = OpenModule(fileName, RTLD_NOW | RTLD_LOCAL);
    if (opened.handle == nullptr) return FailWith<HMODULE>(opened.error, nullptr);
    if (frame.failed()) {
      // Runs the module's shut-down, which knows that its start-up failed.
      dlclose(opened.handle);
      return FailWith<HMODULE>(ERROR_DLL_INIT_FAILED, nullptr);
    }
    return AsModule(opened.handle);
  } catch (const std::bad_alloc&) {
    return FailWith<HMODULE>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  }
}

BOOL FreeLibrary(HMODULE module) {
  if (module == nullptr) return FailWith<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  if (dlclose(AsHandle(module)) != 0) {
    dlerror();
    return FailWith<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  }
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  if (module == nullptr) return FailWith<FARPROC>(ERROR_INVALID_HANDLE, nullptr);
  // Null is an ordinal too.
  if (reinterpret_cast<std::uintptr_t>(procName) < 0x10000) {
    return FailWith<FARPROC>(ERROR_PROC_NOT_FOUND, nullptr);
  }
  void* symbol = qo::FindOwnSymbol(module, procName);
  if (symbol == nullptr) return FailWith<FARPROC>(ERROR_PROC_NOT_FOUND, nullptr);
  return reinterpret_cast<FARPROC>(symbol);
}

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
  try {
    void* handle = nullptr;
    if (moduleName == nullptr) {
      handle = dlopen(nullptr, RTLD_NOW);
    } else if (*moduleName != 0) {
      handle = OpenModule(moduleName, RTLD_NOW | RTLD_NOLOAD).handle;
    }
    if (handle == nullptr) return FailWith<HMODULE>(ERROR_MOD_NOT_FOUND, nullptr);
    // Only looked up: the reference that dlopen counted is given back.
    dlclose(handle);
    return AsModule(handle);
  } catch (const std::bad_alloc&) {
    return FailWith<HMODULE>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  }
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  try {
    std::string path = qo::ModuleFileName(module);
    if (path.empty()) return FailWith<DWORD>(ERROR_MOD_NOT_FOUND, 0);
    if (fileName == nullptr || size == 0) return FailWith<DWORD>(ERROR_INSUFFICIENT_BUFFER, 0);
    // The platform always answers a full path; a module opened by a relative
    // one is named from the working directory, as the loader opened it.
    std::error_code unknownDirectory;
    std::filesystem::path full = std::filesystem::absolute(path, unknownDirectory);
    std::u16string wide = qo::Utf8ToUtf16Lenient(unknownDirectory ? path : full.string());
    std::size_t kept = std::min<std::size_t>(wide.size(), size - 1);
    std::copy_n(wide.data(), kept, fileName);
    fileName[kept] = 0;
    if (kept < wide.size()) return FailWith<DWORD>(ERROR_INSUFFICIENT_BUFFER, size);
    return static_cast<DWORD>(kept);
  } catch (const std::bad_alloc&) {
    return FailWith<DWORD>(ERROR_NOT_ENOUGH_MEMORY, 0);
  }
}

#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

namespace btq::testing {

// A fresh directory under the system's temporary directory, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "btqcfg-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The full name of a file in the directory.
  std::string File(std::string_view name) const { return (path_ / name).string(); }
  // The directory's name with a separator at its end.
  std::string Dir() const { return path_.string() + "/"; }

  void Write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Read(std::string_view name) const { return ReadFile(File(name)); }
  bool Exists(std::string_view name) const { return std::filesystem::exists(File(name)); }

  // Every file in a directory, by name, with its bytes.
  using Listing = std::map<std::string, std::string>;
  static Listing ListDirectory(const std::string& directory) {
    Listing listing;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      listing[entry.path().filename().string()] = ReadFile(entry.path().string());
    }
    return listing;
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path path_;
};

}  // namespace btq::testing

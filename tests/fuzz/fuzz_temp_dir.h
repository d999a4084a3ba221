// A private temporary directory for a fuzz target, removed when the process
// ends normally.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

struct FuzzTempDir {
  explicit FuzzTempDir(const std::string& name)
      : path(std::filesystem::temp_directory_path() /
             ("quenfold-fuzz-" + name + "-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(path);
  }
  ~FuzzTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  FuzzTempDir(const FuzzTempDir&) = delete;
  FuzzTempDir& operator=(const FuzzTempDir&) = delete;

  std::filesystem::path path;
};

#include "app/session/safe_file.h"

#include "lib/core/streams.h"

SafeOutputFile::SafeOutputFile(const std::string& name, const std::string& prefix)
    : target_(prefix + name), temporary_(prefix + name + ".tmp") {
  file_ = std::fopen(temporary_.c_str(), "w");
  if (file_ == nullptr) {
    std::fprintf(stderr, "\ncan't open %s \n", target_.c_str());
    CoreBell();
  }
}

SafeOutputFile::~SafeOutputFile() {
  if (file_ != nullptr) std::fclose(file_);
  if (!committed_) std::remove(temporary_.c_str());
}

bool SafeOutputFile::Commit() {
  if (file_ == nullptr) return false;
  bool ok = std::fflush(file_) == 0;
  ok = std::ferror(file_) == 0 && ok;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (ok) ok = std::rename(temporary_.c_str(), target_.c_str()) == 0;
  if (!ok) {
    std::remove(temporary_.c_str());
    return false;
  }
  committed_ = true;
  return true;
}

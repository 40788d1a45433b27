// The owner of one open stream.  The destructor closes a stream left open
// without checking it (a fatal code or an exception is already on its way
// then); Close checks every write and the close itself and raises fatal code 3
// with the file's name and the system's reason when one of them failed.
#pragma once

#include <cstdio>
#include <string>
#include <utility>

class FileOwner {
 public:
  FileOwner() = default;
  // name, when given, is the one a failed write reports; else the path the
  // system knows for the stream.
  explicit FileOwner(FILE* file, std::string name = std::string())
      : file_(file), name_(std::move(name)) {}
  ~FileOwner() { reset(); }
  FileOwner(FileOwner&& other) noexcept : file_(other.release()), name_(std::move(other.name_)) {}
  FileOwner& operator=(FileOwner&& other) noexcept {
    if (this != &other) {
      reset(other.release());
      name_ = std::move(other.name_);
    }
    return *this;
  }
  FileOwner(const FileOwner&) = delete;
  FileOwner& operator=(const FileOwner&) = delete;

  FILE* get() const { return file_; }
  explicit operator bool() const { return file_ != nullptr; }
  // Gives the stream up without closing it.
  FILE* release() {
    FILE* file = file_;
    file_ = nullptr;
    return file;
  }
  // Closes the stream held (without checking it) and takes file instead.
  void reset(FILE* file = nullptr) {
    if (file_ != nullptr) std::fclose(file_);
    file_ = file;
  }
  // Flushes and closes: 0 when every write and the close succeeded, else the
  // error number of the first failure.  Nothing is held afterwards.
  int CloseChecked();
  // CloseChecked, raising fatal code 3 on a failure.  Nothing held: no-op.
  void Close();

 private:
  FILE* file_ = nullptr;
  std::string name_;
};

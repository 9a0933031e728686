// Writing a file so that a failure never leaves a broken file or destroys an existing one.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace platform {

// What the writers built on AtomicFile throw when commit(Existing::Keep) found the target
// there: a file that appeared under the name meanwhile, kept as it is. what() names it.
class TargetExistsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Opens a temporary file beside `target` (same folder, so the final rename stays on one
// file system) under a short name of its own (".mottlecast-XXXXXX.part"), so any target name
// the folder allows works. The first AtomicFile of a program in a folder also removes the
// temporary files of that shape older than a day that a program stopped hard left there.
// Write through file(), then commit() renames it over the target. If the object is destroyed
// without a successful commit(), the temporary file is removed and the target is left exactly
// as it was.
class AtomicFile {
 public:
  // What commit() does when the target exists by then.
  enum class Existing { Replace, Keep };

  explicit AtomicFile(std::string target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // False when the temporary file could not be created; error() says why.
  bool isOpen() const { return file_ != nullptr; }
  std::FILE* file() { return file_; }
  const std::string& temporaryPath() const { return tempPath_; }
  const std::string& targetPath() const { return target_; }

  // Gives the file exactly `mode` (0755 for a program), whatever the umask; the target gets it
  // with the commit. False (with error()) when the file is not open or the mode cannot be set.
  bool setPermissions(mode_t mode);

  // Flushes, closes and renames into place. False (with error()) on any failure, in
  // which case the temporary file is gone and the target untouched. With Existing::Keep a
  // target that exists at that moment (made by anyone, even just now) is kept and commit()
  // fails with targetExisted() true: the check and the rename are one step.
  bool commit(Existing existing = Existing::Replace);
  bool targetExisted() const { return targetExisted_; }
  // Closes and removes the temporary file; the target is untouched.
  void discard();

  const std::string& error() const { return error_; }
  // The system's error number of that failure (0 when it gave none).
  int errorNumber() const { return errorNumber_; }

  // Removes, in folder, the regular files of the current user named like this class's
  // temporary files whose last change is at least maxAgeSeconds old; nothing else is touched.
  static void RemoveStaleTemporaries(const std::string& folder, long long maxAgeSeconds);

 private:
  std::string target_;
  std::string tempPath_;
  std::FILE* file_ = nullptr;
  std::string error_;
  int errorNumber_ = 0;
  bool targetExisted_ = false;
};

}  // namespace platform

// A file that could not be written, with the system's reason, so a caller can tell a failure
// that every later file in the same folder would meet again (a full disk) from one of its own.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// What the file writers throw when the system refused a write; what() names the file and the
// system's words for the reason.
class WriteFailure : public std::runtime_error {
 public:
  WriteFailure(const std::string& what, int errorNumber) : std::runtime_error(what), errorNumber_(errorNumber) {}
  // The errno the system gave (0 when it gave none).
  int ErrorNumber() const { return errorNumber_; }
  // Whether any later file written to the same folder would fail the same way.
  bool Recurs() const;

 private:
  int errorNumber_;
};

// Whether a write that failed with errorNumber fails for every file of the folder alike: the
// disk or the user's quota is full, the folder is gone, read-only or not ours to write in.
bool FailureRecursInFolder(int errorNumber);

// "<what> \"<path>\": <the system's words for errorNumber>" ("write failed" for 0).
std::string SystemErrorText(const std::string& what, const std::string& path, int errorNumber);

}  // namespace platform

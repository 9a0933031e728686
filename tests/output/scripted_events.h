// Conversion events for the engine's tests: every question and notice is recorded and
// answered from a script, the way a user answers the message box.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "output/conversion_events.h"

namespace output::testing {

// One thing a run put before the user.
struct Shown {
  enum class Kind {
    Question,  // "overwrite this file?": path is the file
    Notice,    // acknowledged with OK: code and text
    Finish,    // the end of the run, offering to open the folder: code and text
  };
  Kind kind;
  NoticeCode code = NoticeCode::Finished;
  std::string text;
  std::string path;
};

class ScriptedEvents : public ConversionEvents {
 public:
  // The answers to the coming questions, notices and finishes, in turn (Yes when empty); a
  // finish answered Yes or YesToAll opens the folder.
  std::deque<OverwriteAnswer> replies;
  std::vector<Shown> shown;
  std::vector<std::string> named;
  std::vector<std::string> written;
  std::vector<std::string> opened;
  int events = 0;
  // Runs at every event pump with its count.
  std::function<void(int)> onEvent;

  OverwriteAnswer AskOverwrite(const std::string& path) override {
    shown.push_back({Shown::Kind::Question, NoticeCode::Finished, {}, path});
    return Next();
  }
  void Notify(const Notice& notice) override {
    shown.push_back({Shown::Kind::Notice, notice.Code, notice.Text, {}});
    Next();
  }
  void Finished(const Notice& notice, const std::string& folder) override {
    shown.push_back({Shown::Kind::Finish, notice.Code, notice.Text, {}});
    const OverwriteAnswer answer = Next();
    if (answer == OverwriteAnswer::Yes || answer == OverwriteAnswer::YesToAll) opened.push_back(folder);
  }
  void LetEventsRun() override {
    ++events;
    if (onEvent) onEvent(events);
  }
  void FileNamed(const std::string& path) override { named.push_back(path); }
  void FileWritten(const std::string& path) override { written.push_back(path); }

  // How many of one kind were shown.
  int Count(Shown::Kind kind) const {
    int n = 0;
    for (const Shown& s : shown) n += s.kind == kind ? 1 : 0;
    return n;
  }

 private:
  OverwriteAnswer Next() {
    if (replies.empty()) return OverwriteAnswer::Yes;
    const OverwriteAnswer next = replies.front();
    replies.pop_front();
    return next;
  }
};

}  // namespace output::testing

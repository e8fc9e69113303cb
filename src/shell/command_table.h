#pragma once
// The program's named commands: name → mode and body. Synchronous bodies run
// inside the dispatch on the window's thread; asynchronous ones run as one
// task on the task runtime and read their arguments inside it.
#include <functional>
#include <map>
#include <string>

#include "core/reply.h"

namespace tarvenix {

class TaskRuntime;

enum class CommandMode { Sync, Async };

using CommandBody = std::function<Reply(const Json& args)>;

class CommandTable {
 public:
  void add(std::string name, CommandMode mode, CommandBody body);

  // Answers a request for a name of the table (now or, for an asynchronous
  // command, when its task ends) and returns true; returns false for a name
  // the table does not hold, answering nothing. Names match exactly.
  bool dispatch(const std::string& name, const Json& args, Responder respond, TaskRuntime& runtime) const;

  bool contains(const std::string& name) const { return entries_.count(name) != 0; }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    CommandMode mode;
    CommandBody body;
  };
  std::map<std::string, Entry> entries_;
};

}  // namespace tarvenix

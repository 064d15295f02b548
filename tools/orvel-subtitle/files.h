// Every file the tool reads whole and every file it writes, with errors that
// name the file and the system's reason. A regular file is replaced in one
// step (a temporary beside it, forced to storage, moved over it, keeping its
// mode and owner), so that the file already there is never lost; a device or
// a FIFO is written into as it is; a directory, a block device or a socket is
// refused. Interrupted work leaves no temporary behind.
#pragma once

#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

namespace tool {

// "No space left on device" and the like, for `error` (an errno value).
std::string SystemReason(int error);

// Refuses, with a message naming it, a path that is not a regular file a
// whole-file read can take: a directory, a FIFO, a device (nothing blocks).
void CheckReadableFile(const std::string& path);
std::string ReadFile(const std::string& path);

class OutputFile {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& path() const { return path_; }
  // Where a writer that opens the file itself (libpng) writes: the temporary,
  // or the target when it is written into as it is.
  const std::string& temporary_path() const { return fill_path_; }
  void Write(std::string_view bytes);
  // Puts the file in place; a failure leaves the earlier file as it was.
  void Commit();

 private:
  friend void CommitTogether(std::initializer_list<OutputFile*> files);
  void Flush();
  void MoveInPlace();

  enum class Kind { kReplaced, kInPlace, kSpecial, kInStaging };
  std::string path_, target_, fill_path_;
  Kind kind_ = Kind::kReplaced;
  int fd_ = -1;
  bool committed_ = false;
};

// Files that belong together (an index and its stream): each is made whole
// and forced to storage first, then all are moved in place with nothing
// between the moves, an interruption waiting until they are done.
void CommitTogether(std::initializer_list<OutputFile*> files);

// A directory of files that belong together (an XML and its pictures). The
// files are made in a directory of their own beside it, which takes the
// place of the earlier one in one step; files it holds that `owned` does not
// claim are kept. Where that cannot be done (a mount point, a parent that
// takes no new directory, files of others in it) the new files are made
// inside it and moved in one by one, `last` after all the others.
class OutputDirectory {
 public:
  OutputDirectory(std::string path, std::function<bool(const std::string& name)> owned, std::string last = "");
  ~OutputDirectory();
  OutputDirectory(const OutputDirectory&) = delete;
  OutputDirectory& operator=(const OutputDirectory&) = delete;

  const std::string& path() const { return path_; }
  // Where the files are made until Commit.
  const std::string& staging() const { return staging_; }
  void Commit();

 private:
  // Makes the staging directory in `beside`: 0, or the system's error.
  int MakeStaging(const std::string& beside);
  void CommitOneByOne();
  std::string path_, staging_, last_;
  std::function<bool(const std::string&)> owned_;
  int lock_ = -1;
  bool whole_ = false, existed_ = false, committed_ = false;
};

// A directory of the tool's own under the system's temporary directory, for
// files it makes and reads back; removed with everything in it when dropped
// or when the tool is interrupted.
class ScratchDirectory {
 public:
  // `in_memory`: in /dev/shm where the system has one, for files read back at once.
  explicit ScratchDirectory(bool in_memory = false);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int lock_ = -1;
};

// SIGINT, SIGTERM and SIGHUP remove the temporaries of the work in progress and
// end the process with 128 plus the signal's number; a file-size limit makes
// writes fail with a message instead of killing the process. Called once,
// before any thread starts.
void RemoveTemporariesOnInterrupt();

// Holds an interruption back while it lives: for a step that must not be cut
// in two (a save whose temporaries the tool cannot name).
class Uninterrupted {
 public:
  Uninterrupted();
  ~Uninterrupted();
  Uninterrupted(const Uninterrupted&) = delete;
  Uninterrupted& operator=(const Uninterrupted&) = delete;
};

}  // namespace tool

// What every writer of the command-line tool does to each kind of target, and
// what a full disk, a file-size limit, a thread limit and a signal leave.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "support/shell.h"
#include "support/temp_dir.h"

namespace orvel::testing {
namespace {

namespace fs = std::filesystem;

const std::string kOld = "old content\n";

struct Writer {
  const char* name;
  const char* output;  // the target's name in the case's directory
  bool directory;
  const char* arguments;   // OUT stands for the target
  const char* stale = "";  // a picture of an earlier, longer export (STALE in a setup)
};

const Writer kWriters[] = {
    {"library save (import)", "out.xml", false, "import in.srt -o OUT"},
    {"SRT", "out.srt", false, "export doc.xml -o OUT"},
    {"WebVTT", "out.vtt", false, "export doc.xml -o OUT"},
    {"ASS", "out.ass", false, "export doc.xml -o OUT"},
    {".sup", "out.sup", false, "export doc.xml -o OUT --canvas 720x576"},
    {".idx", "out.idx", false, "export doc.xml -o OUT"},
    {"BDN", "bdn", true, "export doc.xml --format bdn -o OUT --canvas 720x576 --fps 25", "0099.png"},
    {"spumux", "spu", true, "export doc.xml --format spumux -o OUT", "0099.png"},
    {"render", "pictures", true, "render doc.xml -o OUT --canvas 320x240", "entry-0099.png"},
};

bool Root() { return ::geteuid() == 0; }

// The devices the cases write to. Root gets devices of its own in the case's
// directory, so that a tool which replaced them could not take the system's.
fs::path Device(const fs::path& at, const char* name) { return Root() ? at / name : fs::path("/dev") / name; }

std::string WithDevices(std::string text, const fs::path& at) {
  for (const char* name : {"null", "full"}) {
    const std::string placeholder = std::string("DEV_") + name;
    for (std::size_t p; (p = text.find(placeholder)) != std::string::npos;) {
      text.replace(p, placeholder.size(), Device(at, name).string());
    }
  }
  return text;
}

// Permissions bind a user, not root: the read-only cases run as nobody.
std::string AsUser(bool unprivileged) {
  return unprivileged && Root() ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
}

std::vector<std::string> Temporaries(const fs::path& directory) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(directory, error)) {
    const std::string name = entry.path().filename().string();
    if (name.front() == '.') found.push_back(entry.path().string());  // every writer's temporaries are hidden
  }
  return found;
}

fs::file_type TypeOf(const fs::path& path) { return fs::symlink_status(path).type(); }

class OutputFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string srt;
    for (int i = 0; i < 6; ++i) {
      srt += std::to_string(i + 1) + "\n00:00:0" + std::to_string(i) + ",000 --> 00:00:0" + std::to_string(i) +
             ",900\nLine number " + std::to_string(i) + "\n\n";
    }
    WriteBytes(dir_ / "in.srt", srt);
    ASSERT_EQ(RunTool("import " + (dir_ / "in.srt").string() + " -o " + (dir_ / "doc.xml").string()).exit_code, 0);
  }

  // A fresh directory holding the inputs, open to nobody too.
  fs::path Case(const std::string& name) {
    const fs::path at = dir_ / name;
    fs::create_directories(at);
    fs::copy_file(dir_ / "in.srt", at / "in.srt");
    fs::copy_file(dir_ / "doc.xml", at / "doc.xml");
    if (Root()) {
      EXPECT_EQ(RunCommand("cd '" + at.string() + "' && mknod -m 666 null c 1 3 && mknod -m 666 full c 1 7").exit_code,
                0);
      RunCommand("chown -R 65534:65534 '" + at.string() + "'");
    }
    return at;
  }

  CommandRun Run(const fs::path& at, const Writer& writer, const std::string& target, bool unprivileged = false,
                 const std::string& limits = "") {
    std::string arguments = writer.arguments;
    arguments.replace(arguments.find("OUT"), 3, target);
    return RunCommand("cd '" + at.string() + "' && " + limits + AsUser(unprivileged) + "timeout 60 " + ORVEL_TOOL_PATH +
                      " " + arguments);
  }

  TempDir dir_;
};

// A file writer's target: what is made before, and what must hold after.
struct FileCase {
  const char* what;
  const char* setup;  // shell, in the case's directory; OUT is the target's name
  bool unprivileged;
  int exit_code;
  const char* message;  // part of the tool's message on failure
  std::function<void(const fs::path& at, const std::string& out)> check;
};

TEST_F(OutputFiles, EveryFileWriterOnEveryKindOfTarget) {
  const auto new_content = [](const fs::path& file) {
    const std::string bytes = ReadBytes(file);
    EXPECT_FALSE(bytes.empty());
    EXPECT_NE(bytes, kOld);
  };
  const FileCase cases[] = {
      {"regular file, mode 0640 kept", "printf \"old content\\n\" > OUT && chmod 640 OUT", false, 0, "",
       [&](const fs::path& at, const std::string& out) {
         new_content(at / out);
         EXPECT_EQ(fs::status(at / out).permissions() & fs::perms::all,
                   fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
       }},
      {"symbolic link: stays a link, the file it names is replaced",
       "printf \"old content\\n\" > real && ln -s real OUT", false, 0, "",
       [&](const fs::path& at, const std::string& out) {
         EXPECT_EQ(TypeOf(at / out), fs::file_type::symlink);
         new_content(at / "real");
       }},
      {"hard link: rewritten in place, every name shows the new file",
       "printf \"old content\\n\" > other && ln other OUT", false, 0, "",
       [&](const fs::path& at, const std::string& out) {
         new_content(at / out);
         EXPECT_EQ(ReadBytes(at / "other"), ReadBytes(at / out));
       }},
      // The reader holds the FIFO open (for reading and writing, so that its open never waits) before the tool runs.
      {"FIFO with a reader: written into",
       ": > got && mkfifo OUT && ( (exec 3<>OUT; : > ready; exec timeout 20 cat <&3 >> got) >/dev/null 2>&1 & ) && "
       "until [ -e ready ]; do sleep 0.01; done",
       false, 0, "",
       [&](const fs::path& at, const std::string& out) {
         EXPECT_EQ(TypeOf(at / out), fs::file_type::fifo);
         for (int i = 0; i < 100 && fs::file_size(at / "got") == 0; ++i) ::usleep(20000);
         EXPECT_GT(fs::file_size(at / "got"), 0u);
       }},
      {"FIFO without a reader: refused at once", "mkfifo OUT", false, 1, "a FIFO that no process reads",
       [&](const fs::path& at, const std::string& out) { EXPECT_EQ(TypeOf(at / out), fs::file_type::fifo); }},
      {"link to /dev/null: written into", "ln -s DEV_null OUT", false, 0, "",
       [&](const fs::path& at, const std::string&) {
         EXPECT_EQ(TypeOf(Device(at, "null")), fs::file_type::character);
       }},
      {"link to /dev/full: the system's reason", "ln -s DEV_full OUT", false, 1, "No space left on device",
       [&](const fs::path& at, const std::string&) {
         EXPECT_EQ(TypeOf(Device(at, "full")), fs::file_type::character);
       }},
      {"read-only file: refused, untouched", "printf \"old content\\n\" > OUT && chmod 444 OUT", true, 1,
       "Permission denied", [&](const fs::path& at, const std::string& out) { EXPECT_EQ(ReadBytes(at / out), kOld); }},
      {"read-only directory, writable file: overwritten in place",
       "mkdir ro && printf \"old content\\n\" > ro/OUT && printf \"old content\\n\" > ro/out.sub && chmod 555 ro", true,
       0, "", [&](const fs::path& at, const std::string& out) { new_content(at / "ro" / out); }},
      {"read-only directory, no file: the system's reason", "mkdir ro && chmod 555 ro", true, 1, "Permission denied",
       [&](const fs::path& at, const std::string& out) { EXPECT_FALSE(fs::exists(at / "ro" / out)); }},
  };
  int number = 0;
  for (const Writer& writer : kWriters) {
    if (writer.directory) continue;
    for (const FileCase& c : cases) {
      SCOPED_TRACE(std::string(writer.name) + ": " + c.what);
      const fs::path at = Case("file-" + std::to_string(number++));
      std::string setup = c.setup;
      for (std::size_t p; (p = setup.find("OUT")) != std::string::npos;) setup.replace(p, 3, writer.output);
      setup = WithDevices(setup, at);
      ASSERT_EQ(RunCommand("cd '" + at.string() + "' && " + AsUser(c.unprivileged) + "sh -c '" + setup + "'").exit_code,
                0);
      const bool in_ro = std::string(c.setup).find("ro/OUT") != std::string::npos ||
                         std::string(c.what).find("no file") != std::string::npos;
      const std::string target = in_ro ? std::string("ro/") + writer.output : writer.output;
      const CommandRun run = Run(at, writer, target, c.unprivileged);
      EXPECT_EQ(run.exit_code, c.exit_code) << run.output;
      if (c.exit_code != 0) EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
      c.check(at, writer.output);
      EXPECT_TRUE(Temporaries(at).empty());
      if (in_ro) EXPECT_TRUE(Temporaries(at / "ro").empty());
    }
  }
}

// The stale picture of the writer under test, for the checks.
std::string stale_picture;

struct DirectoryCase {
  const char* what;
  const char* setup;
  bool unprivileged;
  int exit_code;
  const char* message;
  std::function<void(const fs::path& at, const std::string& out)> check;
};

TEST_F(OutputFiles, EveryDirectoryWriterOnEveryKindOfTarget) {
  const DirectoryCase cases[] = {
      {"a new directory", "true", false, 0, "",
       [](const fs::path& at, const std::string& out) { EXPECT_EQ(TypeOf(at / out), fs::file_type::directory); }},
      {"an earlier export: its pictures replaced, the other file kept",
       "mkdir OUT && printf old > OUT/STALE && printf mine > OUT/notes.txt", false, 0, "",
       [](const fs::path& at, const std::string& out) {
         EXPECT_FALSE(fs::exists(at / out / stale_picture));
         EXPECT_EQ(ReadBytes(at / out / "notes.txt"), "mine");
       }},
      {"an earlier export alone: exchanged whole, mode kept", "mkdir OUT && chmod 750 OUT && printf old > OUT/STALE",
       false, 0, "",
       [](const fs::path& at, const std::string& out) {
         EXPECT_FALSE(fs::exists(at / out / stale_picture));
         EXPECT_EQ(fs::status(at / out).permissions() & fs::perms::all,
                   fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
       }},
      {"an earlier export of many pictures, one a directory: all of it gone",
       "mkdir OUT && for i in $(seq 1000 1299); do printf old > OUT/PREFIX$i.png; done && mkdir OUT/PREFIX1300.png && "
       "printf old > OUT/PREFIX1300.png/inner",
       false, 0, "",
       [](const fs::path& at, const std::string& out) {
         const std::string prefix = stale_picture.substr(0, stale_picture.size() - 8);
         for (const char* left : {"1000", "1299", "1300"})
           EXPECT_FALSE(fs::exists(at / out / (prefix + left + ".png")));
         EXPECT_FALSE(fs::is_empty(at / out));
       }},
      {"symbolic link to a directory: stays a link", "mkdir real && ln -s real OUT", false, 0, "",
       [](const fs::path& at, const std::string& out) {
         EXPECT_EQ(TypeOf(at / out), fs::file_type::symlink);
         EXPECT_FALSE(fs::is_empty(at / "real"));
       }},
      {"regular file: refused", "printf \"old content\\n\" > OUT", false, 1, "not a directory",
       [](const fs::path& at, const std::string& out) { EXPECT_EQ(ReadBytes(at / out), kOld); }},
      {"FIFO: refused", "mkfifo OUT", false, 1, "not a directory",
       [](const fs::path& at, const std::string& out) { EXPECT_EQ(TypeOf(at / out), fs::file_type::fifo); }},
      {"link to /dev/null: refused", "ln -s DEV_null OUT", false, 1, "not a directory",
       [](const fs::path& at, const std::string&) { EXPECT_EQ(TypeOf(Device(at, "null")), fs::file_type::character); }},
      {"read-only directory: the system's reason", "mkdir OUT && printf old > OUT/notes.txt && chmod 555 OUT", true, 1,
       "Permission denied",
       [](const fs::path& at, const std::string& out) {
         EXPECT_EQ(ReadBytes(at / out / "notes.txt"), "old");
         EXPECT_TRUE(Temporaries(at / out).empty());
       }},
  };
  int number = 0;
  for (const Writer& writer : kWriters) {
    if (!writer.directory) continue;
    for (const DirectoryCase& c : cases) {
      SCOPED_TRACE(std::string(writer.name) + ": " + c.what);
      const fs::path at = Case("directory-" + std::to_string(number++));
      stale_picture = writer.stale;
      std::string setup = c.setup;
      for (std::size_t p; (p = setup.find("OUT")) != std::string::npos;) setup.replace(p, 3, writer.output);
      for (std::size_t p; (p = setup.find("STALE")) != std::string::npos;) setup.replace(p, 5, writer.stale);
      const std::string prefix = stale_picture.substr(0, stale_picture.size() - 8);  // "entry-" of "entry-0099.png"
      for (std::size_t p; (p = setup.find("PREFIX")) != std::string::npos;) setup.replace(p, 6, prefix);
      setup = WithDevices(setup, at);
      ASSERT_EQ(RunCommand("cd '" + at.string() + "' && " + AsUser(c.unprivileged) + "sh -c '" + setup + "'").exit_code,
                0);
      const CommandRun run = Run(at, writer, writer.output, c.unprivileged);
      EXPECT_EQ(run.exit_code, c.exit_code) << run.output;
      if (c.exit_code != 0) EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
      c.check(at, writer.output);
      EXPECT_TRUE(Temporaries(at).empty());
      if (fs::is_directory(at / writer.output) && c.exit_code == 0) {
        EXPECT_TRUE(Temporaries(at / writer.output).empty());
        const std::string xml = writer.name == std::string("BDN") ? "bdn.xml" : "spumux.xml";
        if (writer.name != std::string("render")) EXPECT_TRUE(fs::exists(at / writer.output / xml));
      }
    }
  }
}

// A document of `count` cues, its SRT export some 45 bytes a cue.
void WriteLongDocument(const fs::path& at, int count) {
  std::string srt;
  for (int i = 0; i < count; ++i) {
    const int s = i * 2;
    char line[128];
    std::snprintf(line, sizeof line, "%d\n%02d:%02d:%02d,000 --> %02d:%02d:%02d,900\nCue %d of the film\n\n", i + 1,
                  s / 3600, s / 60 % 60, s % 60, s / 3600, s / 60 % 60, s % 60, i);
    srt += line;
  }
  WriteBytes(at / "long.srt", srt);
  ASSERT_EQ(RunTool("import '" + (at / "long.srt").string() + "' -o '" + (at / "long.xml").string() + "'").exit_code,
            0);
}

// What a failed write must leave: the earlier file, no temporary, a message with the system's reason.
void ExpectEarlierFileKept(const CommandRun& run, const fs::path& at, const std::string& out, const char* reason) {
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find(reason), std::string::npos) << run.output;
  EXPECT_EQ(ReadBytes(at / out), kOld);
  EXPECT_TRUE(Temporaries(at).empty());
}

struct LimitCase {
  const char* what;
  const char* arguments;  // OUT stands for the target
  const char* output;
};

const LimitCase kLimitCases[] = {
    {"library save", "import long.srt -o OUT", "out.xml"},
    {"SRT", "export long.xml -o OUT", "out.srt"},
    {".sup", "export doc.xml -o OUT --canvas 720x576", "out.sup"},
};

std::string WithTarget(std::string arguments, const std::string& target) {
  arguments.replace(arguments.find("OUT"), 3, target);
  return arguments;
}

// Unmounted (lazily) when the test ends, however it ends.
struct SmallDisk {
  explicit SmallDisk(const fs::path& at) : path(at) {
    fs::create_directories(at);
    mounted = RunCommand("mount -t tmpfs -o size=256k tmpfs '" + at.string() + "'").exit_code == 0;
  }
  ~SmallDisk() {
    if (mounted) RunCommand("umount -l '" + path.string() + "'");
  }
  fs::path path;
  bool mounted = false;
};

TEST_F(OutputFiles, AFullDiskKeepsTheEarlierFile) {
  const fs::path at = Case("disk");
  WriteLongDocument(at, 20000);  // an SRT of some 800 KB, a document of three times that
  SmallDisk disk(at / "small");
  if (!disk.mounted) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
  for (const LimitCase& c : kLimitCases) {
    SCOPED_TRACE(c.what);
    // Room for the earlier file, not for the new one.
    WriteBytes(disk.path / c.output, kOld);
    const fs::space_info space = fs::space(disk.path);
    WriteBytes(disk.path / "filler", std::string(space.available > 1024 ? space.available - 1024 : 0, 'x'));
    const CommandRun run = RunCommand("cd '" + at.string() + "' && " + ORVEL_TOOL_PATH + " " +
                                      WithTarget(c.arguments, "small/" + std::string(c.output)));
    ExpectEarlierFileKept(run, disk.path, c.output, c.what == std::string("library save") ? "saved" : "No space left");
    fs::remove(disk.path / "filler");
  }
}

TEST_F(OutputFiles, AFileSizeLimitIsAMessageNotAKill) {
  const fs::path at = Case("size-limit");
  WriteLongDocument(at, 2000);
  for (const LimitCase& c : kLimitCases) {
    SCOPED_TRACE(c.what);
    WriteBytes(at / c.output, kOld);
    // 16 blocks of 512 bytes (dash counts so): less than every output here.
    const CommandRun run = RunCommand("cd '" + at.string() + "' && ulimit -f 16 && " + ORVEL_TOOL_PATH + " " +
                                      WithTarget(c.arguments, c.output));
    ExpectEarlierFileKept(run, at, c.output, c.what == std::string("library save") ? "saved" : "File too large");
  }
}

// No thread may start; the leak checker of a sanitized build needs one of its own at exit.
constexpr const char* kOneProcess =
    "ulimit -u 1 && export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" && exec ";

TEST_F(OutputFiles, AThreadLimitLeavesTheWorkToTheThreadsThatStarted) {
  if (!Root() && ::getuid() != 65534) {
    GTEST_SKIP() << "a thread limit needs a user of its own (root runs this case as nobody)";
  }
  const fs::path at = Case("thread-limit");
  ASSERT_EQ(Run(at, kWriters[4], "one.sup", true, "").exit_code, 0);
  for (const char* jobs : {"4", "64"}) {
    SCOPED_TRACE(jobs);
    // One process, no thread: every thread the tool asks for is refused.
    const CommandRun run =
        RunCommand("cd '" + at.string() + "' && " + AsUser(true) + "bash -c '" + kOneProcess + ORVEL_TOOL_PATH +
                   " export doc.xml -o many.sup --canvas 720x576 --jobs " + jobs + "'");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(ReadBytes(at / "many.sup") == ReadBytes(at / "one.sup"));
    const CommandRun render =
        RunCommand("cd '" + at.string() + "' && " + AsUser(true) + "bash -c '" + kOneProcess + ORVEL_TOOL_PATH +
                   " render doc.xml -o pictures --canvas 320x240 --jobs " + jobs + "'");
    EXPECT_EQ(render.exit_code, 0) << render.output;
    EXPECT_TRUE(fs::exists(at / "pictures" / "entry-0005.png"));
  }
}

// An interruption ends the tool from its signal thread with workers still running, which a thread
// sanitizer would report as leaked threads instead of the exit code.
constexpr const char* kLeftRunning = "export TSAN_OPTIONS=\"${TSAN_OPTIONS:+$TSAN_OPTIONS:}report_thread_leaks=0\" && ";

TEST_F(OutputFiles, ASignalMidExportRemovesItsTemporariesAndKeepsTheEarlierFiles) {
  const fs::path at = Case("signals");
  WriteLongDocument(at, 10000);
  struct SignalCase {
    const char* what;
    const char* arguments;
    const char* output;
    const char* signal;
    int exit_code;
    const char* after = "1.5";  // seconds: well inside the work
  };
  const SignalCase cases[] = {
      {".sup, SIGINT", "export long.xml -o OUT --jobs 2", "out.sup", "INT", 130},
      {".idx, SIGTERM", "export long.xml -o OUT --jobs 2", "out.idx", "TERM", 143, "0.5"},
      {"BDN, SIGTERM", "export long.xml --format bdn -o OUT --jobs 2", "bdn", "TERM", 143},
      {"render, SIGINT", "render long.xml -o OUT --canvas 1920x1080 --jobs 2", "pictures", "INT", 130},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.what);
    const bool directory = std::string(c.output).find('.') == std::string::npos;
    if (directory) {
      fs::create_directories(at / c.output);
      WriteBytes(at / c.output / "earlier.txt", kOld);
    } else {
      WriteBytes(at / c.output, kOld);
    }
    const CommandRun run = RunCommand("cd '" + at.string() + "' && " + kLeftRunning + "{ " + ORVEL_TOOL_PATH + " " +
                                      WithTarget(c.arguments, c.output) + " & pid=$!; sleep " + c.after + "; kill -" +
                                      c.signal + " $pid; wait $pid; echo \"exit $?\"; }");
    EXPECT_NE(run.output.find("exit " + std::to_string(c.exit_code)), std::string::npos) << run.output;
    EXPECT_TRUE(Temporaries(at).empty());
    if (directory) {
      EXPECT_EQ(ReadBytes(at / c.output / "earlier.txt"), kOld);
      EXPECT_TRUE(Temporaries(at / c.output).empty());
      EXPECT_EQ(std::distance(fs::directory_iterator(at / c.output), fs::directory_iterator()), 1);
    } else {
      EXPECT_EQ(ReadBytes(at / c.output), kOld);
      EXPECT_FALSE(fs::exists(at / "out.sub"));
    }
  }
}

TEST_F(OutputFiles, TemporariesOfADeadProcessGoOnTheNextWriteBeside) {
  const fs::path at = Case("stale");
  // No process has this id (beyond the system's default limit of process ids).
  WriteBytes(at / ".~ovt4194999-0", "left by a killed export");
  fs::create_directories(at / ".~ovt4194999-1");
  WriteBytes(at / ".~ovt4194999-1" / "0001.png", "left by a killed export");
  // This test's own process is alive: its name stays.
  const std::string live = ".~ovt" + std::to_string(::getpid()) + "-0";
  WriteBytes(at / live, "in use");
  ASSERT_EQ(Run(at, kWriters[1], "out.srt").exit_code, 0);
  EXPECT_FALSE(fs::exists(at / ".~ovt4194999-0"));
  EXPECT_FALSE(fs::exists(at / ".~ovt4194999-1"));
  EXPECT_EQ(ReadBytes(at / live), "in use");
}

}  // namespace
}  // namespace orvel::testing

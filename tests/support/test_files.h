// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers for tests that build song files byte by byte.
#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testfiles {

inline std::string Be16(uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
inline std::string Be24(uint32_t v) {
  return {static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
inline std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
// An ID3v2 syncsafe integer: seven bits a byte.
inline std::string Syncsafe(uint32_t v) {
  return {static_cast<char>(v >> 21 & 0x7F), static_cast<char>(v >> 14 & 0x7F), static_cast<char>(v >> 7 & 0x7F),
          static_cast<char>(v & 0x7F)};
}
inline std::string Zeros(size_t n) { return std::string(n, '\0'); }

// count MPEG-1 Layer III frames with the given header indices; the bodies are
// zero bytes (the reader only looks at the headers).
inline std::string MpegFrames(int count, int bitrateIndex = 9, int sampleRateIndex = 0, bool padded = false) {
  static constexpr int kBitrates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  static constexpr int kSampleRates[4] = {44100, 48000, 32000, 0};
  std::string frames;
  for (int i = 0; i < count; ++i) {
    size_t length = kSampleRates[sampleRateIndex] == 0
                        ? 4
                        : 144 * kBitrates[bitrateIndex] * 1000 / kSampleRates[sampleRateIndex] + (padded ? 1 : 0);
    std::string frame(length < 4 ? 4 : length, '\0');
    frame[0] = static_cast<char>(0xFF);
    frame[1] = static_cast<char>(0xFB);
    frame[2] = static_cast<char>(bitrateIndex << 4 | sampleRateIndex << 2 | (padded ? 2 : 0));
    frames += frame;
  }
  return frames;
}

// A 128-byte ID3v1 tag; each field is padded with zero bytes to its width.
inline std::string Id3v1Tag(std::string_view title, std::string_view artist, std::string_view album,
                            std::string_view year, std::string_view comment30, uint8_t genre) {
  auto field = [](std::string_view s, size_t width) {
    std::string f(s.substr(0, width));
    f.resize(width, '\0');
    return f;
  };
  return "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4) + field(comment30, 30) +
         std::string(1, static_cast<char>(genre));
}

// An ID3v2 frame of the given major version; status and format flags only
// exist in versions 3 and 4.
inline std::string Id3v2Frame(int major, const std::string& id, const std::string& body, uint8_t status = 0,
                              uint8_t format = 0) {
  if (major == 2) return id + Be24(static_cast<uint32_t>(body.size())) + body;
  auto size = static_cast<uint32_t>(body.size());
  return id + (major == 3 ? Be32(size) : Syncsafe(size)) + static_cast<char>(status) + static_cast<char>(format) + body;
}

// An ID3v2 tag header and its frames; the declared size includes the padding.
inline std::string Id3v2Tag(int major, const std::string& frames, size_t padding = 0, uint8_t flags = 0) {
  return std::string("ID3") + static_cast<char>(major) + '\0' + static_cast<char>(flags) +
         Syncsafe(static_cast<uint32_t>(frames.size() + padding)) + frames + Zeros(padding);
}

// UTF-16 big-endian code units, as ID3v2 and MP4 text may hold them.
inline std::string Utf16Be(std::u16string_view units) {
  std::string bytes;
  for (char16_t u : units) bytes += {static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)};
  return bytes;
}

// bytes with the size field of the first atom or box named type set to size.
inline std::string WithSize(std::string bytes, std::string_view type, uint32_t size) {
  size_t at = bytes.find(type);
  return bytes.replace(at - 4, 4, Be32(size));
}

inline std::string FileContents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Files (not folders) directly in folder.
inline size_t FilesIn(const std::string& folder) {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) count += !entry.is_directory();
  return count;
}

// text split at line breaks; a last line without one counts too.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Runs work, which must not wait on the named pipe at fifo, on a thread of
// its own; true when it ended within 5 s. When it did not, the pipe gets a
// writer, which lets a waiting open go on, so the test fails rather than
// hangs.
template <class Work>
bool EndsWithoutAWriter(const std::string& fifo, Work work) {
  auto done = std::async(std::launch::async, work);
  if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return true;
  const int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  done.wait();
  if (writer >= 0) close(writer);
  return false;
}

// A path quoted for the shell.
inline std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Runs a shell command and gives its exit status and standard output.
// Bytes this process has read through system calls so far (rchar of
// /proc/self/io), or -1 where the kernel does not say.
inline int64_t BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

struct CommandRun {
  int status;
  std::string out;
};
inline CommandRun RunCommand(const std::string& command) {
  CommandRun run{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char chunk[4096];
  while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) run.out.append(chunk, n);
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Files written here live in one folder per test process and go with it.
class TempFiles {
public:
  TempFiles() {
    dir_ = std::filesystem::temp_directory_path() / ("songhaul-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  ~TempFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string Write(std::string_view bytes, const std::string& name = "") {
    std::string path = (dir_ / (name.empty() ? "file" + std::to_string(++count_) : name)).string();
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

private:
  std::filesystem::path dir_;
  int count_ = 0;
};

// The checked-in sample files.
inline std::string DataFile(const std::string& name) { return std::string(SONGHAUL_TEST_DATA) + "/" + name; }

// An iPod's Play Counts file: "mhdp", a 0x60-byte header, then an entry of
// 0x1C bytes per track in the database's order (plays, the last play's
// start as Mac time, bookmark, rating, an unknown field, skips, the last
// skip). Each play is given as a count and a Unix time (0 for none).
struct RecentPlays {
  uint32_t plays = 0;
  int64_t lastPlayed = 0;
  uint32_t rating = 0;
};
inline std::string PlayCountsFile(const std::vector<RecentPlays>& entries) {
  auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  std::string bytes = "mhdp" + le32(0x60) + le32(0x1C) + le32(static_cast<uint32_t>(entries.size()));
  bytes.resize(0x60, '\0');
  for (const RecentPlays& entry : entries) {
    const uint32_t mac = entry.lastPlayed ? static_cast<uint32_t>(entry.lastPlayed + 2082844800) : 0;
    bytes += le32(entry.plays) + le32(mac) + le32(0) + le32(entry.rating) + le32(0) + le32(0) + le32(0);
  }
  return bytes;
}

#ifdef SONGHAUL_MAKE_ITUNESDB
// Makes root an iPod of the model (its SysInfo's ModelNumStr, "xA002" for
// an iPod video) and has libgpod write its library from lines
// (make_itunesdb.c), with the artwork database where tracks have artwork;
// false, after saying why, when libgpod could not.
inline bool MakeIpodWithModel(const std::string& root, const std::string& model, const std::string& lines) {
  std::filesystem::create_directories(root + "/iPod_Control/Device");
  std::filesystem::create_directories(root + "/iPod_Control/iTunes");
  std::filesystem::create_directories(root + "/iPod_Control/Music/F00");
  std::ofstream(root + "/iPod_Control/Device/SysInfo")
      << "ModelNumStr: " << model << "\nFirewireGuid: 0x000A270012345678\n";
  const std::string input = root + "/../" + model + "-tracks.txt";
  std::ofstream(input) << lines;
  const CommandRun run =
      RunCommand(std::string(SONGHAUL_MAKE_ITUNESDB) + " " + Quoted(root) + " < " + Quoted(input) + " 2>&1");
  std::filesystem::remove(input);
  if (run.status != 0) std::fprintf(stderr, "make_itunesdb: %s\n", run.out.c_str());
  return run.status == 0;
}
#endif

// Counts the opens of the files in a folder (inotify) from its making on.
class OpenCounter {
public:
  explicit OpenCounter(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0 || inotify_add_watch(fd_, folder.c_str(), IN_OPEN) < 0)
      std::fprintf(stderr, "OpenCounter: %s cannot be watched\n", folder.c_str());
  }
  ~OpenCounter() { close(fd_); }
  OpenCounter(const OpenCounter&) = delete;
  OpenCounter& operator=(const OpenCounter&) = delete;
  // Opens so far by file name; the folder's own are left out.
  std::map<std::string, int> Opens() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;)
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && !(event->mask & IN_ISDIR)) ++opens_[event->name];
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    return opens_;
  }

private:
  int fd_;
  std::map<std::string, int> opens_;
};

}  // namespace testfiles

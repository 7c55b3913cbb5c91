// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "audio_tag.h"
#include "id3v1_writer.h"
#include "id3v2_writer.h"
#include "mp4_writer.h"
#include "binary_stream.h"
#include "test_files.h"

using namespace testfiles;

TEST(BinaryStream, ReadsBigEndianAndYieldsZeroPastTheEnd) {
  TempFiles files;
  std::string path = files.Write("\x01\x02\x03\x04\x05\x06\x07");
  BinaryStream stream(path);
  ASSERT_TRUE(stream.IsOpen());
  EXPECT_EQ(stream.Length(), 7u);
  EXPECT_EQ(stream.ReadUInt16(), 0x0102);
  EXPECT_EQ(stream.ReadUInt32(), 0x03040506u);
  EXPECT_FALSE(stream.AtEnd());
  EXPECT_EQ(stream.ReadByte(), 0x07);
  EXPECT_TRUE(stream.AtEnd());
  EXPECT_EQ(stream.ReadByte(), 0);
  EXPECT_EQ(stream.Position(), 8u);  // reads past the end still move on

  stream.SetPosition(5);
  EXPECT_EQ(stream.Read(10), "\x06\x07");
  EXPECT_EQ(stream.Position(), 15u);
  EXPECT_EQ(stream.Read(0), "");
  EXPECT_EQ(stream.Read(-3), "");
  stream.SetPosition(-5);
  EXPECT_EQ(stream.Position(), 0u);
  stream.SetPosition(int64_t{1} << 40);
  EXPECT_EQ(stream.Position(), 0xFFFFFFFFu);
  EXPECT_TRUE(stream.AtEnd());
}

TEST(BinaryStream, SeeksAcrossTheBuffer) {
  TempFiles files;
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += static_cast<char>(i * 7 + i / 256);
  BinaryStream stream(files.Write(bytes));
  for (uint32_t at : {99990u, 5u, 16383u, 16384u, 50000u, 0u}) {
    stream.SetPosition(at);
    EXPECT_EQ(stream.ReadByte(), static_cast<uint8_t>(bytes[at])) << at;
  }
  stream.SetPosition(16000);
  EXPECT_EQ(stream.Read(40000), bytes.substr(16000, 40000));
}

TEST(BinaryStream, WritesChangeAndExtendTheFile) {
  TempFiles files;
  std::string path = files.Write(std::string(20000, 'a'));
  {
    BinaryStream stream(path, BinaryStream::Mode::ReadWrite);
    ASSERT_TRUE(stream.IsOpen());
    stream.SetPosition(3);
    EXPECT_EQ(stream.ReadByte(), 'a');
    stream.SetPosition(2);
    stream.WriteUInt32(0x42434445);
    stream.SetPosition(0);
    EXPECT_EQ(stream.Read(7), "aaBCDEa");
    stream.SetPosition(19998);
    stream.Write("xyz!");
    stream.WriteUInt16(0x3132);
    EXPECT_EQ(stream.Length(), 20004u);
    EXPECT_TRUE(stream.Sync());
  }
  std::ifstream in(path, std::ios::binary);
  std::string back((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(back.size(), 20004u);
  EXPECT_EQ(back.substr(0, 7), "aaBCDEa");
  EXPECT_EQ(back.substr(19996), "aaxyz!12");
}

TEST(BinaryStream, RefusesWhatIsNoFile) {
  TempFiles files;
  EXPECT_FALSE(BinaryStream(files.Path("missing")).IsOpen());
  EXPECT_FALSE(BinaryStream(std::filesystem::temp_directory_path().string()).IsOpen());
  std::string path = files.Write("abc");
  BinaryStream readOnly(path);
  readOnly.Write("x");
  EXPECT_TRUE(readOnly.Failed());
}

// A named pipe or a device in a song folder is no song: it is refused at once,
// for reading and writing, instead of waiting for a writer for ever.
TEST(BinaryStream, RefusesANamedPipeWithoutWaiting) {
  TempFiles files;
  const std::string fifo = files.Path("song.mp3");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  AudioTagX tag;
  int read = -1, written = -1;
  EXPECT_TRUE(EndsWithoutAWriter(fifo, [&] { read = tag.Read(fifo); }));
  EXPECT_EQ(read, AudioTagX::kNoSync);
  tag.Title = "T";
  EXPECT_TRUE(EndsWithoutAWriter(fifo, [&] { written = tag.Write(fifo); }));
  EXPECT_NE(written, AudioTagX::kDone);
  EXPECT_FALSE(BinaryStream("/dev/null").IsOpen());
}

// A file longer than positions reach is read up to 4 GiB but never written:
// its end, where an ID3v1 tag would be, is out of sight.
TEST(BinaryStream, FilesOver4GiBAreNeverWritten) {
  TempFiles files;
  const std::string path = files.Path("big.mp3");
  constexpr off_t kSize = off_t{5} << 30;
  {
    // Sparse: MPEG frames, "TAG" where a clamped position would look for an
    // ID3v1 tag, and a real one at the end.
    std::ofstream out(path, std::ios::binary);
    out << MpegFrames(600);
    out.seekp(0xFFFFFFFFll - 128);
    out << "TAG" << std::string(125, 'x');
    out.seekp(kSize - 128);
    out << "TAG" << std::string(125, 'y');
  }
  ASSERT_EQ(std::filesystem::file_size(path), static_cast<uintmax_t>(kSize));
  auto bytesAt = [&path](off_t at) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(at);
    std::string bytes(128, '\0');
    in.read(bytes.data(), 128);
    return bytes;
  };
  const std::string clamped = bytesAt(0xFFFFFFFFll - 128), end = bytesAt(kSize - 128);
  BinaryStream stream(path);
  EXPECT_TRUE(stream.IsOpen());
  EXPECT_TRUE(stream.TooLarge());
  EXPECT_FALSE(BinaryStream(path, BinaryStream::Mode::ReadWrite).IsOpen());

  AudioTagX tag;
  tag.Title = "T";
  EXPECT_EQ(Id3v1Writer(tag).Remove(path), AudioTagX::kFileTooLarge);
  EXPECT_EQ(tag.Write(path), AudioTagX::kFileTooLarge);
  EXPECT_EQ(Id3v2Writer(tag).Write(path, id3v2::VersionOf(3)), AudioTagX::kFileTooLarge);
  EXPECT_EQ(Mp4Writer(tag).Write(path), AudioTagX::kFileTooLarge);
  EXPECT_EQ(bytesAt(0xFFFFFFFFll - 128), clamped);
  EXPECT_EQ(bytesAt(kSize - 128), end);
  EXPECT_EQ(std::filesystem::file_size(path), static_cast<uintmax_t>(kSize));
}

// A large file that is all zeros, or a tag followed by nothing but zeros, is
// no song; finding that out reads a bounded part of it, not gigabytes.
TEST(BinaryStream, ReadingALargeFileOfZerosReadsLittleOfIt) {
  TempFiles files;
  const std::string path = files.Path("zeros.mp3");
  for (const std::string& head : {std::string(), Id3v2Tag(3, "")}) {
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << head;
    }
    std::filesystem::resize_file(path, uintmax_t{3500} << 20);
    const int64_t before = BytesReadSoFar();
    ASSERT_GE(before, 0);
    AudioTagX tag;
    EXPECT_NE(tag.Read(path), AudioTagX::kDone);
    EXPECT_LT(BytesReadSoFar() - before, int64_t{8} << 20) << (head.empty() ? "zeros" : "a tag and zeros");
  }
}

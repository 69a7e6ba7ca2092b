/*
 * Checks that a ZIP archive class writes, reads, updates and refuses what it should, with Python's
 * zipfile module as an independent second opinion. Tests build archives in a scratch directory,
 * either through the class itself or with a generated script. They then reopen them and compare
 * member names, contents and messages. Changes follow one path: NewFile and Write queue data,
 * DeleteFile queues a removal, and Flush puts both into effect, so most tests check the state on
 * both sides of a flush. Damage tests patch header bytes at fixed offsets in a good archive. The
 * same class also keeps members as separate files below a directory, and those tests look at the
 * files on disk as well.
 */
#include "util/ziparchive.h"

#include "util/cfgfile.h"

#include "message_capture.h"
#include "testkit/scratch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, so a
// comparison with non-empty expected data still fails.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces whatever the file held. The stream closes on return, so the next step can open the file
// and find the data complete.
void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), std::streamsize(data.size()));
}

// Data that deflates well, and data that does not.
std::string Compressible(size_t n) {
  // The numbers repeat after 50 lines, which gives deflate long matches to work with. The last
  // line is cut so that the result has exactly n bytes. The text depends only on n, so a test can
  // call this again with the same n to get the expected data instead of keeping a copy.
  std::string s;
  for (size_t i = 0; s.size() < n; i++)
    s += "line " + std::to_string(i % 50) + " of the world file\n";
  s.resize(n);
  return s;
}

// A linear congruential generator: the same seed gives the same bytes on each run, and unsigned
// arithmetic makes the overflow well defined. Bits 16 to 23 of the state are taken because the low
// bits of such a generator repeat after short periods, which deflate could exploit.
std::string Noise(size_t n, uint32_t seed) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; i++) {
    seed = seed * 1103515245u + 12345u;
    s[i] = char(seed >> 16);
  }
  return s;
}

// Fixture with a scratch directory and helpers that drive the archive class through its public
// calls alone. The helpers that need no scratch path are static and take the archive as an
// argument.
class ZipTest : public nxtest::ScratchTest {
 protected:
  std::string Path(const std::string& name) const { return scratch.File(name); }

  // Runs a Python script with the zipfile module; returns what it printed.
  std::string Python(const std::string& script, int* status = nullptr) {
    // The script stays in the scratch directory after the run. A test that counts the entries of
    // that directory must therefore not call this before counting.
    const std::string file = Path("script.py");
    WriteFile(file, script);
    // The set-up script installs the system's Python; a python3 found first on the path may be a slow wrapper.
    const std::string python =
        access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    // Standard error is merged into the output so that a Python traceback appears in the failure
    // message.
    const std::string command = python + " " + file + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    size_t n;
    while (pipe && (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
    // pclose gives the wait status, which is 0 only for a normal exit with code 0. A pipe that
    // could not be opened counts as -1, so it fails the same check.
    const int rc = pipe ? pclose(pipe) : -1;
    // A caller that passes a status pointer takes over judging the result. Without one, a script
    // that fails also fails the test.
    if (status) *status = rc;
    else EXPECT_EQ(rc, 0) << out;
    return out;
  }

  // Returns the member's bytes as a string, with "<null>" standing for a failed read so that it
  // differs from an empty member. The optional flag tells the two apart even for a member whose
  // data might be that text.
  static std::string Read(nxZipArchive& zip, const char* name, bool* ok = nullptr) {
    // The preset value makes a Read that forgets to set the size show up as a wrong length. A
    // preset of 0 would look right for an empty member.
    size_t size = 12345;
    // The buffer belongs to the caller and is released as an array.
    std::unique_ptr<char[]> data(zip.Read(name, &size));
    if (ok) *ok = data != nullptr;
    if (!data) return "<null>";
    // The buffer holds one byte more than the reported size, and that byte must be zero so that
    // callers can treat the data as a C string.
    EXPECT_EQ(data[size], 0) << "no terminating zero after " << name;
    return std::string(data.get(), size);
  }

  // Queues one whole member with its exact size declared; nothing reaches the archive until Flush.
  // It returns void because the ASSERT macros need that, and a failed one leaves only this helper,
  // not the test that called it.
  static void Add(nxZipArchive& zip, const char* name, const std::string& data, bool compress) {
    nxZipEntry* e = zip.NewFile(name, data.size(), compress);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(zip.Write(e, data.data(), data.size()));
  }

  // PrintDirectory writes to standard output, so its text has to be captured there. The test
  // library allows one such capture at a time, so calls must not be nested.
  static std::string Listing(nxZipArchive& zip) {
    testing::internal::CaptureStdout();
    zip.PrintDirectory();
    return testing::internal::GetCapturedStdout();
  }

  // Flushes while no file may grow past 50000 bytes, as a full disk would stop it.
  static bool FlushOnFullDisk(nxZipArchive& zip) {
    // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, it lets the
    // write fail with EFBIG instead, which is the error the callers look for in FlushFailure.
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so that a process without
    // privileges can raise the soft one again below.
    limited.rlim_cur = 50000;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool flushed = zip.Flush();
    // The limit covers the whole process, so it has to go back before the caller writes another
    // file or tries the flush again.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    return flushed;
  }

  // Member names in directory order, as printed.
  static std::vector<std::string> Names(nxZipArchive& zip) {
    std::vector<std::string> names;
    std::istringstream lines(Listing(zip));
    std::string line;
    // The first three lines are the table's heading. In a row such as "    10|    10|
    // 0|<crc>|name.txt" the name is what follows the last bar, so a change to the layout in
    // PrintDirectory breaks this helper as well.
    for (int i = 0; std::getline(lines, line); i++)
      if (i >= 3) names.push_back(line.substr(line.rfind('|') + 1));
    return names;
  }
};

// testzip reads each member and checks its CRC, giving the name of the first bad one or None.
// After the "bad" and "comment" lines comes one line per member with name, method, size and CRC in
// hexadecimal, the form that Expect builds. The script falls back to the variable ARCHIVE when it
// gets no argument.
const char* kPythonList = R"(
import sys, zipfile, zlib
z = zipfile.ZipFile(sys.argv[1] if len(sys.argv) > 1 else ARCHIVE)
bad = z.testzip()
print("bad", bad)
print("comment", z.comment.decode())
for i in z.infolist():
    d = z.read(i)
    print(i.filename, i.compress_type, len(d), "%08x" % (zlib.crc32(d) & 0xffffffff))
)";

// The Python helper passes the script no arguments, so the archive's path is put in front as an
// assignment.
std::string PythonList(const std::string& archive) {
  return std::string("ARCHIVE = '") + archive + "'\n" + kPythonList;
}

// Builds the line that the listing script prints for a member, with the CRC worked out here from
// the expected data. Method 8 is deflate and 0 is stored. Expect("empty", 0, "") gives "empty 0 0
// 00000000" and a newline.
std::string Expect(const std::string& name, int method, const std::string& data) {
  char crc[16];
  snprintf(crc, sizeof(crc), "%08lx",
           crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
  return name + " " + std::to_string(method) + " " + std::to_string(data.size()) + " " + crc + "\n";
}

TEST_F(ZipTest, ArchiveWrittenHereIsReadByPython) {
  const std::string text = Compressible(20000), noise = Noise(3000, 7), small = "short text";
  {
    nxZipArchive zip(Path("a.zip").c_str());
    Add(zip, "world", text, true);
    Add(zip, "img/noise.bin", noise, true);  // deflating does not help: stored
    Add(zip, "small", small, true);          // 10 bytes: stored
    Add(zip, "plain", text, false);
    // A member of size 0 needs no Write call; creating it is enough for it to be flushed, and it
    // must read back as empty, not as missing.
    nxZipEntry* empty = zip.NewFile("empty", 0, true);
    ASSERT_NE(empty, nullptr);
    ASSERT_TRUE(zip.Flush());
    // The same object must serve the new members straight after the flush, without being reopened.
    EXPECT_EQ(Read(zip, "world"), text);
    EXPECT_EQ(Read(zip, "empty"), "");
  }
  // The space after "comment" belongs to the expected text: Python's print puts it before the
  // empty archive comment.
  EXPECT_EQ(Python(PythonList(Path("a.zip"))),
            "bad None\ncomment \n" + Expect("world", 8, text) + Expect("img/noise.bin", 0, noise) +
                Expect("small", 0, small) + Expect("plain", 0, text) + Expect("empty", 0, ""));

  // The header values written for a member made here.
  const std::string bytes = ReadFile(Path("a.zip"));
  // The first central directory record, which describes "world". The version bytes checked below
  // lie at offsets 4 to 6 of it. The local header of that member starts at byte 0 of the file, so
  // its own version field is at bytes 4 and 5, where 0x14 is 20.
  const size_t central = bytes.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  EXPECT_EQ(bytes[central + 4], 22);  // version made by
  EXPECT_EQ(bytes[central + 5], 6);
  EXPECT_EQ(bytes[central + 6], 20);  // version needed
  EXPECT_EQ(bytes.substr(4, 2), std::string("\x14\x00", 2));
}

TEST_F(ZipTest, ArchiveWrittenByPythonIsReadHere) {
  Python("ARCHIVE = '" + Path("p.zip") + R"('
import zipfile
data = bytes((i * 7) % 251 for i in range(70000))
with zipfile.ZipFile(ARCHIVE, 'w') as z:
    z.writestr('stored.bin', data[:5000], compress_type=zipfile.ZIP_STORED)
    z.writestr('sub/', b'')
    z.writestr('sub/deflated.txt', b'hello deflated world ' * 500, compress_type=zipfile.ZIP_DEFLATED)
    z.writestr('big', data, compress_type=zipfile.ZIP_DEFLATED)
    z.comment = b'archive comment'
)");
  // The same bytes as the Python expression in the script above; the two must be changed together.
  std::string data;
  for (int i = 0; i < 70000; i++) data += char((i * 7) % 251);
  std::string hello;
  for (int i = 0; i < 500; i++) hello += "hello deflated world ";

  nxZipArchive zip(Path("p.zip").c_str());
  EXPECT_EQ("", zip.Problem());
  size_t size = 0;
  EXPECT_TRUE(zip.FileExists("big", &size));
  EXPECT_EQ(size, 70000u);
  EXPECT_FALSE(zip.FileExists("sub/"));  // directories are not members
  EXPECT_FALSE(zip.FileExists("BIG"));
  // The order is that of the archive's directory, with the entry for 'sub/' left out.
  EXPECT_EQ(Names(zip), (std::vector<std::string>{"stored.bin", "sub/deflated.txt", "big"}));
  EXPECT_EQ(Read(zip, "stored.bin"), data.substr(0, 5000));
  EXPECT_EQ(Read(zip, "sub/deflated.txt"), hello);
  EXPECT_EQ(Read(zip, "big"), data);
  EXPECT_EQ(Read(zip, "missing"), "<null>");

  // An update keeps the other members and the archive comment, and Python still agrees.
  zip.DeleteFile("stored.bin");
  // Compression is asked for, but the expected listing below has method 0: the member is stored
  // when deflating gains nothing.
  Add(zip, "new", "a new member, long enough to be worth deflating? no.", true);
  ASSERT_TRUE(zip.Flush());
  EXPECT_EQ(Read(zip, "big"), data);
  // Python now sees the kept members in their old order and the new one at the end. The directory
  // entry 'sub/' is gone too, since the flush writes only members.
  EXPECT_EQ(Python(PythonList(Path("p.zip"))),
            "bad None\ncomment archive comment\n" + Expect("sub/deflated.txt", 8, hello) +
                Expect("big", 8, data) +
                Expect("new", 0, "a new member, long enough to be worth deflating? no."));
}

// Written to a stream that cannot seek, the sizes and CRC follow each member's data.
TEST_F(ZipTest, MembersWithDataDescriptors) {
  // The Stream class offers no tell or seek. That makes zipfile set flag bit 3 and write a
  // descriptor after the data, because it cannot go back to fill in the local header.
  Python("ARCHIVE = '" + Path("s.zip") + R"('
import zipfile
class Stream:
    def __init__(self, f): self.f = f
    def write(self, b): return self.f.write(b)
    def flush(self): self.f.flush()
with open(ARCHIVE, 'wb') as f:
    with zipfile.ZipFile(Stream(f), 'w') as z:
        z.writestr('a', b'streamed member ' * 100, compress_type=zipfile.ZIP_DEFLATED)
        z.writestr('b', b'second', compress_type=zipfile.ZIP_STORED)
)");
  std::string a;
  for (int i = 0; i < 100; i++) a += "streamed member ";
  const std::string bytes = ReadFile(Path("s.zip"));
  // Byte 6 is the low byte of the flags in the first local header, and the value 8 is the
  // descriptor bit. The check stops the test if Python did not produce the layout that is to be
  // tested.
  ASSERT_EQ(bytes[6] & 8, 8) << "expected a member with a data descriptor";

  nxZipArchive zip(Path("s.zip").c_str());
  EXPECT_EQ("", zip.Problem());
  EXPECT_EQ(Read(zip, "a"), a);
  EXPECT_EQ(Read(zip, "b"), "second");
  Add(zip, "c", "third", false);
  ASSERT_TRUE(zip.Flush());
  // The flush copied a member whose sizes came after its data; it must still read here and, below,
  // pass Python's check.
  EXPECT_EQ(Read(zip, "a"), a);
  EXPECT_EQ(Python(PythonList(Path("s.zip"))), "bad None\ncomment \n" + Expect("a", 8, a) +
                                                   Expect("b", 0, "second") +
                                                   Expect("c", 0, "third"));
}

// Three lifetimes of the archive object work on one file, so each block also checks that what the
// one before flushed can be read from disk alone.
TEST_F(ZipTest, UpdateCycles) {
  const std::string path = Path("u.zip");
  {
    nxZipArchive zip(path.c_str());
    // A missing archive is made by the first flush that stores something, not before.
    EXPECT_FALSE(fs::exists(path));
    // With nothing queued a flush succeeds and does nothing, even when the archive does not exist
    // yet.
    EXPECT_TRUE(zip.Flush());
    EXPECT_FALSE(fs::exists(path));
    Add(zip, "a", Compressible(1000), true);
    Add(zip, "b", "bee", false);
    Add(zip, "c", Compressible(3000), true);
    EXPECT_FALSE(zip.FileExists("a"));  // queued changes are not members yet
    ASSERT_TRUE(zip.Flush());
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(zip.FileExists("a"));
  }
  {
    nxZipArchive zip(path.c_str());
    ASSERT_EQ(Names(zip), (std::vector<std::string>{"a", "b", "c"}));
    Add(zip, "a", "replaced", true);
    zip.DeleteFile("b");
    // Deleting a name that is not in the archive is allowed and leaves no mark, as IsDeleted shows
    // below.
    zip.DeleteFile("nothing");
    EXPECT_TRUE(zip.IsDeleted("a"));  // the replaced member is deleted and queued anew
    EXPECT_TRUE(zip.IsDeleted("b"));
    EXPECT_FALSE(zip.IsDeleted("c"));
    EXPECT_FALSE(zip.IsDeleted("nothing"));
    EXPECT_EQ(Read(zip, "b"), "bee");  // still readable until the flush
    Add(zip, "d", Compressible(500), true);
    ASSERT_TRUE(zip.Flush());
    // The mark goes with the member: once the deletion has been carried out, the name is simply
    // unknown.
    EXPECT_FALSE(zip.IsDeleted("b"));
    // Kept members come first, then the queued ones in the order they were added. Of a, b, c only
    // c is kept, and the replaced a moves behind it, followed by d.
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"c", "a", "d"}));
  }
  {
    nxZipArchive zip(path.c_str());
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"c", "a", "d"}));
    EXPECT_EQ(Read(zip, "a"), "replaced");
    EXPECT_EQ(Read(zip, "c"), Compressible(3000));
    EXPECT_EQ(Read(zip, "d"), Compressible(500));
    EXPECT_FALSE(zip.FileExists("b"));
    // Replacing twice before a flush leaves one member with the last data.
    Add(zip, "x", "first", false);
    // A second NewFile for a name still in the queue takes the place of the first, so the
    // directory does not end up with two entries for it.
    Add(zip, "x", "second", false);
    ASSERT_TRUE(zip.Flush());
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"c", "a", "d", "x"}));
    EXPECT_EQ(Read(zip, "x"), "second");
  }
  EXPECT_NE(Python(PythonList(path)).find("bad None"), std::string::npos);
}

TEST_F(ZipTest, WritingRules) {
  nxZipArchive zip(Path("w.zip").c_str());
  // The declared size of 8 is the limit for all writes together. After 4 and 2 bytes the position
  // is 6, and 3 more would make 9, so that write is refused.
  nxZipEntry* e = zip.NewFile("m", 8, false);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(zip.Write(e, "abcd", 4));
  EXPECT_TRUE(zip.Write(e, "ef", 2));
  EXPECT_FALSE(zip.Write(e, "ghi", 3));  // would pass the declared size
  // Rewrite starts again at the first byte and leaves the position behind what it wrote, here 2.
  // The next 6 bytes fill the member to exactly 8, and even one more is refused. The member then
  // reads "ABCDEFGH".
  EXPECT_TRUE(zip.Rewrite(e, "AB", 2));  // back to the first byte
  EXPECT_TRUE(zip.Write(e, "CDEFGH", 6));
  EXPECT_FALSE(zip.Write(e, "I", 1));
  // A null entry, which is what NewFile gives for a refused name, is answered with false, so a
  // caller may check only the result of the write.
  EXPECT_FALSE(zip.Write(nullptr, "x", 1));
  EXPECT_FALSE(zip.Rewrite(nullptr, "x", 1));

  // Data short of the declared size stores what was written.
  nxZipEntry* part = zip.NewFile("part", 100000, true);
  ASSERT_TRUE(zip.Write(part, "only this", 9));
  ASSERT_TRUE(zip.Flush());
  // The second member declared 100000 bytes and got 9. It reads back with the 9 written and no
  // padding.
  EXPECT_EQ(Read(zip, "m"), "ABCDEFGH");
  EXPECT_EQ(Read(zip, "part"), "only this");
  // An entry that was flushed takes no more data.
  EXPECT_FALSE(zip.Write(e, "x", 1));

  // Refused names are the empty one, one that ends in a slash and so would be a directory, and one
  // far too long. The test does not fix the exact length limit.
  EXPECT_EQ(zip.NewFile("", 1, false), nullptr);
  EXPECT_EQ(zip.NewFile("dir/", 1, false), nullptr);
  EXPECT_EQ(zip.NewFile(std::string(2000, 'n').c_str(), 1, false), nullptr);
}

TEST_F(ZipTest, FlushWithNothingQueuedTouchesNothing) {
  const std::string path = Path("n.zip");
  {
    nxZipArchive zip(path.c_str());
    Add(zip, "a", "aaa", false);
    ASSERT_TRUE(zip.Flush());
  }
  struct stat before, after;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  const std::string bytes = ReadFile(path);
  nxZipArchive zip(path.c_str());
  EXPECT_TRUE(zip.Flush());
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  // An equal inode shows that the file was not replaced by a new one of the same content, which
  // comparing the bytes alone would miss.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(ReadFile(path), bytes);
  // Counts the entries in the scratch directory, so a temporary file left by the flush would be
  // noticed.
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.Path()), fs::directory_iterator()),
            1);  // nothing else
  EXPECT_EQ(fs::directory_iterator(scratch.Path())->path(), fs::path(path));
}

TEST_F(ZipTest, DuplicateNamesAndMissingEndRecord) {
  Python("ARCHIVE = '" + Path("dup.zip") + R"('
import zipfile, warnings
warnings.simplefilter('ignore')
with zipfile.ZipFile(ARCHIVE, 'w') as z:
    z.writestr('x', b'first x')
    z.writestr('y', b'the y')
    z.writestr('x', b'second x')
)");
  {
    nxZipArchive zip(Path("dup.zip").c_str());
    // A repeated name is listed once, at the place of its first entry, but the last entry supplies
    // the data.
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(Read(zip, "x"), "second x");
  }

  // Members one after another from offset 0, no directory: found by their local headers.
  {
    nxZipArchive zip(Path("l.zip").c_str());
    Add(zip, "one", Compressible(2000), true);
    Add(zip, "two", "second member", false);
    ASSERT_TRUE(zip.Flush());
  }
  std::string bytes = ReadFile(Path("l.zip"));
  // Cuts the file at the first central record, which removes the directory and the end record but
  // leaves both members whole.
  bytes.resize(bytes.find("PK\x01\x02"));
  WriteFile(Path("l.zip"), bytes);
  nxZipArchive zip(Path("l.zip").c_str());
  // Whole members without the directory that would follow them: nothing is wrong.
  EXPECT_EQ("", zip.Problem());
  EXPECT_EQ(Names(zip), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(Read(zip, "one"), Compressible(2000));
  EXPECT_EQ(Read(zip, "two"), "second member");
}

// Damaged archives: whatever is still listed either reads back exactly or fails with null.
TEST_F(ZipTest, DamagedArchivesFailCleanly) {
  const std::string stored = std::string(100, 's'), deflated = Compressible(5000);
  {
    nxZipArchive zip(Path("base.zip").c_str());
    Add(zip, "s", stored, false);
    Add(zip, "d", deflated, true);
    ASSERT_TRUE(zip.Flush());
  }
  const std::string base = ReadFile(Path("base.zip"));
  // The search starts at 1 to step over the local header of 's' at byte 0.
  const size_t localD = base.find("PK\x03\x04", 1);
  // A local header has 30 fixed bytes and here a name of one byte. By the same sum the data of 's'
  // starts at byte 31, which the case for its CRC relies on.
  const size_t dataD = localD + 30 + 1;
  const size_t centralS = base.find("PK\x01\x02");
  const size_t centralD = base.find("PK\x01\x02", centralS + 1);
  const size_t end = base.find("PK\x05\x06");
  ASSERT_NE(localD, std::string::npos);
  ASSERT_NE(centralD, std::string::npos);
  ASSERT_NE(end, std::string::npos);

  // ZIP fields are little-endian, lowest byte first: 4999 is 0x1387 and goes in as 87 13 00 00.
  auto put32 = [](std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = char(v >> (8 * i));
  };
  auto put16 = [](std::string& b, size_t at, uint16_t v) {
    b[at] = char(v);
    b[at + 1] = char(v >> 8);
  };
  // One way to damage the archive and what must come of it. Where a member fails but no message is
  // given, it is not listed at all, and reading an unknown name is silent.
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    bool sReads, dReads;
    const char* says = nullptr;  // the message of the member that fails
  };
  // Local headers hold the method at offset 8, the CRC at 14 and the full size at 22; central
  // records hold them at 10, 16 and 24. Most cases patch both copies alike, because a difference
  // between them is an error of its own and would be reported before the check that the case is
  // meant to reach.
  const Case cases[] = {
      {"intact", [](std::string&) {}, true, true},
      {"end record cut", [&](std::string& b) { b.resize(b.size() - 5); }, true, true},
      {"end record gone, directory kept", [&](std::string& b) { b.resize(end); }, true, true},
      {"bad local header", [&](std::string& b) { b[localD + 2] = 9; }, true, false,
       "'d' has a bad local header"},
      {"local size differs", [&](std::string& b) { put32(b, localD + 22, 4999); }, true, false,
       "'d' has a local header that disagrees with the directory"},
      {"central sizes past the file", [&](std::string& b) { put32(b, centralD + 20, 0x7fffffff); },
       true, false, "'d' has a local header that disagrees with the directory"},
      {"stored sizes disagree",
       [&](std::string& b) {
         // Changes only the full size of 's', in both headers. Its compressed size stays 100, and
         // for a stored member 99 and 100 cannot both be right.
         put32(b, 22, 99);
         put32(b, centralS + 24, 99);
       },
       false, true, "'s' has a stored size that disagrees with its data"},
      {"declared size too small",
       [&](std::string& b) {
         // Both headers agree on 100, so only inflating the data shows that there is more: the
         // member really has 5000 bytes.
         put32(b, localD + 22, 100);
         put32(b, centralD + 24, 100);
       },
       true, false, "'d' is longer than its declared size"},
      {"declared size too large",
       [&](std::string& b) {
         // One more than the real 5000, the smallest excess that must be noticed when the data
         // runs out.
         put32(b, localD + 22, 5001);
         put32(b, centralD + 24, 5001);
       },
       true, false, "'d' is shorter than its declared size"},
      {"impossible size",
       [&](std::string& b) {
         put32(b, localD + 22, 0xfffffff0);
         put32(b, centralD + 24, 0xfffffff0);
       },
       true, false, "'d' claims an impossible size"},
      {"wrong CRC of stored data", [&](std::string& b) { b[31 + 50] = 'x'; }, false, true,
       "'s' fails its CRC-32 check"},
      {"wrong CRC of deflated data",
       [&](std::string& b) {
         // The CRC is changed in both headers and the data left alone, so inflating succeeds and
         // the final checksum is what fails.
         put32(b, localD + 14, 1234);
         put32(b, centralD + 16, 1234);
       },
       true, false, "'d' fails its CRC-32 check"},
      {"garbage deflate data",
       [&](std::string& b) { b.replace(dataD + 2, 40, std::string(40, '\xff')); }, true, false,
       "'d' has damaged compressed data"},
      {"truncated in the data", [&](std::string& b) { b.resize(dataD + 20); }, true, false},
      {"unknown method",
       [&](std::string& b) {
         put16(b, localD + 8, 12);
         put16(b, centralD + 10, 12);
       },
       true, false, "'d' uses the unknown compression method 12"},
      {"encrypted", [&](std::string& b) { put16(b, centralD + 8, 1); }, true, false,
       "'d' is encrypted"},
      {"directory offset past the end", [&](std::string& b) { put32(b, end + 16, 0x7ffffff0); },
       false, false},
      {"huge name length", [&](std::string& b) { put16(b, centralS + 28, 3000); }, false, false},
      {"empty name", [&](std::string& b) { put16(b, centralS + 28, 0); }, false, false},
      {"entry count larger than the directory", [&](std::string& b) { put16(b, end + 10, 60000); },
       true, true},
      {"member offset past the end", [&](std::string& b) { put32(b, centralD + 42, 0x7ffffff0); },
       true, false, "'d' has a bad local header"},
      {"garbage file", [&](std::string& b) { b = Noise(3000, 3); }, false, false},
      {"empty file", [&](std::string& b) { b.clear(); }, false, false},
      {"tiny file", [&](std::string& b) { b = "PK\x05\x06"; }, false, false},
  };
  // What the archive says of itself, for the cases that damage the directory or the file as a
  // whole (the others' members are damaged one by one): the start of its problem. A world or a
  // library refuses such an archive with it.
  const std::string cut = "is cut short at byte ";
  // A case without an entry here must leave Problem empty. The texts stop where a number would
  // follow that depends on the compressed size. For the empty name, the first record shrinks from
  // 47 to 46 bytes, so the reader looks for the second one byte early and finds none. With 60000
  // entries claimed, the third would start in the end record, which is too short to hold one.
  const std::map<std::string, std::string> problems = {
      {"end record cut", "is cut short or damaged: its directory at byte " +
                             std::to_string(centralS) + " has no end record"},
      {"end record gone, directory kept", "is cut short or damaged: its directory at byte " +
                                              std::to_string(centralS) + " has no end record"},
      {"central sizes past the file", "has a damaged directory: its member 'd' at byte " +
                                          std::to_string(localD) + " would end at byte "},
      {"truncated in the data", cut + std::to_string(dataD + 20) + ": its member at byte " +
                                    std::to_string(localD) + " would end at byte "},
      {"directory offset past the end", "has a damaged directory: it would lie at bytes "},
      {"huge name length", "has a damaged directory: its entry 1 of 2 is no directory entry"},
      {"empty name", "has a damaged directory: its entry 2 of 2 is no directory entry"},
      {"entry count larger than the directory",
       "has a damaged directory: its entry 3 of 60000 runs past the end of the file"},
      {"member offset past the end", "has a damaged directory: its member 'd' at byte 2147483632"},
      {"garbage file", "is not a ZIP archive"},
      {"empty file", "is empty, not a ZIP archive"},
      {"tiny file", "is not a ZIP archive: it is too short for one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh copy, so damage does not add up and the offsets taken from the
    // good archive hold.
    std::string bytes = base;
    c.damage(bytes);
    WriteFile(Path("bad.zip"), bytes);
    // The capture starts before the archive is opened. The text compared at the end therefore also
    // shows that opening a damaged archive prints nothing here: the caller learns of it through
    // Problem.
    MessageCapture capture;
    nxZipArchive zip(Path("bad.zip").c_str());
    const auto problem = problems.find(c.what);
    const std::string expected = problem == problems.end() ? "" : problem->second;
    // Compares only the beginning of the text. With nothing expected this holds for whatever
    // Problem returns, so the next check is needed to insist that both are empty or neither is.
    EXPECT_EQ(expected, zip.Problem().substr(0, expected.size()));
    EXPECT_EQ(expected.empty(), zip.Problem().empty()) << zip.Problem();
    bool ok = false;
    const std::string s = Read(zip, "s", &ok);
    EXPECT_EQ(ok, c.sReads);
    // The contents count only when the read succeeded; a failed one has already been compared with
    // what the case expects.
    if (ok) {
      EXPECT_EQ(s, stored);
    }
    const std::string d = Read(zip, "d", &ok);
    EXPECT_EQ(ok, c.dReads);
    if (ok) {
      EXPECT_EQ(d, deflated);
    }
    // A member that fails says why, once, naming the archive and the member.
    EXPECT_EQ(capture.Text(),
              c.says ? "Archive '" + Path("bad.zip") + "': member " + c.says + "\n" : "");
  }
}

// An archive cut short keeps the members before the cut, and a flush writes them into a whole
// archive that has nothing wrong with it any more.
TEST_F(ZipTest, AFlushMakesAnArchiveCutShortWholeAgain) {
  {
    nxZipArchive zip(Path("c.zip").c_str());
    Add(zip, "s", std::string(100, 's'), false);
    Add(zip, "d", Compressible(5000), true);
    ASSERT_TRUE(zip.Flush());
  }
  const std::string base = ReadFile(Path("c.zip"));
  // Keeps 50 bytes from the start of the second member: its 30-byte header, its one-byte name and
  // 19 bytes of data. The first member stays whole and the second cannot be recovered.
  WriteFile(Path("c.zip"), base.substr(0, base.find("PK\x03\x04", 1) + 50));
  nxZipArchive zip(Path("c.zip").c_str());
  EXPECT_EQ(0u, zip.Problem().find("is cut short at byte ")) << zip.Problem();
  EXPECT_EQ(Names(zip), (std::vector<std::string>{"s"}));
  Add(zip, "n", "new", false);
  ASSERT_TRUE(zip.Flush());
  // The object that did the flush forgets the problem it found on opening, since the file it
  // described has been replaced.
  EXPECT_EQ("", zip.Problem());
  nxZipArchive again(Path("c.zip").c_str());
  EXPECT_EQ("", again.Problem());
  EXPECT_EQ(Names(again), (std::vector<std::string>{"s", "n"}));
  EXPECT_EQ(Read(again, "s"), std::string(100, 's'));
}

// A flush that cannot be completed leaves the old archive as it was and keeps the queue.
TEST_F(ZipTest, FailedFlushKeepsOldArchive) {
  const std::string path = Path("k.zip");
  {
    nxZipArchive zip(path.c_str());
    Add(zip, "old", Compressible(4000), true);
    ASSERT_TRUE(zip.Flush());
  }
  const std::string before = ReadFile(path);

  nxZipArchive zip(path.c_str());
  // The member is stored, so 200000 bytes have to be written and the limit of 50000 is passed for
  // certain.
  Add(zip, "new", Noise(200000, 1), false);
  zip.DeleteFile("old");

  // The file system refuses to take the new archive part way through (a full disk).
  const bool flushed = FlushOnFullDisk(zip);

  EXPECT_FALSE(flushed);
  // The archive keeps why, in the system's words, for the caller's message.
  EXPECT_EQ(strerror(EFBIG), zip.FlushFailure());
  // Equal bytes mean that the new archive was not written over the old one; the entry count below
  // shows that the partial copy was removed.
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.Path()), fs::directory_iterator()),
            1);  // no temporary
  // The old member can still be read and is still marked, so the object matches the unchanged file
  // and the queued changes can be tried again.
  EXPECT_EQ(Read(zip, "old"), Compressible(4000));
  EXPECT_TRUE(zip.IsDeleted("old"));

  // An unwritable directory (not for a user whom permissions do not bind).
  fs::permissions(scratch.Path(), fs::perms::owner_read | fs::perms::owner_exec);
  // The permission change has no effect for a user such as root, and the flush would then succeed.
  // It would use up the queue that the last part of the test needs, so the step is left out.
  if (access(scratch.Path().c_str(), W_OK) == 0)
    std::cout << "(unwritable directory not tested: permissions do not bind this user)\n";
  else {
    EXPECT_FALSE(zip.Flush());
    EXPECT_EQ(ReadFile(path), before);
  }
  // Write permission has to come back before the next flush, which creates its file in this
  // directory.
  fs::permissions(scratch.Path(), fs::perms::owner_all);

  // Nothing is queued again here: the changes from before the failures must have survived them,
  // and success clears the stored reason.
  ASSERT_TRUE(zip.Flush());
  EXPECT_EQ("", zip.FlushFailure());
  EXPECT_EQ(Names(zip), std::vector<std::string>{"new"});
  nxZipArchive reopened(path.c_str());
  EXPECT_EQ(Read(reopened, "new"), Noise(200000, 1));
}

// A pipe would block the open until a writer came, a device would be read without end, and a
// file past the format's 32-bit offsets cannot be read: none is read, and none is replaced.
TEST_F(ZipTest, ArchiveThatIsNoRegularFileIsNeitherReadNorWritten) {
  const std::string pipe = Path("pipe.zip");
  ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
  const std::string big = Path("big.zip");
  WriteFile(big, "");
  // Makes the file 4294967296 bytes long without writing them. That is one more than the largest
  // value of a 32-bit field, so it tests the exact limit.
  ASSERT_EQ(0, truncate(big.c_str(), off_t(1) << 32));
  const struct {
    std::string path;
    const char* why;
  } cases[] = {
      {pipe, "is a pipe, not a regular file"},
      {"/dev/zero", "is a device, not a regular file"},
      {big, "is 4294967296 bytes long, more than the 4294967295 this reader can hold"},
  };
  for (const auto& c : cases) {
    MessageCapture messages;
    nxZipArchive zip(c.path.c_str());
    // Getting this far already shows that opening the pipe did not block and that the device was
    // not read without end.
    EXPECT_TRUE(zip.MemberNames().empty()) << c.path;
    EXPECT_EQ("Archive '" + c.path + "' " + c.why + "; not read\n", messages.Text());
    // Queuing a member still works on an archive that was refused; only the flush fails.
    Add(zip, "new", "data", false);
    EXPECT_FALSE(zip.Flush()) << c.path;
    // FlushFailure gives the reason as a clause that starts with "it", for use inside a caller's
    // sentence, while the printed message names the archive.
    EXPECT_EQ(std::string("it ") + c.why, zip.FlushFailure());
    // The capture still holds the message from opening, so the one about writing is searched for
    // instead of compared with the whole text.
    EXPECT_NE(std::string::npos,
              messages.Text().find("Archive '" + c.path + "' " + c.why + "; not written"))
        << messages.Text();
  }
  // The type of the pipe and the length of the large file are read again to show that the refused
  // flushes did not replace them.
  struct stat info;
  ASSERT_EQ(0, stat(pipe.c_str(), &info));
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  ASSERT_EQ(0, stat(big.c_str(), &info));
  EXPECT_EQ(off_t(1) << 32, info.st_size);
}

// Directory mode replaces member files one by one: a flush that fails part way (a full disk)
// must not have removed the files of the members it was replacing or deleting.
TEST_F(ZipTest, FailedDirectoryFlushKeepsOldMembers) {
  const std::string base = Path("base");
  {
    // With the flag set, members are files below the base directory, in a folder named after the
    // archive without its extension, here base/lvl.
    nxZipArchive zip("lvl.zip", true, base.c_str());
    Add(zip, "world", Compressible(3000), true);
    Add(zip, "gone", "deleted on the second try", false);
    ASSERT_TRUE(zip.Flush());
  }
  const std::string members = base + "/lvl/";
  // The file "-dir-.zip" is the catalogue that lists the members. It is kept to show that the
  // failed flush leaves the list unchanged.
  const std::string catalogue = ReadFile(members + "-dir-.zip");

  nxZipArchive zip("lvl.zip", true, base.c_str());
  Add(zip, "world", Noise(200000, 3), false);
  zip.DeleteFile("gone");

  const bool flushed = FlushOnFullDisk(zip);

  EXPECT_FALSE(flushed);
  EXPECT_EQ(strerror(EFBIG), zip.FlushFailure());
  EXPECT_EQ(ReadFile(members + "-dir-.zip"), catalogue);
  {
    // Opened afresh, the directory must give the old state in full: both names, the old data of
    // "world", and the file of the member queued for deletion.
    nxZipArchive reopened("lvl.zip", true, base.c_str());
    EXPECT_EQ(Names(reopened), (std::vector<std::string>{"world", "gone"}));
    EXPECT_EQ(Read(reopened, "world"), Compressible(3000));
    EXPECT_EQ(Read(reopened, "gone"), "deleted on the second try");
  }
  // The object that failed must agree with the disk too, and keep its queue for the second try.
  EXPECT_EQ(Read(zip, "world"), Compressible(3000));
  EXPECT_TRUE(zip.IsDeleted("gone"));

  ASSERT_TRUE(zip.Flush());
  // The file of a deleted member goes only with a flush that succeeds.
  EXPECT_FALSE(fs::exists(members + "gone"));
  nxZipArchive reopened("lvl.zip", true, base.c_str());
  EXPECT_EQ(Names(reopened), std::vector<std::string>{"world"});
  EXPECT_EQ(Read(reopened, "world"), Noise(200000, 3));
}

TEST_F(ZipTest, PrintDirectoryFormat) {
  nxZipArchive zip(Path("p.zip").c_str());
  Add(zip, "name.txt", "0123456789", false);
  ASSERT_TRUE(zip.Flush());
  char crc[16];
  snprintf(crc, sizeof(crc), "%08lx", crc32(0, reinterpret_cast<const Bytef*>("0123456789"), 10));
  // Fixes the exact layout, which the Names helper also relies on: three heading lines, then the
  // name after the last bar. The member is stored, so both sizes are 10, and its local header is
  // at offset 0.
  EXPECT_EQ(Listing(zip), std::string(" Comp |Uncomp| File |CheckSum| File\n"
                                      " size | size |offset| (CRC32)| name\n"
                                      "------+------+------+--------+------\n"
                                      "    10|    10|     0|") +
                              crc + "|name.txt\n");
}

TEST_F(ZipTest, DirectoryMode) {
  // Members below base + archive name without extension; the archive file itself is not needed.
  const std::string base = Path("base");
  {
    // Only the last extension is dropped from the archive's name, so the folder is "lvl.v1" and
    // not "lvl".
    nxZipArchive zip("lvl.v1.zip", true, base.c_str());
    Add(zip, "world", Compressible(3000), true);
    Add(zip, "img/a.png", Noise(500, 2), false);
    // Names that would leave the member directory are refused when queued: a parent step at the
    // start or further in, an absolute path, and a parent step written with a backslash.
    EXPECT_EQ(zip.NewFile("../escape", 1, false), nullptr);
    EXPECT_EQ(zip.NewFile("a/../../escape", 1, false), nullptr);
    EXPECT_EQ(zip.NewFile("/abs", 1, false), nullptr);
    EXPECT_EQ(zip.NewFile("..\\escape", 1, false), nullptr);
    // Two dots inside a longer name are no parent step, so the check must look at whole path
    // components.
    EXPECT_NE(zip.NewFile("dots..in.name", 0, false), nullptr);
    ASSERT_TRUE(zip.Flush());
    EXPECT_EQ(Read(zip, "world"), Compressible(3000));
  }
  const std::string members = base + "/lvl.v1/";
  EXPECT_TRUE(fs::is_regular_file(members + "world"));
  EXPECT_TRUE(fs::is_regular_file(members + "img/a.png"));
  EXPECT_TRUE(fs::is_regular_file(members + "-dir-.zip"));
  EXPECT_FALSE(fs::exists(Path("escape")));
  // The archive's name is relative, so a file created by mistake would appear in the working
  // directory and not below the base.
  EXPECT_FALSE(fs::exists("lvl.v1.zip"));

  // Each member file is the member's local header followed by its data.
  EXPECT_EQ(ReadFile(members + "img/a.png"),
            std::string("PK\x03\x04", 4) + ReadFile(members + "img/a.png").substr(4));
  // The header's 30 fixed bytes are followed by the name and then the stored data, with nothing in
  // between.
  EXPECT_EQ(ReadFile(members + "img/a.png").substr(30), "img/a.png" + Noise(500, 2));

  {
    nxZipArchive zip("lvl.v1.zip", true, base.c_str());
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"world", "img/a.png", "dots..in.name"}));
    EXPECT_EQ(Read(zip, "img/a.png"), Noise(500, 2));
    zip.DeleteFile("img/a.png");
    Add(zip, "world", "new world", false);
    ASSERT_TRUE(zip.Flush());
  }
  EXPECT_FALSE(fs::exists(members + "img/a.png"));
  {
    nxZipArchive zip("lvl.v1.zip", true, base.c_str());
    // As with a single file, the replaced member moves behind the kept ones.
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"dots..in.name", "world"}));
    EXPECT_EQ(Read(zip, "world"), "new world");
  }

  // Without a catalogue the tree is scanned: plain files become members as they are.
  fs::create_directories(Path("tree/t/sub"));
  WriteFile(Path("tree/t/readme"), "plain text");
  WriteFile(Path("tree/t/sub/data"), Noise(100, 4));
  {
    nxZipArchive zip("t.zip", true, Path("tree").c_str());
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"readme", "sub/data"}));
    EXPECT_EQ(Read(zip, "readme"), "plain text");
    EXPECT_EQ(Read(zip, "sub/data"), Noise(100, 4));
    Add(zip, "added", "more", false);
    ASSERT_TRUE(zip.Flush());
  }
  {
    nxZipArchive zip("t.zip", true, Path("tree").c_str());
    // After a flush that added one member, the two plain files must still be listed and, as
    // checked below, read without a header of their own.
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"readme", "sub/data", "added"}));
    EXPECT_EQ(Read(zip, "readme"), "plain text");
    EXPECT_EQ(Read(zip, "added"), "more");
  }
}

// 0xFFFE and 0xFFFF mark plain files and queued deletions inside the code; an archive that claims
// them for a member would have Read hand out the archive file's own bytes.
TEST_F(ZipTest, InternalMethodValuesFromAFileAreRefused) {
  {
    nxZipArchive zip(Path("base.zip").c_str());
    Add(zip, "ok", "fine", false);
    Add(zip, "m", "hello", false);
    ASSERT_TRUE(zip.Flush());
  }
  const std::string base = ReadFile(Path("base.zip"));
  const size_t localM = base.find("PK\x03\x04", 1);
  // The search goes on one byte after the first central record, so it finds the second one, which
  // belongs to 'm'.
  const size_t centralM = base.find("PK\x01\x02", base.find("PK\x01\x02") + 1);
  ASSERT_NE(centralM, std::string::npos);

  for (const uint16_t method : {uint16_t(kZipPlainfile), uint16_t(kZipDeleted)})
    for (const bool withDirectory : {true, false}) {
      SCOPED_TRACE(std::to_string(method) +
                   (withDirectory ? " in the directory" : " in the local header only"));
      std::string bytes = base;
      // Patches the method in the local header and in the central record, low byte first: 0xFFFE
      // becomes FE FF. With both alike, the refusal cannot come from a difference between them.
      for (const size_t at : {localM + 8, centralM + 10}) {
        bytes[at] = char(method & 0xFF);
        bytes[at + 1] = char(method >> 8);
      }
      // Patching did not change the length, so the offset found in the good archive still marks
      // where the directory starts. Without it the members are found by their local headers, which
      // is a separate path to the same check.
      if (!withDirectory) bytes.resize(base.find("PK\x01\x02"));
      WriteFile(Path("bad.zip"), bytes);

      MessageCapture capture;
      nxZipArchive zip(Path("bad.zip").c_str());
      EXPECT_FALSE(zip.FileExists("m"));
      EXPECT_EQ(Read(zip, "m"), "<null>");
      EXPECT_EQ(Read(zip, "ok"), "fine");
      // The text is compared after both lookups of 'm', so the member is reported once and later
      // calls add nothing.
      EXPECT_EQ(capture.Text(), "Archive '" + Path("bad.zip") +
                                    "': member 'm' has the invalid compression method " +
                                    std::to_string(method) + "; skipped\n");
    }

  // Directory mode: a member file's local header and the catalogue are read from files too.
  const std::string members = Path("d/lvl/");
  {
    nxZipArchive zip("lvl.zip", true, Path("d").c_str());
    Add(zip, "ok", "fine", false);
    Add(zip, "m", "hello", false);
    ASSERT_TRUE(zip.Flush());
  }
  std::string memberFile = ReadFile(members + "m");
  memberFile[8] = char(0xFE);  // method 0xFFFE in the local header at offset 0
  memberFile[9] = char(0xFF);
  WriteFile(members + "m", memberFile);
  {
    MessageCapture capture;
    nxZipArchive zip("lvl.zip", true, Path("d").c_str());
    // The catalogue still gives a valid method for 'm' here; only the member file's own header has
    // been changed, and that must be enough to refuse it.
    EXPECT_EQ(Read(zip, "m"), "<null>");
    EXPECT_EQ(Read(zip, "ok"), "fine");
    EXPECT_EQ(capture.Text(),
              "Archive 'lvl.zip': member 'm' has the invalid compression method 65534; skipped\n");
  }
  std::string catalogue = ReadFile(members + "-dir-.zip");
  // The search starts at 1 to pass the record of 'ok' at the start of the catalogue and find the
  // one of 'm'.
  const size_t catalogueM = catalogue.find("PK\x01\x02", 1);
  ASSERT_NE(catalogueM, std::string::npos);
  // Both bytes 0xFF make the method 65535. The member file still holds 65534, so the number in the
  // message tells which of the two was read.
  catalogue[catalogueM + 10] = catalogue[catalogueM + 11] = char(0xFF);
  WriteFile(members + "-dir-.zip", catalogue);
  {
    MessageCapture capture;
    nxZipArchive zip("lvl.zip", true, Path("d").c_str());
    EXPECT_FALSE(zip.FileExists("m"));
    EXPECT_EQ(Read(zip, "ok"), "fine");
    EXPECT_EQ(capture.Text(),
              "Archive 'lvl.zip': member 'm' has the invalid compression method 65535; skipped\n");
  }
  fs::remove(members + "-dir-.zip");  // without a catalogue the tree is scanned
  {
    MessageCapture capture;
    nxZipArchive zip("lvl.zip", true, Path("d").c_str());
    EXPECT_FALSE(zip.FileExists("m"));
    EXPECT_EQ(Read(zip, "ok"), "fine");
    // The scan takes the method from the member file's header, so the message has 65534 again.
    EXPECT_EQ(capture.Text(),
              "Archive 'lvl.zip': member 'm' has the invalid compression method 65534; skipped\n");
  }
}

// A catalogue or archive that names members outside the member directory does not reach them.
TEST_F(ZipTest, DirectoryModeRefusesEscapingNames) {
  fs::create_directories(Path("b/evil"));
  WriteFile(Path("b/secret"), "outside");
  // The catalogue is written by Python because NewFile refuses such names, and the class could not
  // produce it.
  Python("ARCHIVE = '" + Path("b/evil/-dir-.zip") + R"('
import zipfile
with zipfile.ZipFile(ARCHIVE, 'w') as z:
    z.writestr('../secret', b'x')
    z.writestr('/etc/hostname', b'x')
    z.writestr('fine', b'x')
)");
  WriteFile(Path("b/evil/fine"), "fine data");
  {
    MessageCapture capture;
    nxZipArchive zip("evil.zip", true, Path("b").c_str());
    EXPECT_EQ(Names(zip), std::vector<std::string>{"fine"});
    // The catalogue's archive holds 'x' for this member, but the data comes from the file beside
    // it. The catalogue supplies the list, the directory the contents.
    EXPECT_EQ(Read(zip, "fine"), "fine data");
    EXPECT_EQ(Read(zip, "../secret"), "<null>");
    // One message for each of the two refused names; the failed Read of one of them adds no
    // further message.
    EXPECT_EQ(capture.messages.size(), 2u) << capture.Text();
  }

  // The same names in the archive file itself, read when the member directory has no catalogue.
  fs::copy_file(Path("b/evil/-dir-.zip"), Path("plain.zip"));
  {
    MessageCapture capture;
    // The member directory for this name would be b/plain, which does not exist, so the archive
    // file is read instead and 'fine' gives the 'x' stored in it.
    nxZipArchive zip(Path("plain.zip").c_str(), true, Path("b").c_str());
    EXPECT_EQ(Names(zip), std::vector<std::string>{"fine"});
    EXPECT_EQ(Read(zip, "fine"), "x");
    EXPECT_EQ(capture.Text(),
              "Archive '" + Path("plain.zip") +
                  "': member name '../secret' leaves the member directory; refused\n"
                  "Archive '" +
                  Path("plain.zip") +
                  "': member name '/etc/hostname' leaves the member directory; refused\n");
  }
  // The file outside the member directory still has its contents after both archives tried to name
  // it.
  EXPECT_EQ(ReadFile(Path("b/secret")), "outside");
}

TEST_F(ZipTest, ConfigFileFromMember) {
  nxZipArchive zip(Path("c.zip").c_str());
  Add(zip, "sys/nxws.cfg", "; skin\n[Skin]\nTitle = Hello there\nSize = 12\n", true);
  ASSERT_TRUE(zip.Flush());

  // The last argument is the character that starts a comment, so the first line of the member is
  // skipped.
  nxConfigFile cfg(&zip, "sys/nxws.cfg", ';');
  EXPECT_FALSE(cfg.IsChanged());
  EXPECT_STREQ(cfg.GetStr("Skin", "Title", "none"), "Hello there");
  EXPECT_EQ(cfg.GetInt("Skin", "Size", 0), 12);

  // A null archive must behave like one without the member: the object is empty and counts as
  // changed. The cast gives both elements of the list the same type, without which the loop does
  // not compile.
  for (nxZipArchive* archive : {&zip, static_cast<nxZipArchive*>(nullptr)}) {
    nxConfigFile missing(archive, "no.cfg", ';');
    EXPECT_TRUE(missing.IsChanged());
    EXPECT_FALSE(missing.SectionExists("Skin"));
  }
}

}  // namespace

/*
 * Checks the text file class, and the file system calls under it, against real files in scratch
 * directories. Tables pair the bytes on the disk with what must come out, and many rows are sized
 * around the read buffer so that a line end, a Ctrl-Z or a line's head falls across two reads.
 * Outputs are preset to a wrong value where a call might leave them unset. Tests that change
 * mounts, privileges or the current directory do so in a child, whose exit status tells which step
 * failed, and they are skipped where that setup is not possible.
 */
#include "files/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "support/child_process.h"
#include "support/line_is.h"
#include "support/scratch_dir.h"
#include "support/scratch_mount.h"

namespace btq {
namespace {

using testing::kChildSetupFailed;
using testing::RunInChild;
using testing::ScratchDir;
using testing::ScratchMount;

// A string rather than a char, so that + joins it to literals in the tables. It must stand above
// them, as objects in one source file are initialized in the order they are defined.
const std::string kCtrlZ(1, TextFile::kCtrlZ);
constexpr std::size_t kReadBuffer = TextFile::kReadBufferSize;
constexpr std::size_t kWriteBuffer = TextFile::kWriteBufferSize;

std::string Times(std::size_t count, char c) { return std::string(count, c); }

// The lines of a file as ReadLine gives them until AtEnd. At the end, a further read gives an
// empty line and the file stays at its end.
std::vector<std::string> LinesOf(const std::string& path) {
  TextFile file(SystemFileSystem());
  std::vector<std::string> lines;
  EXPECT_EQ(file.OpenRead(path), kIoOk);
  // An error from AtEnd ends the loop as well; the check of AtEnd further down then reports it.
  for (bool at_end = false; file.AtEnd(&at_end) == kIoOk && !at_end;) {
    Text line;
    EXPECT_EQ(file.ReadLine(&line), kIoOk);
    lines.push_back(line);
  }
  // The preset text shows that a read at the end empties the line rather than leaving it alone.
  Text beyond = "untouched";
  EXPECT_EQ(file.ReadLine(&beyond), kIoOk);
  EXPECT_EQ(beyond, "");
  bool at_end = false;
  EXPECT_EQ(file.AtEnd(&at_end), kIoOk);
  EXPECT_TRUE(at_end);
  EXPECT_EQ(file.Close(), kIoOk);
  return lines;
}

// The bytes as they lie on the disk, and the lines expected from them, cut to 255 characters.
struct ReadRow {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

// The lengths place the edge exactly. kReadBuffer - 1 characters put the CR in the last byte of
// the first read and what follows it in the second. kReadBuffer - 102 characters and a CR LF leave
// room for 100 of the 300 'b', so the head of that line needs a second read; with - 12 it is 10 of
// 30. The cut bare-LF row keeps 200 + 1 + 54 = 255 characters. The row with a NUL gives its length
// of 9, as a plain literal would end at the NUL.
const ReadRow kReadRows[] = {
    {"CR LF", "ab\r\ncd\r\n", {"ab", "cd"}},
    {"bare CR", "ab\rcd\r", {"ab", "cd"}},
    {"CR CR", "ab\r\rcd", {"ab", "", "cd"}},
    {"CR LF LF", "ab\r\n\ncd", {"ab", "\ncd"}},
    {"LF CR", "ab\n\rcd", {"ab\n", "cd"}},
    {"bare LF is a character", "ab\ncd\n", {"ab\ncd\n"}},
    {"bare LF lines cut at 255",
     Times(200, 'a') + "\n" + Times(200, 'b') + "\n",
     {Times(200, 'a') + "\n" + Times(54, 'b')}},
    {"last line without an end", "ab\r\ncd", {"ab", "cd"}},
    {"empty file", "", {}},
    {"one empty line", "\r\n", {""}},
    {"Ctrl-Z after a line", "AB\r\n" + kCtrlZ + "CD", {"AB"}},
    {"Ctrl-Z inside a line", "AB" + kCtrlZ + "CD\r\nEF", {"AB"}},
    {"Ctrl-Z between CR and LF", "AB\r" + kCtrlZ + "\nCD", {"AB"}},
    {"Ctrl-Z first", kCtrlZ + "AB\r\n", {}},
    {"other bytes kept",
     std::string("a\0\x01\xe4\xff\tb\r\n", 9),
     {std::string("a\0\x01\xe4\xff\tb", 7)}},
    {"a 300-character line", Times(300, 'x') + "\r\nnext\r\n", {Times(255, 'x'), "next"}},
    {"a 255-character line", Times(255, 'x') + "\r\nnext", {Times(255, 'x'), "next"}},
    {"a 5000-character line", Times(5000, 'x') + "\r\nnext", {Times(255, 'x'), "next"}},
    {"CR LF after 4095 characters", Times(4095, 'x') + "\r\nnext", {Times(255, 'x'), "next"}},
    {"a bare CR after 4095 characters", Times(4095, 'x') + "\rnext", {Times(255, 'x'), "next"}},
    {"Ctrl-Z after 4096 characters", Times(4096, 'x') + kCtrlZ + "\r\nnext", {Times(255, 'x')}},
    {"a line longer than twice the read buffer",
     Times(2 * kReadBuffer + 5000, 'x') + "\r\nnext",
     {Times(255, 'x'), "next"}},
    {"CR LF across the read buffer's end",
     Times(kReadBuffer - 1, 'x') + "\r\nnext",
     {Times(255, 'x'), "next"}},
    {"CR at the read buffer's end",
     Times(kReadBuffer - 1, 'x') + "\rnext",
     {Times(255, 'x'), "next"}},
    {"Ctrl-Z right after the read buffer",
     Times(kReadBuffer, 'x') + kCtrlZ + "\r\nnext",
     {Times(255, 'x')}},
    {"a line's first 255 characters across the read buffer's end",
     Times(kReadBuffer - 102, 'a') + "\r\n" + Times(300, 'b') + "\r\nc",
     {Times(255, 'a'), Times(255, 'b'), "c"}},
    {"a short line across the read buffer's end",
     Times(kReadBuffer - 12, 'a') + "\r\n" + Times(30, 'b') + "\rc",
     {Times(255, 'a'), Times(30, 'b'), "c"}},
};

TEST(TextFileTest, LineRules) {
  ScratchDir dir;
  // One file is rewritten for each row, and the trace names the row in a failure, since the
  // compared lines can be long and alike.
  for (const ReadRow& row : kReadRows) {
    SCOPED_TRACE(row.name);
    dir.Write("list.dat", row.bytes);
    EXPECT_EQ(LinesOf(dir.File("list.dat")), row.lines);
  }
}

// PeekLine shows the start of the line that ReadLine then gives, and passes over nothing.
TEST(TextFileTest, PeekLineShowsTheLineAheadWithoutPassingOverIt) {
  ScratchDir dir;
  for (const ReadRow& row : kReadRows) {
    SCOPED_TRACE(row.name);
    dir.Write("list.dat", row.bytes);
    TextFile file(SystemFileSystem());
    ASSERT_EQ(file.OpenRead(dir.File("list.dat")), kIoOk);
    std::vector<std::string> lines;
    for (bool at_end = false; file.AtEnd(&at_end) == kIoOk && !at_end;) {
      Text head, again;
      // The second peek would show the next line, or a later part of this one, if the first had
      // taken anything.
      EXPECT_EQ(file.PeekLine(&head), kIoOk);
      EXPECT_EQ(file.PeekLine(&again), kIoOk);
      EXPECT_EQ(again, head);
      Text line;
      EXPECT_EQ(file.ReadLine(&line), kIoOk);
      // Both are cut at 255 characters, so they agree for the long lines too.
      EXPECT_EQ(head, line);
      lines.push_back(line);
    }
    EXPECT_EQ(lines, row.lines);
    // At the end of the data there is no line to show, which gives an empty head and no error.
    Text beyond = "untouched";
    EXPECT_EQ(file.PeekLine(&beyond), kIoOk);
    EXPECT_EQ(beyond, "");
    EXPECT_EQ(file.Close(), kIoOk);
  }
}

TEST(TextFileTest, CopyLineCopiesLinesWholeWithCrLf) {
  struct Row {
    const char* name;
    std::string bytes;
    std::string copied;  // once every line is copied
  };
  // Each line gets a CR LF whatever ended it in the source. "\r\n\r\r\n" is three empty lines,
  // ended by CR LF, CR and CR LF, and so becomes three CR LF. A bare LF ends nothing and is copied
  // as part of its line. The long row has 3 * 65536 + 7 characters, so it reaches the copy in
  // pieces.
  const Row rows[] = {
      {"CR LF lines", "ab\r\ncd\r\n", "ab\r\ncd\r\n"},
      {"bare CR and a last line without an end", "ab\rcd", "ab\r\ncd\r\n"},
      {"bare LFs kept inside the line", "a\nb\n\r\n\nc", "a\nb\n\r\n\nc\r\n"},
      {"empty lines", "\r\n\r\r\n", "\r\n\r\n\r\n"},
      {"nothing from a Ctrl-Z on", "ab\r\ncd" + kCtrlZ + "ef\r\n", "ab\r\ncd\r\n"},
      {"a line longer than both buffers", Times(3 * kReadBuffer + 7, 'x') + "\ry",
       Times(3 * kReadBuffer + 7, 'x') + "\r\ny\r\n"},
      {"CR LF across the read buffer's end", Times(kReadBuffer - 1, 'x') + "\r\ny",
       Times(kReadBuffer - 1, 'x') + "\r\ny\r\n"},
  };
  ScratchDir dir;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    dir.Write("list.dat", row.bytes);
    TextFile from(SystemFileSystem());
    TextFile to(SystemFileSystem());
    ASSERT_EQ(from.OpenRead(dir.File("list.dat")), kIoOk);
    ASSERT_EQ(to.Create(dir.File("copy.dat")), kIoOk);
    // AtEnd must be asked before each copy, because CopyLine at the end of the data would add an
    // empty line.
    for (bool at_end = false; from.AtEnd(&at_end) == kIoOk && !at_end;) {
      ASSERT_EQ(from.CopyLine(to), kIoOk);
    }
    EXPECT_EQ(from.Close(), kIoOk);
    // The copy is compared after Close, as a short one stays in the write buffer until then.
    EXPECT_EQ(to.Close(), kIoOk);
    EXPECT_EQ(dir.Read("copy.dat"), row.copied);
  }
}

TEST(TextFileTest, ReadLineCanKeepTheWholeLine) {
  ScratchDir dir;
  dir.Write("long.dat", Times(300, 'x') + "\r\nnext");
  TextFile file(SystemFileSystem());
  ASSERT_EQ(file.OpenRead(dir.File("long.dat")), kIoOk);
  std::string line;
  // The largest size as `keep` means no cut. What is still wanted is worked out as `keep` minus
  // the size so far, which cannot overflow.
  EXPECT_EQ(file.ReadLine(&line, SIZE_MAX), kIoOk);
  EXPECT_EQ(line, Times(300, 'x'));
  EXPECT_EQ(file.ReadLine(&line, SIZE_MAX), kIoOk);
  EXPECT_EQ(line, "next");
}

// A line as ReadLine(line, keep, shape) gives it: its first characters and its shape.
struct ShapedLine {
  // The first 255 characters at most, while `length` counts the whole line without its end.
  std::string head;
  std::uint64_t length;
  bool holds_lf;
  LineEnd end;
  // Lets EXPECT_EQ compare whole vectors of lines, field by field.
  bool operator==(const ShapedLine&) const = default;
};

// GoogleTest finds this by its name and argument type when a comparison fails. The head is cut to
// 20 characters to keep the message readable.
void PrintTo(const ShapedLine& line, std::ostream* out) {
  *out << "'" << line.head.substr(0, 20) << "' " << line.length << (line.holds_lf ? " LF" : "")
       << (line.end == LineEnd::kCrLf ? " CR LF"
           : line.end == LineEnd::kCr ? " CR"
                                      : " end");
}

TEST(TextFileTest, ReadLineAndScanLinesTellHowLongALineIsWhetherItHoldsAnLfAndHowItEnded) {
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<ShapedLine> lines;
  };
  // Length and LF are told of the whole line, not of the part kept: 5000 + 1 + 10 gives 5011, with
  // the LF far behind character 255. The LF of a CR LF does not count as held, but one that
  // follows a complete line end is the first character of the next line. Where a Ctrl-Z follows
  // the CR, the line ends at a bare CR, as the LF behind the Ctrl-Z is out of reach.
  const Row rows[] = {
      {"CR LF, a bare CR and the end",
       "ab\r\ncd\ref",
       {{"ab", 2, false, LineEnd::kCrLf},
        {"cd", 2, false, LineEnd::kCr},
        {"ef", 2, false, LineEnd::kEndOfData}}},
      {"a CR CR LF makes an empty line",
       "ab\r\r\ncd\r\n",
       {{"ab", 2, false, LineEnd::kCr},
        {"", 0, false, LineEnd::kCrLf},
        {"cd", 2, false, LineEnd::kCrLf}}},
      {"a bare LF is a character of the line", "a\nb\n\r\n", {{"a\nb\n", 4, true, LineEnd::kCrLf}}},
      {"an LF after a line end begins the next line",
       "a\r\n\nb",
       {{"a", 1, false, LineEnd::kCrLf}, {"\nb", 2, true, LineEnd::kEndOfData}}},
      {"a long line is measured whole",
       Times(300, 'x') + "\n\r",
       {{Times(255, 'x'), 301, true, LineEnd::kCr}}},
      {"an LF past the characters kept",
       Times(5000, 'x') + "\n" + Times(10, 'y') + "\r\n",
       {{Times(255, 'x'), 5011, true, LineEnd::kCrLf}}},
      {"a Ctrl-Z ends the data", "ab\r" + kCtrlZ + "\ncd", {{"ab", 2, false, LineEnd::kCr}}},
      {"CR LF across the read buffer's end",
       Times(kReadBuffer - 1, 'x') + "\r\nb",
       {{Times(255, 'x'), kReadBuffer - 1, false, LineEnd::kCrLf},
        {"b", 1, false, LineEnd::kEndOfData}}},
      {"a bare CR at the read buffer's end",
       Times(kReadBuffer - 1, 'x') + "\rb",
       {{Times(255, 'x'), kReadBuffer - 1, false, LineEnd::kCr},
        {"b", 1, false, LineEnd::kEndOfData}}},
      {"a bare LF right after the read buffer",
       Times(kReadBuffer, 'x') + "\n\r\n",
       {{Times(255, 'x'), kReadBuffer + 1, true, LineEnd::kCrLf}}},
  };
  // Short lines that fill the read buffer, and one across its end.
  Row across = {"short lines, then one across the read buffer's end", "", {}};
  // 65536 / 4 - 1 = 16383 lines of 4 bytes take 65532 bytes and leave 4. The next line is thus
  // split into "abcd" and "ef" with its CR, which sends ScanLines from its fast loop to ReadLine
  // and back.
  for (std::size_t i = 0; i < kReadBuffer / 4 - 1; ++i) {
    across.bytes += "ab\r\n";
    across.lines.push_back({"ab", 2, false, LineEnd::kCrLf});
  }
  across.bytes += "abcdef\r";
  across.lines.push_back({"abcdef", 6, false, LineEnd::kCr});
  ScratchDir dir;
  // The table is copied to a vector so that the computed row can join it.
  std::vector<Row> all(std::begin(rows), std::end(rows));
  all.push_back(across);
  for (const Row& row : all) {
    SCOPED_TRACE(row.name);
    dir.Write("list.dat", row.bytes);
    TextFile file(SystemFileSystem());
    ASSERT_EQ(file.OpenRead(dir.File("list.dat")), kIoOk);
    std::vector<ShapedLine> lines;
    for (bool at_end = false; file.AtEnd(&at_end) == kIoOk && !at_end;) {
      std::string head;
      LineShape shape;
      ASSERT_EQ(file.ReadLine(&head, kMaxTextLength, &shape), kIoOk);
      lines.push_back({head, shape.length, shape.holds_lf, shape.end});
    }
    EXPECT_EQ(lines, row.lines);
    // ScanLines gives the same, from the buffer where a line lies whole in it.
    struct Gather final : LineVisitor {
      bool Visit(std::string_view head, const LineShape& shape) override {
        // The head may point into the read buffer, which a later read overwrites, so it is copied
        // into a string.
        lines.push_back({std::string(head), shape.length, shape.holds_lf, shape.end});
        // Going on after each line lets the scan run to the end of the data, as the comparison
        // with ReadLine needs.
        return true;
      }
      std::vector<ShapedLine> lines;
    } scanned;
    // The first pass has reached the end or a Ctrl-Z; the rewind clears that state so that the
    // same object can read the data once more.
    ASSERT_EQ(file.Rewind(TextFile::kNoLimit), kIoOk);
    EXPECT_EQ(file.ScanLines(scanned), kIoOk);
    EXPECT_EQ(scanned.lines, row.lines);
    EXPECT_EQ(file.Close(), kIoOk);
  }
}

TEST(TextFileTest, DataAfterCtrlZTellsWhetherBytesFollowTheCtrlZThatEndedTheData) {
  struct Row {
    const char* name;
    std::string bytes;
    bool after;
  };
  // In the last two rows the Ctrl-Z is byte 65536, the last of the first read. Whether anything
  // follows it cannot be told from the buffer and takes one more read, which finds nothing in the
  // first of them and the "b" in the second.
  const Row rows[] = {
      {"no Ctrl-Z", "a\r\nb", false},
      {"a Ctrl-Z last", "a\r\n" + kCtrlZ, false},
      {"a byte after the Ctrl-Z", "a\r\n" + kCtrlZ + "b", true},
      {"a Ctrl-Z after it", "a" + kCtrlZ + kCtrlZ, true},
      {"a Ctrl-Z that fills the read buffer", Times(kReadBuffer - 1, 'x') + kCtrlZ, false},
      {"a byte after a Ctrl-Z that fills the read buffer",
       Times(kReadBuffer - 1, 'x') + kCtrlZ + "b", true},
  };
  ScratchDir dir;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    dir.Write("list.dat", row.bytes);
    TextFile file(SystemFileSystem());
    ASSERT_EQ(file.OpenRead(dir.File("list.dat")), kIoOk);
    // The question has an answer once the data has ended, so the lines are passed over first.
    for (bool at_end = false; file.AtEnd(&at_end) == kIoOk && !at_end;) {
      ASSERT_EQ(file.SkipLine(), kIoOk);
    }
    // Preset to the opposite of what is expected, so that a call which leaves it unset fails.
    bool after = !row.after;
    EXPECT_EQ(file.DataAfterCtrlZ(&after), kIoOk);
    EXPECT_EQ(after, row.after);
    EXPECT_EQ(file.Close(), kIoOk);
  }
}

TEST(TextFileTest, SkipLine) {
  ScratchDir dir;
  // A line far longer than the 255 characters kept elsewhere must be passed over whole, or its
  // rest would show up as the next line.
  dir.Write("list.dat", Times(5000, 'x') + "\r\ntwo\r\n");
  TextFile file(SystemFileSystem());
  ASSERT_EQ(file.OpenRead(dir.File("list.dat")), kIoOk);
  EXPECT_EQ(file.SkipLine(), kIoOk);
  Text line;
  EXPECT_EQ(file.ReadLine(&line), kIoOk);
  EXPECT_EQ(line, "two");
  bool at_end = false;
  // At the end of the data a skip has nothing to pass over; it succeeds and the file stays at its
  // end.
  EXPECT_EQ(file.SkipLine(), kIoOk);
  EXPECT_EQ(file.AtEnd(&at_end), kIoOk);
  EXPECT_TRUE(at_end);
}

TEST(TextFileTest, WriteLineBytes) {
  ScratchDir dir;
  TextFile file(SystemFileSystem());
  ASSERT_EQ(file.Create(dir.File("out.dat")), kIoOk);
  EXPECT_EQ(file.WriteLine("C:\\BBS\\BTQ\\BTQ.EXE * C:\\BBS\\VORN\\"), kIoOk);
  EXPECT_EQ(file.WriteLine(""), kIoOk);
  // Bytes above 127 and control characters go out unchanged, with no conversion of the text.
  EXPECT_EQ(file.WriteLine("\xe4\x01"), kIoOk);
  // INT_MIN has no positive counterpart in an int, so writing its digits by negating it first
  // would overflow.
  for (int number : {0, 7, -42, 2000, INT_MAX, INT_MIN}) EXPECT_EQ(file.WriteLine(number), kIoOk);
  EXPECT_EQ(file.Close(), kIoOk);
  EXPECT_EQ(dir.Read("out.dat"),
            "C:\\BBS\\BTQ\\BTQ.EXE * C:\\BBS\\VORN\\\r\n\r\n\xe4\x01\r\n"
            "0\r\n7\r\n-42\r\n2000\r\n2147483647\r\n-2147483648\r\n");
}

TEST(TextFileTest, CreateEmptiesAnExistingFile) {
  ScratchDir dir;
  dir.Write("out.dat", "old contents\r\n");
  TextFile file(SystemFileSystem());
  ASSERT_EQ(file.Create(dir.File("out.dat")), kIoOk);
  // Read before anything is written or closed: the old contents go at Create, not at the first
  // write.
  EXPECT_EQ(dir.Read("out.dat"), "");
  EXPECT_EQ(file.WriteLine("new"), kIoOk);
  EXPECT_EQ(file.Close(), kIoOk);
  EXPECT_EQ(dir.Read("out.dat"), "new\r\n");
}

TEST(TextFileTest, OutputReachesTheDiskWhenTheBufferIsFull) {
  ScratchDir dir;
  TextFile file(SystemFileSystem());
  ASSERT_EQ(file.Create(dir.File("out.dat")), kIoOk);
  // 65533 characters and a CR LF make 65535 bytes, which stay in memory.
  EXPECT_EQ(file.WriteLine(Times(kWriteBuffer - 3, 'a')), kIoOk);  // one byte short of full
  EXPECT_EQ(dir.Read("out.dat"), "");
  EXPECT_EQ(file.WriteLine(""), kIoOk);  // the last byte fills the buffer; one byte is left
  EXPECT_EQ(dir.Read("out.dat"), Times(kWriteBuffer - 3, 'a') + "\r\n\r");
  // One byte is held, and 131116 characters with a CR LF follow, 131119 bytes in all. Two more
  // buffers of 65536 go out, which makes three on the disk, and 47 bytes wait for Close.
  EXPECT_EQ(file.WriteLine(Times(2 * kWriteBuffer + 44, 'b')), kIoOk);
  EXPECT_EQ(dir.Read("out.dat").size(), 3 * kWriteBuffer);
  EXPECT_EQ(file.Close(), kIoOk);
  EXPECT_EQ(dir.Read("out.dat"),
            Times(kWriteBuffer - 3, 'a') + "\r\n\r\n" + Times(2 * kWriteBuffer + 44, 'b') + "\r\n");
}

TEST(TextFileTest, AFileLeftOpenLosesItsBuffer) {
  ScratchDir dir;
  {
    TextFile file(SystemFileSystem());
    ASSERT_EQ(file.Create(dir.File("out.dat")), kIoOk);
    // 65536 + 72 characters and a CR LF are 65610 bytes. The first 65536 go out when the buffer
    // fills; the other 74 are still held when the object goes out of scope without a Close, and
    // are lost.
    EXPECT_EQ(file.WriteLine(Times(kWriteBuffer + 72, 'a')), kIoOk);
  }
  EXPECT_EQ(dir.Read("out.dat"), Times(kWriteBuffer, 'a'));
}

struct CopyDataRow {
  const char* name;
  std::string bytes;
  std::string copied;  // the data, as it is up to the first Ctrl-Z
  // Whether the copied data ends inside a line; false when nothing was copied.
  bool mid_line;
};

// A lone LF counts as inside a line, since it ends a line just behind a CR. With the CR as byte
// 65536 and the LF in the second read, the end must still be recognized, while an 'x' there
// followed by an LF must not pass for one. Where a Ctrl-Z comes first nothing is copied, so no
// line is left open, whatever lies behind it.
const CopyDataRow kCopyDataRows[] = {
    {"after CR LF", "a\r\n", "a\r\n", false},
    {"empty file", "", "", false},
    {"last line without an end", "a", "a", true},
    {"after a bare CR", "a\r", "a\r", false},
    {"after a bare LF", "a\n", "a\n", true},
    {"CR LF Ctrl-Z", "a\r\n" + kCtrlZ, "a\r\n", false},
    {"Ctrl-Z mid-line", "ab" + kCtrlZ, "ab", true},
    {"cut at the first Ctrl-Z", "a\r\n" + kCtrlZ + "junk" + kCtrlZ + "more", "a\r\n", false},
    {"only a Ctrl-Z", kCtrlZ, "", false},
    {"Ctrl-Z first, 127 bytes behind it", kCtrlZ + Times(127, 'x'), "", false},
    {"Ctrl-Z with 128 bytes behind it", "a\r\n" + kCtrlZ + Times(128, 'x'), "a\r\n", false},
    {"Ctrl-Z far from the end, mid-line", "ab" + kCtrlZ + Times(5000, 'x') + "\r\n", "ab", true},
    {"an early Ctrl-Z ends it, not a late one", kCtrlZ + Times(200, 'x') + "\r\n" + kCtrlZ + "y",
     "", false},
    // A CR at the end of one read buffer and an LF at the start of the next still end a line.
    {"CR LF across two reads", Times(kReadBuffer - 1, 'x') + "\r\n",
     Times(kReadBuffer - 1, 'x') + "\r\n", false},
    {"a bare LF across two reads", Times(kReadBuffer, 'x') + "\n", Times(kReadBuffer, 'x') + "\n",
     true},
    {"Ctrl-Z in the second read", Times(kReadBuffer + 10, 'x') + kCtrlZ + "y",
     Times(kReadBuffer + 10, 'x'), true},
};

TEST(TextFileTest, CopyDataCopiesUpToTheFirstCtrlZByteForByte) {
  ScratchDir dir;
  for (const CopyDataRow& row : kCopyDataRows) {
    SCOPED_TRACE(row.name);
    dir.Write("list.dat", row.bytes);
    TextFile from(SystemFileSystem());
    TextFile to(SystemFileSystem());
    ASSERT_EQ(from.OpenRead(dir.File("list.dat")), kIoOk);
    ASSERT_EQ(to.Create(dir.File("copy.dat")), kIoOk);
    bool mid_line = !row.mid_line;
    EXPECT_EQ(from.CopyData(to, &mid_line), kIoOk);
    EXPECT_EQ(mid_line, row.mid_line);
    EXPECT_EQ(from.Close(), kIoOk);
    EXPECT_EQ(to.Close(), kIoOk);
    EXPECT_EQ(dir.Read("copy.dat"), row.copied);
  }
}

TEST(TextFileTest, RewindReadsAgainFromTheStartAsFarAsTheLimit) {
  // A file that grows while it is read is read as far as it reached at the rewind, however fast
  // it grows.
  ScratchDir dir;
  // 3 * 65536 + 2 bytes, so the limit is reached in the fourth read and not within a single
  // buffer.
  const std::string first = Times(3 * kReadBuffer, 'a') + "\r\n";
  dir.Write("list.dat", first + "b\r\n");
  TextFile file(SystemFileSystem());
  ASSERT_EQ(file.OpenRead(dir.File("list.dat")), kIoOk);
  Text line;
  // Fills the read buffer, so that the rewind has old bytes to drop.
  ASSERT_EQ(file.ReadLine(&line), kIoOk);
  // The limit ends behind the first line, so the "b" line, which is in the file already, is beyond
  // it just like the text added later.
  ASSERT_EQ(file.Rewind(first.size()), kIoOk);
  // The unnamed stream is destroyed at the end of this statement, which flushes it, so the file
  // has grown before the copy starts.
  std::ofstream(dir.File("list.dat"), std::ios::binary | std::ios::app) << "late\r\n";
  TextFile copy(SystemFileSystem());
  ASSERT_EQ(copy.Create(dir.File("copy.dat")), kIoOk);
  bool mid_line = true;
  EXPECT_EQ(file.CopyData(copy, &mid_line), kIoOk);
  EXPECT_FALSE(mid_line);
  bool at_end = false;
  EXPECT_EQ(file.AtEnd(&at_end), kIoOk);
  EXPECT_TRUE(at_end);
  EXPECT_EQ(copy.Close(), kIoOk);
  EXPECT_EQ(dir.Read("copy.dat"), first);
  // Without a limit, all of it.
  ASSERT_EQ(file.Rewind(TextFile::kNoLimit), kIoOk);
  bool found = false;
  // The line added after the open is seen, so a rewind without a limit reads the file as it now
  // stands.
  EXPECT_EQ(file.FindLine(testing::LineIs("late"), &found), kIoOk);
  EXPECT_TRUE(found);
  EXPECT_EQ(file.Close(), kIoOk);
}

TEST(TextFileTest, ARewindAfterAReadReadsFromTheStartAsFarAsItsLimitAndCopiesAsAsked) {
  ScratchDir dir;
  dir.Write("list.dat", "one\r\ntwo\r\nthree\r\n");
  TextFile file(SystemFileSystem());
  ASSERT_EQ(file.OpenRead(dir.File("list.dat")), kIoOk);
  // Eight bytes reach as far as "two" without its line end.
  ASSERT_EQ(file.Rewind(8), kIoOk);
  Text line;
  ASSERT_EQ(file.ReadLine(&line), kIoOk);
  // The second rewind sets the limit afresh: what the first pass used up does not count against
  // it.
  ASSERT_EQ(file.Rewind(8), kIoOk);
  TextFile copy(SystemFileSystem());
  ASSERT_EQ(copy.Create(dir.File("copy.dat")), kIoOk);
  // 5 bytes of the 8, which end no line; then the rest, which does.
  bool mid_line = true;
  // The first 5 bytes are "one" and its CR LF, so the copy stops between lines. The 3 left under
  // the limit are "two", where the copy stops inside a line.
  EXPECT_EQ(file.CopyData(copy, 5, &mid_line), kIoOk);
  EXPECT_FALSE(mid_line);
  EXPECT_EQ(file.CopyData(copy, &mid_line), kIoOk);
  EXPECT_TRUE(mid_line);
  EXPECT_EQ(copy.Close(), kIoOk);
  EXPECT_EQ(dir.Read("copy.dat"), "one\r\ntwo");
  EXPECT_EQ(file.Close(), kIoOk);
}

TEST(TextFileTest, Erase) {
  ScratchDir dir;
  dir.Write("gone.tmp", "x");
  TextFile file(SystemFileSystem());
  ASSERT_EQ(file.OpenRead(dir.File("gone.tmp")), kIoOk);
  ASSERT_EQ(file.Close(), kIoOk);
  // The name can still be asked for after Close, because the File object stays until the next open
  // or the end of the TextFile.
  EXPECT_EQ(SystemFileSystem().Remove(file.name()), kIoOk);
  EXPECT_FALSE(dir.Exists("gone.tmp"));
  // The second removal finds nothing, which confirms that the first one took the file away.
  EXPECT_EQ(SystemFileSystem().Remove(file.name()), kFileNotFound);
}

TEST(TextFileTest, RenameReplacesTheTarget) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.File("sub"));
  dir.Write("3rdparty.tmp", "new\r\n");
  dir.Write("sub/3rdparty.dat", "old\r\n");
  TextFile file(SystemFileSystem());
  // Create empties the file written above, so the contents checked at the end come from WriteLine.
  ASSERT_EQ(file.Create(dir.File("3rdparty.tmp")), kIoOk);
  ASSERT_EQ(file.WriteLine("new"), kIoOk);
  ASSERT_EQ(file.Close(), kIoOk);
  // The File is passed rather than its name, so that it can follow the move; the next check relies
  // on this.
  EXPECT_EQ(SystemFileSystem().RenameFile(file.file(), dir.File("sub/3rdparty.dat")), kIoOk);
  EXPECT_EQ(file.name(), dir.File("sub/3rdparty.dat"));
  EXPECT_FALSE(dir.Exists("3rdparty.tmp"));
  EXPECT_EQ(dir.Read("sub/3rdparty.dat"), "new\r\n");
  // Bound to the new name: removing it by its name removes the moved file.
  EXPECT_EQ(SystemFileSystem().Remove(file.name()), kIoOk);
  EXPECT_FALSE(dir.Exists("sub/3rdparty.dat"));
}

TEST(TextFileTest, FailedRenameKeepsTheName) {
  ScratchDir dir;
  dir.Write("a.tmp", "x");
  TextFile file(SystemFileSystem());
  ASSERT_EQ(file.OpenRead(dir.File("a.tmp")), kIoOk);
  ASSERT_EQ(file.Close(), kIoOk);
  // The target's directory does not exist, so the move fails. The File must then keep the old
  // name, under which the contents still lie.
  EXPECT_EQ(SystemFileSystem().RenameFile(file.file(), dir.File("missing/b.dat")), kPathNotFound);
  EXPECT_EQ(file.name(), dir.File("a.tmp"));
  EXPECT_EQ(dir.Read("a.tmp"), "x");

  TextFile missing(SystemFileSystem());
  ASSERT_NE(missing.OpenRead(dir.File("none.tmp")), kIoOk);
  // After a failed open there is no File to pass, so the rename goes by names. Here the source is
  // what is missing, which gives a different error from a missing target directory.
  EXPECT_EQ(SystemFileSystem().Rename(dir.File("none.tmp"), dir.File("b.dat")), kFileNotFound);
}

TEST(TextFileTest, NamesAreNotCut) {
  ScratchDir dir;
  // 104 characters for the name alone, to show that it is used in full both at the creation and,
  // with 90 characters, as the target of a rename.
  const std::string name = Times(100, 'n') + ".dat";
  TextFile file(SystemFileSystem());
  ASSERT_EQ(file.Create(dir.File(name)), kIoOk);
  EXPECT_EQ(file.WriteLine("x"), kIoOk);
  EXPECT_EQ(file.Close(), kIoOk);
  EXPECT_EQ(dir.Read(name), "x\r\n");
  EXPECT_EQ(SystemFileSystem().RenameFile(file.file(), dir.File(Times(90, 'm'))), kIoOk);
  EXPECT_EQ(dir.Read(Times(90, 'm')), "x\r\n");
}

TEST(TextFileTest, ErrorsOfFailedOpens) {
  ScratchDir dir;
  dir.Write("plain.dat", "x");
  std::filesystem::create_directory(dir.File("sub"));
  TextFile file(SystemFileSystem());
  // A missing last component is told apart from a missing directory on the way to it. A plain file
  // in the place of a directory counts as the latter.
  EXPECT_EQ(file.OpenRead(dir.File("none.dat")), kFileNotFound);
  EXPECT_EQ(file.OpenRead(dir.File("none/3rdparty.dat")), kPathNotFound);
  EXPECT_EQ(file.OpenRead(dir.File("plain.dat/3rdparty.dat")), kPathNotFound);
  EXPECT_EQ(file.Create(dir.File("none/BTQ.CFG")), kPathNotFound);
  EXPECT_EQ(file.OpenRead(dir.File("sub")), kAccessDenied);  // a directory is no file
  EXPECT_EQ(file.Create(dir.File("sub")), kAccessDenied);
  // Each open drops the former file before it tries the new one, so after a failure nothing is
  // open.
  EXPECT_FALSE(file.IsOpen());
}

TEST(TextFileTest, CreateModesRefuseWhatIsThere) {
  ScratchDir dir;
  dir.Write("target.dat", "keep\r\n");
  std::filesystem::create_symlink(dir.File("target.dat"), dir.File("link.dat"));
  TextFile file(SystemFileSystem());
  // The link leads to a file that exists and could be written; it is refused because it is a link.
  EXPECT_EQ(file.Create(dir.File("link.dat"), CreateMode::kReplaceNoFollow), kAccessDenied);
  EXPECT_EQ(file.Create(dir.File("target.dat"), CreateMode::kExclusive), kAccessDenied);
  EXPECT_EQ(file.Create(dir.File("link.dat"), CreateMode::kExclusive), kAccessDenied);
  // The refusals must come before anything is emptied, or the target would have lost its contents.
  EXPECT_EQ(dir.Read("target.dat"), "keep\r\n");
  // The exclusive mode does succeed for a name that is not taken, so the refusals above are due to
  // what was there.
  EXPECT_EQ(file.Create(dir.File("fresh.dat"), CreateMode::kExclusive), kIoOk);
  EXPECT_EQ(file.Close(), kIoOk);
}

TEST(TextFileTest, ACopyIsMadeForItsOwnerOnly) {
  // Until it is given the permissions of the file it replaces, nobody else may open it, to read
  // what goes into it or to write into it later.
  ScratchDir dir;
  // With no bits masked, the owner-only mode has to come from the creation itself and not from the
  // environment. The mask belongs to the whole process, so it is put back at the end.
  const mode_t umask_before = umask(0);
  TextFile file(SystemFileSystem());
  const std::string name = dir.File("exclusive");
  ASSERT_EQ(file.Create(name, CreateMode::kExclusiveOwnerOnly), kIoOk);
  EXPECT_EQ(file.Close(), kIoOk);
  struct stat info {};
  ASSERT_EQ(stat(name.c_str(), &info), 0);
  // The mask drops the file type from st_mode and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0600u) << name;
  umask(umask_before);
}

// A file on a tmpfs that is full: it fills its last page exactly, so that any byte appended needs
// a page that is not there. (A device such as /dev/full is no file the program opens.)
class FullDisk {
 public:
  FullDisk() : mount_("64k") {
    // Without the mount the constructor leaves before the filler loop, which would otherwise go on
    // writing until some other disk was full. Tests ask Ready first and skip.
    if (!mount_.Mounted()) return;
    mount_.dir().Write("list", Times(4096, 'x'));
    std::ofstream filler(mount_.dir().File("filler"), std::ios::binary);
    const std::string block(4096, 'f');
    // Blocks are written until the stream reports a failure, which on a mount of 64k comes after a
    // few rounds.
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  bool Ready() const { return mount_.Mounted(); }
  // A file not yet there, for which no page is left.
  std::string NewFile() const { return mount_.dir().File("new"); }

 private:
  ScratchMount mount_;
};

TEST(TextFileTest, AFullDiskShowsAtClose) {
  FullDisk disk;
  if (!disk.Ready()) GTEST_SKIP() << ScratchMount::WhyNot();
  TextFile file(SystemFileSystem());
  ASSERT_EQ(file.Create(disk.NewFile()), kIoOk);
  // Seven bytes stay in the write buffer, so the full disk does not show yet.
  EXPECT_EQ(file.WriteLine("entry"), kIoOk);
  // Close has to write the buffer out and so meets the full disk. The file is closed all the same,
  // as the next check shows.
  EXPECT_EQ(file.Close(), kDiskWriteError);
  EXPECT_FALSE(file.IsOpen());
}

TEST(TextFileTest, AFullDiskShowsWhenTheBufferFills) {
  FullDisk disk;
  if (!disk.Ready()) GTEST_SKIP() << ScratchMount::WhyNot();
  TextFile file(SystemFileSystem());
  ASSERT_EQ(file.Create(disk.NewFile()), kIoOk);
  // 65534 characters and a CR LF fill the buffer exactly, so the write happens within this call
  // and its error comes back from WriteLine, before any Close.
  EXPECT_EQ(file.WriteLine(Times(kWriteBuffer - 2, 'x')), kDiskWriteError);
}

TEST(TextFileTest, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  // A pipe without a writer, or without a reader, would hold a plain open up for good.
  ScratchDir dir;
  ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0666), 0);
  struct Row {
    const char* name;
    std::string path;
  };
  // Neither is a regular file, but they differ in kind: opening the pipe could block, while
  // reading the device would not reach an end.
  const Row rows[] = {{"named pipe", dir.File("pipe")}, {"device", "/dev/zero"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TextFile file(SystemFileSystem());
    EXPECT_EQ(file.OpenRead(row.path), kAccessDenied);
    // The modes that may write to an existing file are tried too, as opening a pipe for writing
    // waits for a reader.
    EXPECT_EQ(file.Create(row.path, CreateMode::kReplaceNoFollow), kAccessDenied);
    EXPECT_EQ(file.Create(row.path, CreateMode::kOverwrite), kAccessDenied);
    EXPECT_FALSE(file.IsOpen());
  }
}

TEST(TextFileTest, AReadOnlyMountRefusesWrites) {
  ScratchDir dir;
  dir.Write("3rdparty.dat", "a\r\n");
  const std::string directory = dir.path().string();
  // The mount is made in the child so that the test process keeps its own view of the directory.
  // The numbers returned tell which step went wrong, with 0 for none.
  const int status = RunInChild([&] {
    if (!testing::EnterPrivateMounts() || !testing::MakeReadOnlyMount(directory)) {
      return kChildSetupFailed;
    }
    TextFile file(SystemFileSystem());
    // First an existing file, then one that would have to be created: both need a writable mount
    // and give the same error.
    if (file.Create(dir.File("3rdparty.dat"), CreateMode::kOverwrite) != kDiskWriteProtected) {
      return 1;
    }
    if (file.Create(dir.File("BTQ.CFG")) != kDiskWriteProtected) return 2;
    // Reading is still allowed, so the refusals concern writing and not the files as such.
    if (file.OpenRead(dir.File("3rdparty.dat")) != kIoOk) return 3;
    return 0;
  });
  if (status == kChildSetupFailed) GTEST_SKIP() << "cannot mount a read-only bind mount here";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(dir.Read("3rdparty.dat"), "a\r\n");
}

TEST(TextFileTest, WithoutPermissionAccessIsDenied) {
  ScratchDir dir;
  dir.Write("3rdparty.dat", "a\r\n");
  dir.Write("secret.dat", "b\r\n");
  // Three cases: a file that nobody may read, one that may be read but not written, and a
  // directory in which no name may be added or removed.
  chmod(dir.File("secret.dat").c_str(), 0);
  chmod(dir.File("3rdparty.dat").c_str(), 0444);
  chmod(dir.path().c_str(), 0555);
  const int status = RunInChild([&] {
    // Permission bits do not hold root back, so a run as root would see the calls succeed.
    if (!testing::DropRootPrivileges()) return kChildSetupFailed;
    TextFile file(SystemFileSystem());
    if (file.Create(dir.File("BTQ.CFG")) != kAccessDenied) return 1;
    if (file.Create(dir.File("3rdparty.dat"), CreateMode::kOverwrite) != kAccessDenied) {
      return 2;
    }
    if (file.OpenRead(dir.File("secret.dat")) != kAccessDenied) return 3;
    if (file.OpenRead(dir.File("3rdparty.dat")) != kIoOk || file.Close() != kIoOk) return 4;
    // Removing a name needs write permission on the directory, not on the file; the directory's
    // 0555 is what refuses it here.
    if (SystemFileSystem().Remove(file.name()) != kAccessDenied) return 5;
    return 0;
  });
  // Gives the owner write permission on the directory again, without which its entries could not
  // be removed.
  chmod(dir.path().c_str(), 0700);
  if (status == kChildSetupFailed) GTEST_SKIP() << "cannot drop root privileges here";
  EXPECT_EQ(status, 0);
}

// Checked in a child, which may change its directory without disturbing the other tests.
TEST(CurrentDirTest, TheDirectoryAsTheSystemReportsIt) {
  ScratchDir dir;
  // The system reports the directory with symbolic links resolved, so the scratch path is resolved
  // as well before the two are compared.
  const std::string scratch = std::filesystem::canonical(dir.path()).string();
  // Three components of 100 characters and their slashes add 303 characters to the scratch path,
  // while each stays within the usual limit of 255 for one name.
  const std::string deep = scratch + "/" + Times(100, 'a') + "/" + Times(100, 'b') + "/" +
                           Times(100, 'c');  // longer than a first guess at its length
  std::filesystem::create_directories(deep);
  std::filesystem::create_directory(dir.File("gone"));
  const int status = RunInChild([&] {
    FileSystem& files = SystemFileSystem();
    if (chdir(scratch.c_str()) != 0 || files.CurrentDir() != scratch) return 1;
    if (chdir(deep.c_str()) != 0 || files.CurrentDir() != deep) return 2;
    // The root is the one directory whose path ends with a slash, so it is checked separately.
    if (chdir("/") != 0 || files.CurrentDir() != "/") return 3;
    // A directory that no longer exists cannot be told.
    if (chdir(dir.File("gone").c_str()) != 0 || rmdir(dir.File("gone").c_str()) != 0) {
      return kChildSetupFailed;
    }
    // The answer is an empty optional, which a caller can tell from a real path.
    if (files.CurrentDir().has_value()) return 4;
    return 0;
  });
  if (status == kChildSetupFailed) GTEST_SKIP() << "cannot remove the current directory here";
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace btq

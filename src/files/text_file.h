#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/text.h"
#include "files/file_system.h"

namespace btq {

// How a line read ended: at a CR with an LF right after it, at a CR alone, or at the end of the
// data.
enum class LineEnd { kCrLf, kCr, kEndOfData };

// What ReadLine tells of a line beyond the characters it keeps.
struct LineShape {
  std::uint64_t length = 0;  // all of its characters
  // An LF among them, which ends no line here but which other readers may take for a line end.
  bool holds_lf = false;
  LineEnd end = LineEnd::kEndOfData;
};

// What ScanLines hands on of each line it reads.
class LineVisitor {
 public:
  // The line by its first 255 characters, and its shape; whether the scan goes on.
  virtual bool Visit(std::string_view head, const LineShape& shape) = 0;

 protected:
  ~LineVisitor() = default;
};

// A test of a line of a text file by its first 255 characters: whether a scan stops there.
class LineTest {
 public:
  virtual bool Matches(std::string_view head) const = 0;

 protected:
  ~LineTest() = default;
};

// A DOS text file: lines end with CR LF when written; when read, a line ends at a CR (an LF right
// after it belongs to the line end, an LF elsewhere is an ordinary character), and a Ctrl-Z or
// the physical end ends the data. Reading and writing go through large buffers, so that a long
// list takes few system calls; output goes to the disk when its buffer is full and at Close.
// Memory does not grow with a line: a line is copied in pieces. Every operation returns an error
// number (kIoOk on success).
//
// The file itself (its lock, identity, attributes) is file(); a file still open when the object
// goes away is closed without its buffer being written out, as the system does for a program
// that stops.
class TextFile {
 public:
  // Every file the program writes is a copy renamed into place once whole, so the size of the
  // write buffer shows nowhere on the disk. 64 KiB measured as
  // fast as larger buffers, whose pages a long list would touch one by one: memory would grow
  // with the list up to their size.
  static constexpr std::size_t kWriteBufferSize = 64 * 1024;
  static constexpr std::size_t kReadBufferSize = 64 * 1024;
  static constexpr char kCtrlZ = 26;
  static constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};

  explicit TextFile(FileSystem& files) : files_(files) {}
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Opens an existing file for reading only.
  IoError OpenRead(std::string name);
  // Creates the file, or empties an existing one, and opens it for writing.
  IoError Create(std::string name, CreateMode mode = CreateMode::kReplace);
  // Goes back to the start of the file open for reading, from where at most `limit` bytes are
  // read: a file that grows meanwhile is read as far as it reached when this was called.
  IoError Rewind(std::uint64_t limit);

  // The next line, cut to 255 characters; the rest of it and its line end are passed over.
  IoError ReadLine(Text* line) { return ReadLine(line, kMaxTextLength); }
  // The next line with at most `keep` of its characters.
  IoError ReadLine(std::string* line, std::size_t keep);
  // The same, and how long the whole line is, whether it holds an LF and how it ended.
  IoError ReadLine(std::string* line, std::size_t keep, LineShape* shape);
  // Reads the lines from where the file stands to the end of the data, handing each to
  // `visitor` as ReadLine(line, 255, shape) would give it, until the visitor stops the scan.
  // Lines that lie whole in the read buffer are handed on from there, not copied.
  IoError ScanLines(LineVisitor& visitor);
  // The next line's first 255 characters, without passing over the line.
  IoError PeekLine(Text* head);
  // Passes over the next line and its end; nothing at the end of the data.
  IoError SkipLine();
  // Passes over the next line and writes it whole, with CR LF, to `to`, however long it is.
  IoError CopyLine(TextFile& to);
  // Copies the next line, and the lines after it up to the end of the data or up to a line that
  // `stop` matches, which is left unread: each whole, with CR LF, to `to`.
  IoError CopyLinesUpTo(TextFile& to, const LineTest& stop);
  // Passes over lines up to the first that `wanted` matches, which is left unread (`*found`), or
  // to the end of the data.
  IoError FindLine(const LineTest& wanted, bool* found);
  // Whether nothing is left before the end of the data or a Ctrl-Z.
  IoError AtEnd(bool* at_end);
  // Copies the rest of the data, up to the first Ctrl-Z, to `to` byte for byte, and tells whether
  // it ends inside a line: its last byte is neither a CR nor an LF right after a CR (a bare LF
  // ends no line).
  IoError CopyData(TextFile& to, bool* ends_mid_line) {
    return CopyData(to, kNoLimit, ends_mid_line);
  }
  // The same with at most `most` bytes of the data.
  IoError CopyData(TextFile& to, std::uint64_t most, bool* ends_mid_line);
  // Once the data has ended: whether a Ctrl-Z ended it with bytes after it, which are never read.
  IoError DataAfterCtrlZ(bool* found);
  // Right after OpenRead: the file's first `most` bytes, or all of them if it holds fewer, as
  // they are on the disk, line ends and Ctrl-Z included.
  IoError ReadBytes(std::string* bytes, std::size_t most);

  // Writes the text, or the number in decimal, and CR LF.
  IoError WriteLine(std::string_view text);
  IoError WriteLine(int number);

  // Writes out the buffer and makes the file's data durable.
  IoError Sync();
  // Writes out the buffer and closes the file; the file is closed even when writing fails.
  IoError Close();
  // Closes the file without writing out the buffer, as when the object goes; nothing is left
  // of it, not even its name.
  void Abandon() { Reset(); }

  // The file last opened or created, open or closed; only after a successful open.
  File& file() { return *file_; }
  const std::string& name() const { return file_->name(); }
  bool IsOpen() const { return file_ && file_->IsOpen(); }

 protected:
  // The file services the file is opened through.
  FileSystem& files() { return files_; }

 private:
  // Reads more of the file behind the bytes not yet taken, which move to the buffer's start. At
  // the physical end, or once a Ctrl-Z is among the bytes read, the data has ended.
  IoError Fill();
  // Passes over the rest of the next line and its end, handing each piece of it to `sink`
  // (an IoError(std::string_view) callable); `*end` tells how the line ended.
  template <typename Sink>
  IoError TakeLine(Sink&& sink, LineEnd* end = nullptr);
  // After a CR: passes over an LF right behind it; `*passed` tells whether there was one.
  IoError PassOverLf(bool* passed = nullptr);
  // Reads until the next line's first 255 characters are at hand; `*length` is their number.
  IoError FillHead(std::size_t* length);
  // Passes over lines up to the end of the data or up to one that `stop` matches (`*stopped`),
  // copying each whole, with CR LF, to `to` where one is given.
  IoError PassLinesUpTo(TextFile* to, const LineTest& stop, bool* stopped);
  // The same for the lines that lie whole in the read buffer; runs of lines already ended with
  // CR LF are copied as they are.
  IoError PassBufferedLines(TextFile* to, const LineTest& stop, bool* stopped);
  IoError WriteBytes(std::string_view bytes);
  IoError WriteOutBuffer();
  void Reset();

  FileSystem& files_;
  std::unique_ptr<File> file_;
  // Both buffers are taken when first needed and kept for the object's life.
  std::unique_ptr<char[]> read_buffer_;
  std::size_t read_begin_ = 0;          // the next byte not yet taken
  std::size_t read_end_ = 0;            // the end of what was read, or the Ctrl-Z
  bool data_ended_ = false;             // nothing more is to be read from the file
  std::uint64_t read_left_ = kNoLimit;  // how much more may be read from the file
  // A Ctrl-Z ended the data, and whether bytes were read after it.
  bool ctrl_z_met_ = false;
  bool read_after_ctrl_z_ = false;
  std::unique_ptr<char[]> write_buffer_;
  std::size_t write_used_ = 0;
  std::uint64_t written_since_write_out_ = 0;
};

}  // namespace btq

// Fuzz target: the text-file line reader, and the copy of the data as it is, on arbitrary bytes.
//
// Input: one byte that chooses how short the pieces are that the file system hands out per read
// (0: whole reads), one byte whose bits choose the reading operations in turn, then the file's
// bytes. The reader must agree line by line with the plain model below, never give a line over
// 255 characters, never give anything behind a Ctrl-Z, and always come to its end; a look at the
// line ahead must show what reading it then gives; copying lines up to one that starts with a
// given text must give each line whole with CR LF, stopping before that one; looking for such
// a line must find the first one; and copying the data as it is, read again from the start as far
// as a limit, must give the bytes up to the first Ctrl-Z or the limit and tell whether they end
// inside a line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "files/text_file.h"
#include "fuzz_check.h"
#include "line_model.h"
#include "support/line_is.h"
#include "support/memory_file_system.h"

namespace btq {
namespace {

constexpr char kName[] = "/mem/list.dat";

// The data as it is, up to the first Ctrl-Z, of the first `limit` bytes, and whether it ends
// inside a line.
struct ModelData {
  std::string data;
  bool mid_line;
};
ModelData ModelDataUpTo(std::string_view bytes, std::size_t limit) {
  const std::string_view within = bytes.substr(0, limit);
  const std::string_view data = within.substr(0, within.find('\x1a'));
  // A CR ends a line, and so does CR LF; a bare LF does not.
  const bool ends_with_cr_lf = data.size() >= 2 && data.substr(data.size() - 2) == "\r\n";
  const bool mid_line = !data.empty() && data.back() != '\r' && !ends_with_cr_lf;
  return {std::string(data), mid_line};
}

enum class Step { kReadText, kReadWhole, kSkip, kReadThenSkip };

void CheckReading(testing::MemoryFileSystem& files, unsigned pattern,
                  const std::vector<std::string>& model) {
  TextFile file(files);
  FUZZ_CHECK(file.OpenRead(kName) == kIoOk);
  std::size_t next = 0;  // the model's line that the reader is at
  for (unsigned step = 0;; ++step) {
    bool at_end = false;
    FUZZ_CHECK(file.AtEnd(&at_end) == kIoOk);
    FUZZ_CHECK(at_end == (next >= model.size()));
    if (at_end) break;
    FUZZ_CHECK(step <= model.size());  // every step takes at least one line
    const std::string& expected = model[next];
    switch (static_cast<Step>((pattern >> (2 * (step % 4))) & 3)) {
      case Step::kReadText: {
        Text head;
        FUZZ_CHECK(file.PeekLine(&head) == kIoOk);
        FUZZ_CHECK(head == expected.substr(0, kMaxTextLength));
        Text line;
        FUZZ_CHECK(file.ReadLine(&line) == kIoOk);
        FUZZ_CHECK(line.size() <= kMaxTextLength);
        FUZZ_CHECK(line == expected.substr(0, kMaxTextLength));
        next += 1;
        break;
      }
      case Step::kReadWhole: {
        std::string line;
        FUZZ_CHECK(file.ReadLine(&line, std::string::npos) == kIoOk);
        FUZZ_CHECK(line == expected);
        next += 1;
        break;
      }
      case Step::kSkip:
        FUZZ_CHECK(file.SkipLine() == kIoOk);
        next += 1;
        break;
      case Step::kReadThenSkip: {
        // As the Uninstall filter does after an entry line: no look at the end in between.
        Text line;
        FUZZ_CHECK(file.ReadLine(&line) == kIoOk);
        FUZZ_CHECK(line == expected.substr(0, kMaxTextLength));
        FUZZ_CHECK(file.SkipLine() == kIoOk);
        next += 2;
        break;
      }
    }
  }
  // At the end, reading gives an empty line, skipping does nothing, and the end stays.
  Text line = "x";
  FUZZ_CHECK(file.ReadLine(&line) == kIoOk && line.empty());
  FUZZ_CHECK(file.SkipLine() == kIoOk);
  bool at_end = false;
  FUZZ_CHECK(file.AtEnd(&at_end) == kIoOk && at_end);
  FUZZ_CHECK(file.Close() == kIoOk);
}

// Copies from the start up to the first line after the first whose head is `stop`, as Uninstall
// copies up to its entry, and checks what was copied and that the stop line is the one ahead.
void CheckCopying(testing::MemoryFileSystem& files, const std::vector<std::string>& model,
                  const Text& stop) {
  constexpr char kCopy[] = "/mem/copy.dat";
  TextFile from(files);
  TextFile to(files);
  FUZZ_CHECK(from.OpenRead(kName) == kIoOk);
  FUZZ_CHECK(to.Create(kCopy) == kIoOk);
  FUZZ_CHECK(from.CopyLinesUpTo(to, testing::LineIs(stop)) == kIoOk);
  // The first line always; at the end of the data, an empty one.
  std::string expected = (model.empty() ? std::string() : model.front()) + "\r\n";
  std::size_t next = 1;
  while (next < model.size() && CutText(model[next]) != stop) expected += model[next++] + "\r\n";
  Text head = "x";
  FUZZ_CHECK(from.PeekLine(&head) == kIoOk);
  FUZZ_CHECK(head == (next < model.size() ? stop : Text()));
  FUZZ_CHECK(from.Close() == kIoOk);
  FUZZ_CHECK(to.Close() == kIoOk);
  FUZZ_CHECK(files.Get(kCopy) == expected);
}

// Looks for the first line whose head is `stop`, as the look for the entry does.
void CheckFinding(testing::MemoryFileSystem& files, const std::vector<std::string>& model,
                  const Text& stop) {
  TextFile file(files);
  FUZZ_CHECK(file.OpenRead(kName) == kIoOk);
  bool found = false;
  FUZZ_CHECK(file.FindLine(testing::LineIs(stop), &found) == kIoOk);
  std::size_t at = 0;
  while (at < model.size() && CutText(model[at]) != stop) ++at;
  FUZZ_CHECK(found == (at < model.size()));
  Text head = "x";
  FUZZ_CHECK(file.PeekLine(&head) == kIoOk);
  FUZZ_CHECK(head == (found ? stop : Text()));
  FUZZ_CHECK(file.Close() == kIoOk);
}

// Reads a line, goes back to the start, and copies the data as it is as far as `limit`.
void CheckCopyingData(testing::MemoryFileSystem& files, const std::string& bytes,
                      std::size_t limit) {
  constexpr char kCopy[] = "/mem/data.dat";
  TextFile from(files);
  TextFile to(files);
  FUZZ_CHECK(from.OpenRead(kName) == kIoOk);
  FUZZ_CHECK(to.Create(kCopy) == kIoOk);
  Text line;
  FUZZ_CHECK(from.ReadLine(&line) == kIoOk);
  FUZZ_CHECK(from.Rewind(limit) == kIoOk);
  bool mid_line = false;
  FUZZ_CHECK(from.CopyData(to, &mid_line) == kIoOk);
  const ModelData model = ModelDataUpTo(bytes, limit);
  FUZZ_CHECK(mid_line == model.mid_line);
  FUZZ_CHECK(from.Close() == kIoOk);
  FUZZ_CHECK(to.Close() == kIoOk);
  FUZZ_CHECK(files.Get(kCopy) == model.data);
}

}  // namespace
}  // namespace btq

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t read_piece = data[0];
  const unsigned pattern = data[1];
  const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);

  btq::testing::MemoryFileSystem files;
  files.SetReadPiece(read_piece);
  files.Put(btq::kName, bytes);
  const std::vector<std::string> model = btq::ModelLines(bytes);
  btq::CheckReading(files, pattern, model);
  // A line that comes again later, where there is one, so that copying stops at times.
  const btq::Text stop =
      model.size() > 2 ? btq::CutText(model[1 + pattern % (model.size() - 1)]) : btq::Text("\xfe");
  btq::CheckCopying(files, model, stop);
  btq::CheckFinding(files, model, stop);
  btq::CheckCopyingData(files, bytes, bytes.size());
  btq::CheckCopyingData(files, bytes, bytes.size() * (pattern & 0x0F) / 16);
  FUZZ_CHECK(files.OpenCount() == 0);
  return 0;
}

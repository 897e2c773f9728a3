/*
 * Turns a raw File into lines and back through two buffers. Bytes from read_begin_ to read_end_
 * have been fetched but not yet taken; Fill adds to them and sets data_ended_ at the physical end,
 * the read limit or a Ctrl-Z, so the line functions look at nothing else. A CR as the last byte at
 * hand needs care, as its LF may come with the next read: the fast paths leave such a line to
 * TakeLine. Output gathers in the write buffer until it is full, or until Sync or Close; an open
 * must come before either direction is used.
 */
#include "files/text_file.h"

#include <algorithm>
#include <cstring>

#include "base/failure_note.h"

namespace btq {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
// How much a copy writes before the system is asked to start writing it out.
constexpr std::uint64_t kWriteOutEvery = std::uint64_t{4} << 20;

}  // namespace

void TextFile::Reset() {
  // Dropping the File and setting write_used_ to 0 discards bytes not yet written out. The two
  // buffers themselves stay, so the next open reuses them.
  file_.reset();
  read_begin_ = 0;
  read_end_ = 0;
  data_ended_ = false;
  read_left_ = kNoLimit;
  ctrl_z_met_ = false;
  read_after_ctrl_z_ = false;
  write_used_ = 0;
  written_since_write_out_ = 0;
}

IoError TextFile::OpenRead(std::string name) {
  // The name is taken by value because a caller may pass name() of this very object, and Reset
  // destroys the File that holds that string.
  Reset();
  return files_.OpenRead(name, &file_);
}

IoError TextFile::Create(std::string name, CreateMode mode) {
  Reset();
  return files_.Create(name, mode, &file_);
}

IoError TextFile::Rewind(std::uint64_t limit) {
  // Bytes still buffered belong to the old position and must go before the Seek. The limit counts
  // from the file's start, and a Ctrl-Z met earlier is forgotten so that it can be met again.
  read_begin_ = 0;
  read_end_ = 0;
  data_ended_ = false;
  read_left_ = limit;
  ctrl_z_met_ = false;
  read_after_ctrl_z_ = false;
  return file_->Seek(0);
}

// ===== Reading =====

IoError TextFile::Fill() {
  if (!read_buffer_) read_buffer_.reset(new char[kReadBufferSize]);
  char* const buffer = read_buffer_.get();
  // The bytes not yet taken must not fill the whole buffer: with no room, nothing is read and the
  // data would count as ended. FillHead calls this with fewer than 255 bytes kept, the other
  // callers with none.
  const std::size_t kept = read_end_ - read_begin_;
  // Source and target may overlap, which memmove allows and memcpy does not.
  std::memmove(buffer, buffer + read_begin_, kept);
  read_begin_ = 0;
  read_end_ = kept;
  std::size_t got = 0;
  const std::size_t room =
      static_cast<std::size_t>(std::min<std::uint64_t>(kReadBufferSize - kept, read_left_));
  if (room > 0) {
    if (IoError error = file_->Read(buffer + kept, room, &got)) return error;
  }
  // The limit is charged for what was physically read, before a Ctrl-Z shortens `got` below.
  read_left_ -= got;
  if (got == 0) data_ended_ = true;
  // Nothing from a Ctrl-Z on is ever read, so the data simply ends there.
  if (const void* ctrl_z = std::memchr(buffer + kept, kCtrlZ, got)) {
    const std::size_t before =
        static_cast<std::size_t>(static_cast<const char*>(ctrl_z) - (buffer + kept));
    ctrl_z_met_ = true;
    // With "ab", Ctrl-Z, "c" read at once, `before` is 2 and `got` is 4, so 3 < 4 shows a byte
    // behind it. When the Ctrl-Z is the last byte read this stays false, and DataAfterCtrlZ has to
    // look further.
    read_after_ctrl_z_ = before + 1 < got;
    got = before;
    data_ended_ = true;
  }
  read_end_ = kept + got;
  return kIoOk;
}

template <typename Sink>
IoError TextFile::TakeLine(Sink&& sink, LineEnd* end) {
  // Without a CR the whole buffer is one piece, and the next round refills it; a line of 150000
  // bytes thus reaches the sink in several pieces. A piece points into the read buffer and is
  // overwritten by the next Fill, so a sink must use or copy it at once.
  for (;;) {
    if (read_begin_ == read_end_) {
      if (data_ended_) {
        if (end) *end = LineEnd::kEndOfData;
        return kIoOk;
      }
      if (IoError error = Fill()) return error;
      continue;
    }
    const char* const start = read_buffer_.get() + read_begin_;
    const std::size_t available = read_end_ - read_begin_;
    const void* const cr = std::memchr(start, kCr, available);
    const std::size_t piece =
        cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - start) : available;
    // The piece counts as taken before the sink sees it, so a failing sink does not get it again.
    read_begin_ += piece;
    if (IoError error = sink(std::string_view(start, piece))) return error;
    if (cr) {
      ++read_begin_;
      bool lf = false;
      if (IoError error = PassOverLf(&lf)) return error;
      if (end) *end = lf ? LineEnd::kCrLf : LineEnd::kCr;
      return kIoOk;
    }
  }
}

IoError TextFile::PassOverLf(bool* passed) {
  // The CR may have been the last byte at hand. One Fill is enough: afterwards there is either a
  // byte to look at or the data has ended.
  if (read_begin_ == read_end_ && !data_ended_) {
    if (IoError error = Fill()) return error;
  }
  const bool lf = read_begin_ < read_end_ && read_buffer_[read_begin_] == kLf;
  if (lf) ++read_begin_;
  if (passed) *passed = lf;
  return kIoOk;
}

IoError TextFile::ReadLine(std::string* line, std::size_t keep) {
  // Most lines lie whole in the buffer, their end included: taken in one step.
  if (read_begin_ < read_end_) {
    const char* const start = read_buffer_.get() + read_begin_;
    const void* const cr = std::memchr(start, kCr, read_end_ - read_begin_);
    const std::size_t at =
        cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - read_buffer_.get()) : 0;
    // With a byte behind the CR, or the data ended, PassOverLf can decide without reading.
    // Otherwise nothing has been taken yet and TakeLine starts from the same place.
    if (cr && (at + 1 < read_end_ || data_ended_)) {
      line->assign(start, std::min(at - read_begin_, keep));
      read_begin_ = at + 1;
      return PassOverLf();
    }
  }
  line->clear();
  return TakeLine([line, keep](std::string_view piece) {
    if (line->size() < keep) line->append(piece.substr(0, keep - line->size()));
    return kIoOk;
  });
}

IoError TextFile::ReadLine(std::string* line, std::size_t keep, LineShape* shape) {
  line->clear();
  *shape = LineShape();
  return TakeLine(
      [line, keep, shape](std::string_view piece) {
        shape->length += piece.size();
        // Once true it stays true for the later pieces. The LF of a CR LF is not counted, as
        // PassOverLf takes it and the sink does not see it.
        if (!shape->holds_lf) shape->holds_lf = piece.find(kLf) != std::string_view::npos;
        if (line->size() < keep) line->append(piece.substr(0, keep - line->size()));
        return kIoOk;
      },
      &shape->end);
}

IoError TextFile::ScanLines(LineVisitor& visitor) {
  std::string head;
  for (;;) {
    // The lines that lie whole in the buffer, their end known.
    while (read_begin_ < read_end_) {
      const char* const start = read_buffer_.get() + read_begin_;
      const std::size_t available = read_end_ - read_begin_;
      const void* const found = std::memchr(start, kCr, available);
      if (!found) break;
      const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(found) - start);
      // An LF may follow in the next read.
      if (length + 1 == available && !data_ended_) break;
      const bool lf_after = length + 1 < available && start[length + 1] == kLf;
      const LineShape shape{length, std::memchr(start, kLf, length) != nullptr,
                            lf_after ? LineEnd::kCrLf : LineEnd::kCr};
      // The line and its end are taken before the visitor is called, so a visitor that stops the
      // scan leaves the file at the line after the one it saw.
      read_begin_ += length + (lf_after ? 2 : 1);
      if (!visitor.Visit(std::string_view(start, std::min(length, kMaxTextLength)), shape)) {
        return kIoOk;
      }
    }
    bool at_end = false;
    if (IoError error = AtEnd(&at_end)) return error;
    if (at_end) return kIoOk;
    // A line across the buffer's end, or the last one, without a line end.
    LineShape shape;
    // ReadLine gathers the line in `head`, as its pieces do not lie together in the buffer. The
    // scan then returns to the fast loop above.
    if (IoError error = ReadLine(&head, kMaxTextLength, &shape)) return error;
    if (!visitor.Visit(head, shape)) return kIoOk;
  }
}

IoError TextFile::FillHead(std::size_t* length) {
  for (;;) {
    const std::size_t available = read_end_ - read_begin_;
    if (available > 0) {
      const char* const start = read_buffer_.get() + read_begin_;
      // Looking at no more than 255 bytes bounds the search: a long line without a CR there is
      // settled at once, with `look` as its length.
      const std::size_t look = std::min(available, kMaxTextLength);
      const void* const cr = std::memchr(start, kCr, look);
      if (cr || look == kMaxTextLength || data_ended_) {
        *length = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - start) : look;
        return kIoOk;
      }
    } else if (data_ended_) {
      *length = 0;
      return kIoOk;
    }
    // Fewer than 255 bytes of the line are at hand: the rest of it is read in behind them.
    if (IoError error = Fill()) return error;
  }
}

IoError TextFile::PeekLine(Text* head) {
  std::size_t length = 0;
  if (IoError error = FillHead(&length)) return error;
  if (length == 0) {
    head->clear();
  } else {
    head->assign(read_buffer_.get() + read_begin_, length);
  }
  return kIoOk;
}

IoError TextFile::SkipLine() {
  return TakeLine([](std::string_view) { return kIoOk; });
}

IoError TextFile::CopyLine(TextFile& to) {
  // At the end of the data no piece comes, yet a CR LF is still written. PassLinesUpTo therefore
  // asks AtEnd before it copies a line.
  if (IoError error = TakeLine([&to](std::string_view piece) { return to.WriteBytes(piece); })) {
    return error;
  }
  return to.WriteBytes("\r\n");
}

namespace {

// Whether `stop` matches a line of `length` bytes at `line` by its first 255 characters.
bool Stops(const LineTest& stop, const char* line, std::size_t length) {
  return stop.Matches(std::string_view(line, std::min(length, kMaxTextLength)));
}

}  // namespace

IoError TextFile::PassBufferedLines(TextFile* to, const LineTest& stop, bool* stopped) {
  const char* const buffer = read_buffer_.get();
  // Bytes from `run` to `line` are whole lines that already end with CR LF and wait to be written
  // in one go. For "a\r\nb\rc\r\n" the bare CR at 4 writes bytes 0 to 3 and a CR LF, `run` moves
  // to 5, and the end writes bytes 5 to 7 as they are.
  std::size_t run = read_begin_;   // where the bytes to copy as they are begin
  std::size_t line = read_begin_;  // the line being looked at
  while (line < read_end_) {
    const void* const found = std::memchr(buffer + line, kCr, read_end_ - line);
    if (!found) break;  // the line goes on behind the buffer
    const std::size_t cr = static_cast<std::size_t>(static_cast<const char*>(found) - buffer);
    if (cr + 1 == read_end_ && !data_ended_) break;  // an LF may follow in the next read
    if (Stops(stop, buffer + line, cr - line)) {
      *stopped = true;
      break;
    }
    if (cr + 1 < read_end_ && buffer[cr + 1] == kLf) {
      line = cr + 2;
      continue;
    }
    // A bare CR: the line gets CR LF in the copy.
    if (to) {
      if (IoError error = to->WriteBytes(std::string_view(buffer + run, cr - run))) return error;
      if (IoError error = to->WriteBytes("\r\n")) return error;
    }
    run = line = cr + 1;
  }
  // Whatever ended the loop, `line` is the start of a line not passed over, so a line that stopped
  // the scan or is incomplete is neither taken nor copied.
  read_begin_ = line;
  return to ? to->WriteBytes(std::string_view(buffer + run, line - run)) : kIoOk;
}

IoError TextFile::PassLinesUpTo(TextFile* to, const LineTest& stop, bool* stopped) {
  *stopped = false;
  for (;;) {
    bool at_end = false;
    if (IoError error = AtEnd(&at_end)) return error;
    if (at_end) return kIoOk;
    if (IoError error = PassBufferedLines(to, stop, stopped)) return error;
    if (*stopped) return kIoOk;
    if (read_begin_ == read_end_) continue;
    // A line that does not lie whole in the buffer.
    std::size_t length = 0;
    if (IoError error = FillHead(&length)) return error;
    // PassBufferedLines left its loop before testing this line, so the test is made here once its
    // head is complete.
    if (Stops(stop, read_buffer_.get() + read_begin_, length)) {
      *stopped = true;
      return kIoOk;
    }
    if (IoError error = to ? CopyLine(*to) : SkipLine()) return error;
  }
}

IoError TextFile::CopyLinesUpTo(TextFile& to, const LineTest& stop) {
  // The first line is copied untested, so a caller standing on a line that `stop` matches gets
  // past it.
  if (IoError error = CopyLine(to)) return error;
  bool stopped = false;
  return PassLinesUpTo(&to, stop, &stopped);
}

IoError TextFile::FindLine(const LineTest& wanted, bool* found) {
  return PassLinesUpTo(nullptr, wanted, found);
}

IoError TextFile::AtEnd(bool* at_end) {
  if (read_begin_ == read_end_ && !data_ended_) {
    if (IoError error = Fill()) return error;
  }
  *at_end = read_begin_ == read_end_;
  return kIoOk;
}

IoError TextFile::CopyData(TextFile& to, std::uint64_t most, bool* ends_mid_line) {
  // The last two bytes copied, as a line end may lie across two reads.
  char last = 0;
  char before_last = 0;
  bool copied = false;
  while (most > 0) {
    if (read_begin_ == read_end_) {
      if (data_ended_) break;
      if (IoError error = Fill()) return error;
      continue;
    }
    const std::size_t take =
        static_cast<std::size_t>(std::min<std::uint64_t>(read_end_ - read_begin_, most));
    const std::string_view bytes(read_buffer_.get() + read_begin_, take);
    // A piece of one byte has no byte before it, so the last byte of the former piece stands in. A
    // read ending in CR followed by a lone LF gives CR and LF here, which is a line end; hence
    // this comes before `last` is overwritten.
    before_last = bytes.size() > 1 ? bytes[bytes.size() - 2] : last;
    last = bytes.back();
    copied = true;
    read_begin_ += take;
    most -= take;
    if (IoError error = to.WriteBytes(bytes)) return error;
  }
  *ends_mid_line = copied && last != kCr && !(last == kLf && before_last == kCr);
  return kIoOk;
}

IoError TextFile::DataAfterCtrlZ(bool* found) {
  *found = read_after_ctrl_z_;
  // With the limit used up, a byte behind the Ctrl-Z lies outside what may be read and is not
  // reported.
  if (!ctrl_z_met_ || read_after_ctrl_z_ || read_left_ == 0) return kIoOk;
  // The Ctrl-Z was the last byte read: one more tells.
  char byte = 0;
  std::size_t got = 0;
  if (IoError error = file_->Read(&byte, 1, &got)) return error;
  read_left_ -= got;
  read_after_ctrl_z_ = *found = got > 0;
  return kIoOk;
}

IoError TextFile::ReadBytes(std::string* bytes, std::size_t most) {
  bytes->assign(most, '\0');
  std::size_t held = 0;
  // A read may give fewer bytes than asked for, so it is repeated until one gives none. The read
  // buffer is bypassed: bytes already in it would be missed.
  while (held < most) {
    std::size_t got = 0;
    if (IoError error = file_->Read(bytes->data() + held, most - held, &got)) return error;
    if (got == 0) break;
    held += got;
  }
  bytes->resize(held);
  return kIoOk;
}

// ===== Writing =====

IoError TextFile::WriteOutBuffer() {
  if (write_used_ == 0) return kIoOk;
  IoError error = file_->Write(write_buffer_.get(), write_used_);
  // The buffer counts as emptied even when the write failed, so the bytes are not tried again by a
  // later call; the error is returned after the bookkeeping.
  written_since_write_out_ += write_used_;
  write_used_ = 0;
  // A long copy goes to the disk while the rest of it is made, not all at the Sync.
  if (written_since_write_out_ >= kWriteOutEvery) {
    file_->StartWriteOut();
    written_since_write_out_ = 0;
  }
  return error;
}

IoError TextFile::WriteBytes(std::string_view bytes) {
  if (!write_buffer_) write_buffer_.reset(new char[kWriteBufferSize]);
  // A full buffer is written out at once, so there is room on entry and `take` is at least 1. With
  // 65535 bytes held, a CR LF puts its CR in, writes out 65536 bytes and keeps the LF.
  while (!bytes.empty()) {
    const std::size_t take = std::min(kWriteBufferSize - write_used_, bytes.size());
    std::memcpy(write_buffer_.get() + write_used_, bytes.data(), take);
    write_used_ += take;
    bytes.remove_prefix(take);
    if (write_used_ == kWriteBufferSize) {
      if (IoError error = WriteOutBuffer()) return error;
    }
  }
  return kIoOk;
}

IoError TextFile::WriteLine(std::string_view text) {
  if (IoError error = WriteBytes(text)) return error;
  return WriteBytes("\r\n");
}

IoError TextFile::WriteLine(int number) { return WriteLine(std::to_string(number)); }

IoError TextFile::Sync() {
  if (IoError error = WriteOutBuffer()) return error;
  return file_->Sync();
}

IoError TextFile::Close() {
  const IoError written = WriteOutBuffer();
  if (written == kIoOk) return file_->Close();
  const KeepFailureNote keep;  // the first failure is the one reported
  static_cast<void>(file_->Close());
  return written;
}

}  // namespace btq

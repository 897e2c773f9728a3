#include "files/text_file.h"

#include <algorithm>
#include <cstring>

#include "base/failure_note.h"

namespace btq {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr std::uint64_t kAppendScan = 128;
// How much a copy writes before the system is asked to start writing it out.
constexpr std::uint64_t kWriteOutEvery = std::uint64_t{4} << 20;

}  // namespace

TextFile::~TextFile() {
  // Never reported: the note of a failure that let the file go stays as it is.
  const KeepFailureNote keep;
  if (handle_.IsOpen()) files_.Close(handle_);
}

IoError TextFile::Named(IoError error) const { return NameFailure(error, name_); }

void TextFile::Bind(std::string name) {
  name_ = std::move(name);
  read_begin_ = 0;
  read_end_ = 0;
  data_ended_ = false;
  write_used_ = 0;
  written_since_write_out_ = 0;
  append_start_ = 0;
  appends_mid_line_ = false;
  tail_error_ = kIoOk;
  cut_off_.clear();
}

IoError TextFile::OpenRead(std::string name) {
  Bind(std::move(name));
  return files_.OpenRead(name_, &handle_);
}

IoError TextFile::Create(std::string name, CreateMode mode) {
  Bind(std::move(name));
  return files_.Create(name_, mode, &handle_);
}

IoError TextFile::OpenAppend(std::string name) {
  Bind(std::move(name));
  if (IoError error = files_.OpenAppend(name_, &handle_)) return error;
  std::uint64_t size = 0;
  if (IoError error = Named(files_.Size(handle_, &size))) return error;

  // Look at the last 128 bytes, and the two before them so that the line end ahead of a cut is
  // known.
  const std::uint64_t look = std::min(size, kAppendScan + 2);
  std::string tail(look, '\0');
  std::size_t got = 0;
  tail_error_ = Named(files_.Seek(handle_, size - look));
  while (tail_error_ == kIoOk && got < look) {
    std::size_t chunk = 0;
    tail_error_ = Named(files_.Read(handle_, tail.data() + got, look - got, &chunk));
    if (tail_error_ == kIoOk && chunk == 0) {
      tail_error_ = NoteFailure(kReadFault, name_, "shrank while it was read");
    }
    got += chunk;
  }
  // A tail that cannot be read holds no Ctrl-Z, as far as appending is concerned.
  std::uint64_t keep = size;
  if (tail_error_ == kIoOk) {
    const std::size_t scan_from = look - std::min(size, kAppendScan);
    const std::size_t ctrl_z = tail.find(kCtrlZ, scan_from);
    std::size_t end_of_kept = look;
    if (ctrl_z != std::string::npos) {
      keep = size - look + ctrl_z;
      end_of_kept = ctrl_z;
      cut_off_.assign(tail, ctrl_z);
      if (IoError error = Named(files_.Truncate(handle_, keep))) return error;
    }
    // A line ends at a CR, and an LF belongs to the line end only right after a CR.
    const bool ends_with_cr_lf =
        end_of_kept >= 2 && tail[end_of_kept - 1] == kLf && tail[end_of_kept - 2] == kCr;
    appends_mid_line_ = end_of_kept > 0 && tail[end_of_kept - 1] != kCr && !ends_with_cr_lf;
  }
  append_start_ = keep;
  if (IoError error = Named(files_.Seek(handle_, keep))) {
    const KeepFailureNote keep_note;
    static_cast<void>(PutBackCutOff());  // the first failure is the one reported
    return error;
  }
  return kIoOk;
}

IoError TextFile::PutBackCutOff() {
  if (IoError error = Named(files_.Truncate(handle_, append_start_))) return error;
  if (cut_off_.empty()) return kIoOk;
  if (IoError error = Named(files_.Seek(handle_, append_start_))) return error;
  return Named(files_.Write(handle_, cut_off_.data(), cut_off_.size()));
}

// ===== Reading =====

IoError TextFile::Fill() {
  if (!read_buffer_) read_buffer_.reset(new char[kReadBufferSize]);
  char* const buffer = read_buffer_.get();
  const std::size_t kept = read_end_ - read_begin_;
  std::memmove(buffer, buffer + read_begin_, kept);
  read_begin_ = 0;
  read_end_ = kept;
  std::size_t got = 0;
  if (IoError error = Named(files_.Read(handle_, buffer + kept, kReadBufferSize - kept, &got))) {
    return error;
  }
  if (got == 0) data_ended_ = true;
  // Nothing from a Ctrl-Z on is ever read, so the data simply ends there.
  if (const void* ctrl_z = std::memchr(buffer + kept, kCtrlZ, got)) {
    got = static_cast<std::size_t>(static_cast<const char*>(ctrl_z) - (buffer + kept));
    data_ended_ = true;
  }
  read_end_ = kept + got;
  return kIoOk;
}

template <typename Sink>
IoError TextFile::TakeLine(Sink&& sink) {
  for (;;) {
    if (read_begin_ == read_end_) {
      if (data_ended_) return kIoOk;
      if (IoError error = Fill()) return error;
      continue;
    }
    const char* const start = read_buffer_.get() + read_begin_;
    const std::size_t available = read_end_ - read_begin_;
    const void* const cr = std::memchr(start, kCr, available);
    const std::size_t piece =
        cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - start) : available;
    read_begin_ += piece;
    if (IoError error = sink(std::string_view(start, piece))) return error;
    if (cr) {
      ++read_begin_;
      return PassOverLf();
    }
  }
}

IoError TextFile::PassOverLf() {
  if (read_begin_ == read_end_ && !data_ended_) {
    if (IoError error = Fill()) return error;
  }
  if (read_begin_ < read_end_ && read_buffer_[read_begin_] == kLf) ++read_begin_;
  return kIoOk;
}

IoError TextFile::ReadLine(std::string* line, std::size_t keep) {
  // Most lines lie whole in the buffer, their end included: taken in one step.
  if (read_begin_ < read_end_) {
    const char* const start = read_buffer_.get() + read_begin_;
    const void* const cr = std::memchr(start, kCr, read_end_ - read_begin_);
    const std::size_t at =
        cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - read_buffer_.get()) : 0;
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

IoError TextFile::FillHead(std::size_t* length) {
  for (;;) {
    const std::size_t available = read_end_ - read_begin_;
    if (available > 0) {
      const char* const start = read_buffer_.get() + read_begin_;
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
  if (IoError error = TakeLine([&to](std::string_view piece) { return to.WriteBytes(piece); })) {
    return error;
  }
  return to.WriteBytes("\r\n");
}

namespace {

// Whether a line of `length` bytes at `line` starts with `stop` as its first 255 characters.
bool HeadIs(const char* line, std::size_t length, std::string_view stop) {
  return std::min(length, kMaxTextLength) == stop.size() &&
         std::memcmp(line, stop.data(), stop.size()) == 0;
}

}  // namespace

IoError TextFile::PassBufferedLines(TextFile* to, std::string_view stop, bool* stopped) {
  const char* const buffer = read_buffer_.get();
  std::size_t run = read_begin_;   // where the bytes to copy as they are begin
  std::size_t line = read_begin_;  // the line being looked at
  while (line < read_end_) {
    const void* const found = std::memchr(buffer + line, kCr, read_end_ - line);
    if (!found) break;  // the line goes on behind the buffer
    const std::size_t cr = static_cast<std::size_t>(static_cast<const char*>(found) - buffer);
    if (cr + 1 == read_end_ && !data_ended_) break;  // an LF may follow in the next read
    if (HeadIs(buffer + line, cr - line, stop)) {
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
  read_begin_ = line;
  return to ? to->WriteBytes(std::string_view(buffer + run, line - run)) : kIoOk;
}

IoError TextFile::PassLinesUpTo(TextFile* to, std::string_view stop, bool* stopped) {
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
    if (HeadIs(read_buffer_.get() + read_begin_, length, stop)) {
      *stopped = true;
      return kIoOk;
    }
    if (IoError error = to ? CopyLine(*to) : SkipLine()) return error;
  }
}

IoError TextFile::CopyLinesUpTo(TextFile& to, std::string_view stop) {
  if (IoError error = CopyLine(to)) return error;
  bool stopped = false;
  return PassLinesUpTo(&to, stop, &stopped);
}

IoError TextFile::FindLine(std::string_view head, bool* found) {
  return PassLinesUpTo(nullptr, head, found);
}

IoError TextFile::AtEnd(bool* at_end) {
  if (read_begin_ == read_end_ && !data_ended_) {
    if (IoError error = Fill()) return error;
  }
  *at_end = read_begin_ == read_end_;
  return kIoOk;
}

IoError TextFile::ReadBytes(std::string* bytes, std::size_t most) {
  bytes->assign(most, '\0');
  std::size_t held = 0;
  while (held < most) {
    std::size_t got = 0;
    if (IoError error = Named(files_.Read(handle_, bytes->data() + held, most - held, &got))) {
      return error;
    }
    if (got == 0) break;
    held += got;
  }
  bytes->resize(held);
  return kIoOk;
}

// ===== Writing =====

IoError TextFile::WriteOutBuffer() {
  if (write_used_ == 0) return kIoOk;
  IoError error = Named(files_.Write(handle_, write_buffer_.get(), write_used_));
  written_since_write_out_ += write_used_;
  write_used_ = 0;
  // A long copy goes to the disk while the rest of it is made, not all at the Sync.
  if (written_since_write_out_ >= kWriteOutEvery) {
    files_.StartWriteOut(handle_);
    written_since_write_out_ = 0;
  }
  return error;
}

IoError TextFile::WriteBytes(std::string_view bytes) {
  if (!write_buffer_) write_buffer_.reset(new char[kWriteBufferSize]);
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

IoError TextFile::WriteLinesAtOnce(std::initializer_list<std::string_view> lines) {
  if (IoError error = WriteOutBuffer()) return error;
  std::string bytes;
  for (std::string_view line : lines) {
    bytes.append(line);
    bytes.append("\r\n");
  }
  return Named(files_.Write(handle_, bytes.data(), bytes.size()));
}

IoError TextFile::Sync() {
  if (IoError error = WriteOutBuffer()) return error;
  return Named(files_.Sync(handle_));
}

IoError TextFile::Close() { return CloseAfter(WriteOutBuffer()); }

IoError TextFile::AbandonAppend() {
  write_used_ = 0;
  return CloseAfter(PutBackCutOff());
}

IoError TextFile::CloseAfter(IoError first) {
  IoError close_error = kIoOk;
  if (first != kIoOk) {
    const KeepFailureNote keep;  // the first failure is the one reported
    files_.Close(handle_);
  } else {
    close_error = Named(files_.Close(handle_));
  }
  handle_ = FileHandle{};
  return first != kIoOk ? first : close_error;
}

IoError TextFile::CopyAttributes(const FileInfo& like) {
  return Named(files_.CopyAttributes(handle_, like));
}

IoError TextFile::Lock(bool* held_elsewhere) { return Named(files_.Lock(handle_, held_elsewhere)); }

IoError TextFile::Identify(FileIdentity* identity) {
  return Named(files_.Identify(handle_, identity));
}

IoError TextFile::Empty() {
  write_used_ = 0;
  written_since_write_out_ = 0;
  if (IoError error = Named(files_.Truncate(handle_, 0))) return error;
  return Named(files_.Seek(handle_, 0));
}

IoError TextFile::Erase() { return files_.Remove(name_); }

IoError TextFile::Rename(std::string new_name) {
  if (IoError error = files_.Rename(name_, new_name)) return error;
  name_ = std::move(new_name);
  return kIoOk;
}

}  // namespace btq

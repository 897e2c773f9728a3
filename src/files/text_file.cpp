#include "files/text_file.h"

#include <algorithm>

namespace btq {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr std::uint64_t kAppendScan = 128;

}  // namespace

TextFile::~TextFile() {
  if (handle_.IsOpen()) files_.Close(handle_);
}

void TextFile::Bind(std::string name) {
  name_ = std::move(name);
  read_buffer_.clear();
  read_position_ = 0;
  at_physical_end_ = false;
  write_buffer_.clear();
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
  if (IoError error = files_.Size(handle_, &size)) return error;

  // Look at the last 128 bytes, and the two before them so that the line end ahead of a cut is
  // known.
  const std::uint64_t look = std::min(size, kAppendScan + 2);
  std::string tail(look, '\0');
  std::size_t got = 0;
  tail_error_ = files_.Seek(handle_, size - look);
  while (tail_error_ == kIoOk && got < look) {
    std::size_t chunk = 0;
    tail_error_ = files_.Read(handle_, tail.data() + got, look - got, &chunk);
    if (tail_error_ == kIoOk && chunk == 0) tail_error_ = kReadFault;  // the file shrank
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
      if (IoError error = files_.Truncate(handle_, keep)) return error;
    }
    // A line ends at a CR, and an LF belongs to the line end only right after a CR.
    const bool ends_with_cr_lf =
        end_of_kept >= 2 && tail[end_of_kept - 1] == kLf && tail[end_of_kept - 2] == kCr;
    appends_mid_line_ = end_of_kept > 0 && tail[end_of_kept - 1] != kCr && !ends_with_cr_lf;
  }
  append_start_ = keep;
  if (IoError error = files_.Seek(handle_, keep)) {
    static_cast<void>(PutBackCutOff());  // the first failure is the one reported
    return error;
  }
  return kIoOk;
}

IoError TextFile::PutBackCutOff() {
  if (IoError error = files_.Truncate(handle_, append_start_)) return error;
  if (cut_off_.empty()) return kIoOk;
  if (IoError error = files_.Seek(handle_, append_start_)) return error;
  return files_.Write(handle_, cut_off_.data(), cut_off_.size());
}

IoError TextFile::Peek(std::optional<std::uint8_t>* byte) {
  if (read_position_ == read_buffer_.size() && !at_physical_end_) {
    read_buffer_.resize(kReadBufferSize);
    std::size_t got = 0;
    IoError error = files_.Read(handle_, read_buffer_.data(), kReadBufferSize, &got);
    read_buffer_.resize(error == kIoOk ? got : 0);
    read_position_ = 0;
    if (error) return error;
    at_physical_end_ = got == 0;
  }
  if (read_position_ == read_buffer_.size()) {
    byte->reset();
  } else {
    *byte = static_cast<std::uint8_t>(read_buffer_[read_position_]);
  }
  return kIoOk;
}

IoError TextFile::ReadLine(std::string* line, std::size_t keep) {
  line->clear();
  for (;;) {
    std::optional<std::uint8_t> byte;
    if (IoError error = Peek(&byte)) return error;
    if (!byte || *byte == kCtrlZ) return kIoOk;  // a Ctrl-Z stays unread: the data ends there
    // Take the rest of this line from the buffer in one step.
    const std::size_t start = read_position_;
    std::size_t end = start;
    while (end < read_buffer_.size() && read_buffer_[end] != kCr && read_buffer_[end] != kCtrlZ) {
      ++end;
    }
    if (line->size() < keep) {
      line->append(read_buffer_, start, std::min(end - start, keep - line->size()));
    }
    read_position_ = end;
    if (end < read_buffer_.size() && read_buffer_[end] == kCr) {
      ++read_position_;
      if (IoError error = Peek(&byte)) return error;
      if (byte == kLf) ++read_position_;
      return kIoOk;
    }
  }
}

IoError TextFile::SkipLine() {
  std::string nothing;
  return ReadLine(&nothing, 0);
}

IoError TextFile::AtEnd(bool* at_end) {
  std::optional<std::uint8_t> byte;
  if (IoError error = Peek(&byte)) return error;
  *at_end = !byte || *byte == kCtrlZ;
  return kIoOk;
}

IoError TextFile::WriteOutBuffer() {
  if (write_buffer_.empty()) return kIoOk;
  IoError error = files_.Write(handle_, write_buffer_.data(), write_buffer_.size());
  write_buffer_.clear();
  return error;
}

IoError TextFile::WriteBytes(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t room = kWriteBufferSize - write_buffer_.size();
    const std::size_t take = std::min(room, bytes.size());
    write_buffer_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (write_buffer_.size() == kWriteBufferSize) {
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
  return files_.Write(handle_, bytes.data(), bytes.size());
}

IoError TextFile::Sync() {
  if (IoError error = WriteOutBuffer()) return error;
  return files_.Sync(handle_);
}

IoError TextFile::Close() {
  IoError error = WriteOutBuffer();
  IoError close_error = files_.Close(handle_);
  handle_ = FileHandle{};
  return error ? error : close_error;
}

IoError TextFile::AbandonAppend() {
  write_buffer_.clear();
  IoError error = PutBackCutOff();
  IoError close_error = files_.Close(handle_);
  handle_ = FileHandle{};
  return error ? error : close_error;
}

IoError TextFile::CopyAttributes(const FileInfo& like) {
  return files_.CopyAttributes(handle_, like);
}

IoError TextFile::Lock() { return files_.Lock(handle_); }

IoError TextFile::Identify(FileIdentity* identity) { return files_.Identify(handle_, identity); }

IoError TextFile::Empty() {
  write_buffer_.clear();
  if (IoError error = files_.Truncate(handle_, 0)) return error;
  return files_.Seek(handle_, 0);
}

IoError TextFile::Erase() { return files_.Remove(name_); }

IoError TextFile::Rename(std::string new_name) {
  if (IoError error = files_.Rename(name_, new_name)) return error;
  name_ = std::move(new_name);
  return kIoOk;
}

}  // namespace btq

#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "files/file_system.h"
#include "files/path.h"

namespace btq::testing {

// Files in memory that remember, for every file, what is durable and what is only written, so
// that a test can cut the power at any moment and look at every disk a power cut may leave.
//
// The model, after the crash-test file systems of databases: a file's writes and truncations
// since its last sync are pending, and so is a change of what it has beside its data (mode,
// owner, access list: one word here, given by CopyAttributes); a sync makes both durable. A
// directory's creations, renames and removals since its last sync are pending, in order; its
// sync makes them durable (a rename within a directory is one step, old or new name; between two
// directories it is a removal in one and a creation in the other). A power cut keeps of each file
// and each directory what is durable plus some of what is pending, each independently of the
// others:
// - of a directory, any prefix of its steps;
// - of a file's data, every step before one of its last four pending ones (counted from any
//   point), and of those four any of them, in any order the disk may have written them, one of
//   them perhaps only up to a 512-byte sector boundary within it;
// - and the size the file had at that point may be durable while the data is not, so that what
//   lies beyond the data kept reads as zeros (as ext4 without data ordering leaves it);
// - of a change beside the data, the old or the new, apart from the data.
//
// Directories are named with the separator at their end ("/game/") and hold no directories of
// their own; each lies on a device of its own choosing. There are symbolic links, hard links (a
// file's number of names), locks between open files, and a file's number and count of changes
// for its identity, and mounts (MountOn). No permissions: everything belongs to root and may be
// read and written; a file made for its owner only is marked so until it is given more.
//
// Before every operation the state is kept (Snapshots), so that one run of a command gives the
// disk as it stands at each of its operations, as if the power were cut just before it.
class PowerLossFileSystem final : public FileSystem {
 public:
  static constexpr std::uint64_t kSectorSize = 512;
  // How many of a file's latest pending writes the disk may have written in any order.
  static constexpr std::size_t kReorderedWrites = 4;

  // A disk a power cut may leave: every file that can be reached by a name, with its bytes, and
  // every symbolic link, with where it leads; and what a file has beside its data, for each file
  // that has more than a new file's default. Each name's file number goes with it, so that a run
  // on the disk sees the files it names by number as the same ones (a marker names the list so);
  // disks are told apart by what they hold alone.
  struct Image {
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> links;
    std::map<std::string, std::string> attributes;
    std::map<std::string, std::uint64_t> numbers;
    bool operator<(const Image& other) const {
      return std::tie(files, links, attributes) <
             std::tie(other.files, other.links, other.attributes);
    }
    bool operator==(const Image& other) const {
      return std::tie(files, links, attributes) ==
             std::tie(other.files, other.links, other.attributes);
    }
  };

  // What a power cut may keep of one file or directory; the whole state is one per object.
  struct DataStep {
    bool truncate = false;
    std::uint64_t at = 0;  // the offset written at, or the size cut to
    std::string bytes;
  };
  struct NameStep {
    std::string name;        // in its directory
    std::uint64_t node = 0;  // 0: the name is removed
    std::string from;        // a rename within the directory: the name it had
  };
  struct Node {
    std::string durable;
    std::string written;
    std::vector<DataStep> pending;
    // What it has beside its data; empty for a new file's default.
    std::string durable_attributes;
    std::string written_attributes;
    std::string link_target;  // a symbolic link when not empty
    std::uint64_t device = 1;
    std::int64_t changes = 0;
  };
  struct Directory {
    std::uint64_t device = 1;
    std::map<std::string, std::uint64_t> durable;
    std::map<std::string, std::uint64_t> written;
    std::vector<NameStep> pending;
  };
  struct State {
    std::map<std::uint64_t, Node> nodes;
    std::map<std::string, Directory> directories;
  };

  explicit PowerLossFileSystem(std::string current_dir) : current_dir_(std::move(current_dir)) {}

  // Lays out the disk before a run; all of it is durable.
  void AddDirectory(const std::string& directory, std::uint64_t device = 1) {
    state_.directories[directory].device = device;
  }
  void PutFile(const std::string& path, const std::string& bytes,
               const std::string& attributes = "") {
    const std::uint64_t node = NewNode(DirectoryOf(path));
    state_.nodes[node].durable = state_.nodes[node].written = bytes;
    state_.nodes[node].durable_attributes = state_.nodes[node].written_attributes = attributes;
    PutDurableName(path, node);
  }
  void PutLink(const std::string& path, const std::string& target) {
    const std::uint64_t node = NewNode(DirectoryOf(path));
    state_.nodes[node].link_target = target;
    PutDurableName(path, node);
  }
  // The disk of an image, all of it durable, for a run after the power came back: each file with
  // its number, and one file for the names that share one.
  void PutImage(const Image& image) {
    for (const auto& [path, number] : image.numbers) next_node_ = std::max(next_node_, number + 1);
    const auto node_of = [&](const std::string& path) {
      auto number = image.numbers.find(path);
      return number == image.numbers.end() ? NewNode(DirectoryOf(path)) : number->second;
    };
    for (const auto& [path, bytes] : image.files) {
      const std::uint64_t number = node_of(path);
      Node& node = state_.nodes[number];
      node.device = state_.directories[DirectoryOf(path)].device;
      node.durable = node.written = bytes;
      auto attributes = image.attributes.find(path);
      node.durable_attributes = node.written_attributes =
          attributes == image.attributes.end() ? "" : attributes->second;
      PutDurableName(path, number);
    }
    for (const auto& [path, target] : image.links) {
      const std::uint64_t number = node_of(path);
      state_.nodes[number].device = state_.directories[DirectoryOf(path)].device;
      state_.nodes[number].link_target = target;
      PutDurableName(path, number);
    }
  }

  // Mounts the file of that name on it, as a file is bind-mounted into a container: the name can
  // be neither renamed over nor removed (busy), and the file says it is a mount point. A mount is
  // no part of the disk: the run after a power cut mounts it again.
  void MountOn(const std::string& path) { mounts_.insert(path); }

  // Whether the state before each operation is kept; a run whose cuts are not looked at need not.
  void KeepSnapshots(bool keep) { keep_snapshots_ = keep; }
  // The state before each operation so far, and now.
  const std::vector<State>& Snapshots() const { return snapshots_; }
  const State& Now() const { return state_; }

  // The disk as written in `state`, as if all of it were durable.
  static Image AsWritten(const State& state) {
    Image image;
    for (const auto& [directory, entries] : state.directories) {
      for (const auto& [name, number] : entries.written) {
        const Node& node = state.nodes.at(number);
        AddName(&image, directory + name, number, node, node.written, node.written_attributes);
      }
    }
    return image;
  }

  // Every disk a power cut in `state` may leave, each once.
  static std::set<Image> ImagesOf(const State& state) {
    std::set<Image> images;
    ForEachImage(state, [&](Image image) { images.insert(std::move(image)); });
    return images;
  }

  // Gives `use` every disk a power cut in `state` may leave, one by one, some of them more than
  // once, so that a long run need not hold them all.
  static void ForEachImage(const State& state, const std::function<void(Image)>& use) {
    // The choices for each directory, each file with pending data and each file with a pending
    // change beside its data, taken in every combination.
    std::vector<std::pair<std::string, std::size_t>> directory_choices;
    for (const auto& [name, directory] : state.directories) {
      directory_choices.push_back({name, directory.pending.size() + 1});
    }
    std::vector<std::pair<std::uint64_t, std::vector<std::string>>> node_choices;
    std::vector<std::uint64_t> attribute_choices;
    for (const auto& [number, node] : state.nodes) {
      if (!node.pending.empty()) node_choices.push_back({number, DataChoices(node)});
      if (node.durable_attributes != node.written_attributes) attribute_choices.push_back(number);
    }
    const std::size_t nodes_at = directory_choices.size();
    const std::size_t attributes_at = nodes_at + node_choices.size();
    std::vector<std::size_t> pick(attributes_at + attribute_choices.size(), 0);
    for (;;) {
      std::map<std::string, std::map<std::string, std::uint64_t>> names;
      for (std::size_t i = 0; i < directory_choices.size(); ++i) {
        const Directory& directory = state.directories.at(directory_choices[i].first);
        names[directory_choices[i].first] = KeptNames(directory, pick[i]);
      }
      std::map<std::uint64_t, const std::string*> data;
      std::map<std::uint64_t, const std::string*> attributes;
      for (const auto& [number, node] : state.nodes) {
        data[number] = &node.durable;
        attributes[number] = &node.durable_attributes;
      }
      for (std::size_t i = 0; i < node_choices.size(); ++i) {
        data[node_choices[i].first] = &node_choices[i].second[pick[nodes_at + i]];
      }
      for (std::size_t i = 0; i < attribute_choices.size(); ++i) {
        if (pick[attributes_at + i] == 1) {
          attributes[attribute_choices[i]] =
              &state.nodes.at(attribute_choices[i]).written_attributes;
        }
      }
      Image image;
      for (const auto& [directory, entries] : names) {
        for (const auto& [name, number] : entries) {
          AddName(&image, directory + name, number, state.nodes.at(number), *data[number],
                  *attributes[number]);
        }
      }
      use(std::move(image));
      // The next combination.
      std::size_t i = 0;
      for (; i < pick.size(); ++i) {
        const std::size_t choices = i < nodes_at        ? directory_choices[i].second
                                    : i < attributes_at ? node_choices[i - nodes_at].second.size()
                                                        : 2;
        if (++pick[i] < choices) break;
        pick[i] = 0;
      }
      if (i == pick.size()) break;
    }
  }

  // ===== The file services =====

  IoError OpenRead(const std::string& path, std::unique_ptr<File>* file) override {
    Keep();
    std::uint64_t node = 0;
    if (IoError error = Find(path, true, &node)) return error;
    return Open(path, node, false, file);
  }

  IoError Create(const std::string& path, CreateMode mode, std::unique_ptr<File>* file) override {
    Keep();
    std::uint64_t node = 0;
    const bool follow = mode == CreateMode::kReplace;
    const IoError found = Find(path, follow, &node);
    if (found == kIoOk) {
      if (!state_.nodes[node].link_target.empty()) return kAccessDenied;  // not followed
      if (mode == CreateMode::kExclusive || mode == CreateMode::kExclusiveOwnerOnly) {
        return kAccessDenied;
      }
      if (mode != CreateMode::kOverwrite) ChangeData(node, {true, 0, ""});
      return Open(path, node, true, file);
    }
    if (found != kFileNotFound || mode == CreateMode::kOverwrite) return found;
    // A link that leads nowhere is followed only by kReplace, which makes its target.
    std::string name = path;
    if (follow && ResolveLinksOf(path, &name) != kIoOk) return kAccessDenied;
    const std::string directory = DirectoryOf(name);
    if (state_.directories.count(directory) == 0) return kPathNotFound;
    node = NewNode(directory);
    // Its mode is set as it is made: durable with its name.
    if (mode == CreateMode::kExclusiveOwnerOnly) {
      state_.nodes[node].durable_attributes = state_.nodes[node].written_attributes = kOwnerOnly;
    }
    ChangeName(directory, {name.substr(directory.size()), node, ""});
    return Open(path, node, true, file);
  }

  IoError Remove(const std::string& path) override {
    Keep();
    std::uint64_t node = 0;
    if (IoError error = Find(path, false, &node)) return error;
    if (mounts_.count(path) != 0) return kAccessDenied;  // busy
    const std::string directory = DirectoryOf(path);
    ChangeName(directory, {path.substr(directory.size()), 0, ""});
    return kIoOk;
  }

  IoError Rename(const std::string& from, const std::string& to) override {
    Keep();
    std::uint64_t node = 0;
    if (IoError error = Find(from, false, &node)) return error;
    if (mounts_.count(from) != 0 || mounts_.count(to) != 0) return kAccessDenied;  // busy
    const std::string from_directory = DirectoryOf(from);
    const std::string to_directory = DirectoryOf(to);
    if (state_.directories.count(to_directory) == 0) return kPathNotFound;
    if (state_.directories[from_directory].device != state_.directories[to_directory].device) {
      return kNotSameDevice;
    }
    const std::string from_name = from.substr(from_directory.size());
    const std::string to_name = to.substr(to_directory.size());
    if (from_directory == to_directory) {
      ChangeName(to_directory, {to_name, node, from_name});
    } else {
      ChangeName(to_directory, {to_name, node, ""});
      ChangeName(from_directory, {from_name, 0, ""});
    }
    return kIoOk;
  }

  IoError Inspect(const std::string& path, FileInfo* info) override {
    Keep();
    std::uint64_t node = 0;
    if (IoError error = Find(path, true, &node)) return error;
    *info = FileInfo{};
    return kIoOk;
  }

  IoError IdentifyName(const std::string& path, FileIdentity* identity) override {
    Keep();
    std::uint64_t node = 0;
    if (IoError error = Find(path, false, &node)) return error;
    *identity = IdentityOf(node);
    return kIoOk;
  }

  IoError ResolveLinks(const std::string& path, std::string* resolved) override {
    Keep();
    return ResolveLinksOf(path, resolved);
  }

  // Every directory takes new files. It changes nothing, so a cut before it leaves what a cut
  // before the next operation leaves, and it is no point of its own.
  IoError CheckMayReplaceIn(const std::string&) override { return kIoOk; }

  IoError ListDirectory(const std::string& directory, std::vector<std::string>* names) override {
    Keep();
    auto found = state_.directories.find(WithSeparator(directory));
    if (found == state_.directories.end()) return kPathNotFound;
    names->clear();
    for (const auto& [name, node] : found->second.written) names->push_back(name);
    return kIoOk;
  }

  IoError SyncDirectory(const std::string& directory) override {
    Keep();
    auto found = state_.directories.find(WithSeparator(directory));
    if (found == state_.directories.end()) return kPathNotFound;
    found->second.durable = found->second.written;
    found->second.pending.clear();
    return kIoOk;
  }

  std::optional<std::string> CurrentDir() override { return current_dir_; }
  IoError ChangeDir(const std::string& directory) override {
    current_dir_ = directory;
    return kIoOk;
  }

 private:
  // An open file: its node and where it reads and writes. Every operation keeps the state first.
  class OpenFile final : public File {
   public:
    OpenFile(PowerLossFileSystem& files, const std::string& path, std::uint64_t node, bool writable)
        : File(path), files_(files), node_(node), writable_(writable) {}
    ~OpenFile() override {
      if (open_) Close();
    }

    IoError Read(void* buffer, std::size_t size, std::size_t* got) override {
      files_.Keep();
      if (!open_) return kGeneralFailure;
      const std::string& bytes = files_.state_.nodes[node_].written;
      const std::size_t take =
          position_ < bytes.size()
              ? std::min<std::size_t>(size, bytes.size() - static_cast<std::size_t>(position_))
              : 0;
      std::copy_n(bytes.data() + position_, take, static_cast<char*>(buffer));
      position_ += take;
      *got = take;
      return kIoOk;
    }
    IoError Write(const void* data, std::size_t size) override {
      files_.Keep();
      if (!open_ || !writable_) return kAccessDenied;
      files_.ChangeData(node_,
                        {false, position_, std::string(static_cast<const char*>(data), size)});
      position_ += size;
      return kIoOk;
    }
    IoError Seek(std::uint64_t offset) override {
      files_.Keep();
      if (!open_) return kGeneralFailure;
      position_ = offset;
      return kIoOk;
    }
    IoError Size(std::uint64_t* size) override {
      files_.Keep();
      if (!open_) return kGeneralFailure;
      *size = files_.state_.nodes[node_].written.size();
      return kIoOk;
    }
    IoError Truncate(std::uint64_t size) override {
      files_.Keep();
      if (!open_ || !writable_) return kAccessDenied;
      files_.ChangeData(node_, {true, size, ""});
      return kIoOk;
    }
    IoError Sync() override {
      files_.Keep();
      if (!open_) return kGeneralFailure;
      Node& node = files_.state_.nodes[node_];
      node.durable = node.written;
      node.pending.clear();
      node.durable_attributes = node.written_attributes;
      return kIoOk;
    }
    IoError Close() override {
      files_.Keep();
      if (!open_) return kGeneralFailure;
      open_ = false;
      for (auto lock = files_.locks_.begin(); lock != files_.locks_.end();) {
        lock = lock->second == this ? files_.locks_.erase(lock) : std::next(lock);
      }
      return kIoOk;
    }
    bool IsOpen() const override { return open_; }
    IoError CopyAttributes(File& like) override {
      files_.Keep();
      auto* other = dynamic_cast<OpenFile*>(&like);
      if (!open_ || !like.IsOpen() || other == nullptr) return kGeneralFailure;
      files_.state_.nodes[node_].written_attributes =
          files_.state_.nodes[other->node_].written_attributes;
      return kIoOk;
    }
    IoError Describe(FileInfo* info) override {
      files_.Keep();
      if (!open_) return kGeneralFailure;
      *info = FileInfo{};
      info->mount_point = files_.mounts_.count(name()) != 0;
      return kIoOk;
    }
    IoError Lock(bool* held_elsewhere) override {
      files_.Keep();
      *held_elsewhere = false;
      if (!open_) return kGeneralFailure;
      auto [lock, taken] = files_.locks_.emplace(node_, this);
      *held_elsewhere = !taken && lock->second != this;
      return *held_elsewhere ? kAccessDenied : kIoOk;
    }
    IoError Identify(FileIdentity* identity) override {
      files_.Keep();
      if (!open_) return kGeneralFailure;
      *identity = files_.IdentityOf(node_);
      return kIoOk;
    }

   private:
    PowerLossFileSystem& files_;
    std::uint64_t node_;
    std::uint64_t position_ = 0;
    bool writable_;
    bool open_ = true;
  };

  static constexpr int kMaxLinkHops = 40;
  // What a file made for its owner only has beside its data until it is given more.
  static constexpr char kOwnerOnly[] = "owner only";

  void Keep() {
    if (keep_snapshots_) snapshots_.push_back(state_);
  }

  // Puts the name `path` of the file `number` on `image`, with what the disk keeps of it.
  static void AddName(Image* image, const std::string& path, std::uint64_t number, const Node& node,
                      const std::string& data, const std::string& attributes) {
    image->numbers[path] = number;
    if (!node.link_target.empty()) {
      image->links[path] = node.link_target;
      return;
    }
    image->files[path] = data;
    if (!attributes.empty()) image->attributes[path] = attributes;
  }

  std::uint64_t NewNode(const std::string& directory) {
    const std::uint64_t number = next_node_++;
    state_.nodes[number].device = state_.directories[directory].device;
    return number;
  }
  void PutDurableName(const std::string& path, std::uint64_t node) {
    Directory& directory = state_.directories[DirectoryOf(path)];
    const std::string name = path.substr(DirectoryOf(path).size());
    directory.durable[name] = directory.written[name] = node;
  }

  void ChangeData(std::uint64_t number, DataStep step) {
    Node& node = state_.nodes[number];
    Apply(step, &node.written);
    node.pending.push_back(std::move(step));
    ++node.changes;
  }
  void ChangeName(const std::string& directory_name, NameStep step) {
    Directory& directory = state_.directories[directory_name];
    Apply(step, &directory.written);
    directory.pending.push_back(std::move(step));
  }

  static void Apply(const DataStep& step, std::string* bytes) {
    if (step.truncate) {
      bytes->resize(static_cast<std::size_t>(step.at), '\0');
      return;
    }
    const std::size_t at = static_cast<std::size_t>(step.at);
    if (bytes->size() < at + step.bytes.size()) bytes->resize(at + step.bytes.size(), '\0');
    bytes->replace(at, step.bytes.size(), step.bytes);
  }
  static void Apply(const NameStep& step, std::map<std::string, std::uint64_t>* names) {
    if (!step.from.empty()) names->erase(step.from);
    if (step.node == 0) {
      names->erase(step.name);
    } else {
      (*names)[step.name] = step.node;
    }
  }

  // What a power cut may keep of a file's data. For each point in its pending steps: every step
  // before the last four up to that point, and any of those four, applied in their order (a later
  // write over an earlier one is what the page holds), at most one of them kept only up to one of
  // its sector boundaries; and each of these with the file's size at that point, zeros where no
  // data was kept.
  static std::vector<std::string> DataChoices(const Node& node) {
    std::set<std::string> choices;
    std::string before = node.durable;  // every step before the window applied
    std::string sized = node.durable;   // every step up to the point applied, for its size
    for (std::size_t end = 0; end <= node.pending.size(); ++end) {
      if (end > 0) Apply(node.pending[end - 1], &sized);
      const std::size_t first = end > kReorderedWrites ? end - kReorderedWrites : 0;
      if (first > 0) Apply(node.pending[first - 1], &before);
      const std::size_t window = end - first;
      for (unsigned kept = 0; kept < (1u << window); ++kept) {
        // No step torn (torn == window), or the one at `torn`, kept, at each of its boundaries.
        for (std::size_t torn = 0; torn <= window; ++torn) {
          if (torn < window && (kept & (1u << torn)) == 0) continue;
          const DataStep* tear = torn < window ? &node.pending[first + torn] : nullptr;
          std::vector<std::uint64_t> cuts;
          if (tear == nullptr) {
            cuts.push_back(0);
          } else if (!tear->truncate) {
            const std::uint64_t tear_end = tear->at + tear->bytes.size();
            for (std::uint64_t boundary = (tear->at / kSectorSize + 1) * kSectorSize;
                 boundary < tear_end; boundary += kSectorSize) {
              cuts.push_back(boundary - tear->at);
            }
          }
          for (const std::uint64_t cut : cuts) {
            std::string bytes = before;
            for (std::size_t i = 0; i < window; ++i) {
              if ((kept & (1u << i)) == 0) continue;
              const DataStep& step = node.pending[first + i];
              if (i == torn) {
                Apply({false, step.at, step.bytes.substr(0, static_cast<std::size_t>(cut))},
                      &bytes);
              } else {
                Apply(step, &bytes);
              }
            }
            if (bytes.size() < sized.size()) {
              std::string zeros = bytes;
              zeros.resize(sized.size(), '\0');
              choices.insert(std::move(zeros));
            }
            choices.insert(std::move(bytes));
          }
        }
      }
    }
    return {choices.begin(), choices.end()};
  }
  static std::map<std::string, std::uint64_t> KeptNames(const Directory& directory,
                                                        std::size_t steps) {
    std::map<std::string, std::uint64_t> names = directory.durable;
    for (std::size_t i = 0; i < steps; ++i) Apply(directory.pending[i], &names);
    return names;
  }

  // The file of that name, following links if asked.
  IoError Find(const std::string& path, bool follow, std::uint64_t* node) {
    std::string name = path;
    if (follow) {
      if (IoError error = ResolveLinksOf(path, &name)) return error;
    }
    auto directory = state_.directories.find(DirectoryOf(name));
    if (directory == state_.directories.end()) return kPathNotFound;
    auto entry = directory->second.written.find(name.substr(directory->first.size()));
    if (entry == directory->second.written.end()) return kFileNotFound;
    *node = entry->second;
    return kIoOk;
  }

  IoError ResolveLinksOf(const std::string& path, std::string* resolved) {
    std::string name = path;
    for (int hops = 0;; ++hops) {
      std::uint64_t node = 0;
      if (Find(name, false, &node) != kIoOk) {
        if (hops == 0) break;
        return kAccessDenied;  // leads nowhere
      }
      const std::string& target = state_.nodes[node].link_target;
      if (target.empty()) break;
      if (hops == kMaxLinkHops) return kAccessDenied;
      name = target[0] == kDirSeparator ? target : DirectoryOf(name) + target;
    }
    *resolved = name;
    return kIoOk;
  }

  IoError Open(const std::string& path, std::uint64_t node, bool writable,
               std::unique_ptr<File>* file) {
    if (!state_.nodes[node].link_target.empty()) return kAccessDenied;
    *file = std::make_unique<OpenFile>(*this, path, node, writable);
    return kIoOk;
  }

  FileIdentity IdentityOf(std::uint64_t number) const {
    const Node& node = state_.nodes.at(number);
    FileIdentity identity;
    identity.device = node.device;
    identity.inode = number;
    identity.size = node.written.size();
    identity.modified = node.changes;
    identity.regular = node.link_target.empty();
    identity.owner_only = node.written_attributes == kOwnerOnly;
    for (const auto& [name, directory] : state_.directories) {
      for (const auto& [entry, entry_node] : directory.written)
        identity.links += entry_node == number;
    }
    return identity;
  }

  State state_;
  std::vector<State> snapshots_;
  bool keep_snapshots_ = true;
  std::set<std::string> mounts_;
  std::map<std::uint64_t, OpenFile*> locks_;  // file number, open file holding the lock
  std::string current_dir_;
  std::uint64_t next_node_ = 1;
};

}  // namespace btq::testing

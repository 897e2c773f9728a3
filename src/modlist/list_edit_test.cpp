// The ways Install and Uninstall replace the list that both share: each case runs with both.

#include "modlist/list_edit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "modlist/install.h"
#include "modlist/modlist_test_setup.h"
#include "modlist/uninstall.h"

namespace btq::testing {
namespace {

using Operation = FaultyFileSystem::Operation;

struct Command {
  const char* name;
  void (*run)(Program&);
  const char* done;  // the message of a run that changed the list
  bool adds;         // whether it adds the entry (Install) or takes it out (Uninstall)
};
constexpr Command kCommands[] = {
    {"install", InstallModule, "Beyond the quarry is now installed!", true},
    {"uninstall", UninstallModule, "Beyond the Quarry has been removed!", false},
};

class ListEditTest : public ModuleListTest {
 protected:
  // A list the command changes: without the entry for Install, with it for Uninstall.
  std::string ListFor(const Command& command, const std::string& others) const {
    return command.adds ? others : others + EntryLines();
  }
  // The same list once the command has changed it.
  std::string Changed(const Command& command, const std::string& others) const {
    return command.adds ? others + EntryLines() : others;
  }

  // Runs the command in a child that must stop with `status`, on the test's file system.
  void ExpectStop(const Command& command, int status) {
    EXPECT_EXIT(
        {
          TypeGameDir(game_dir_.Dir());
          command.run(program_);
        },
        ::testing::ExitedWithCode(status), "");
  }

  // Runs the command to its end and gives what it showed.
  std::string Run(const Command& command) {
    TypeGameDir(game_dir_.Dir());
    command.run(program_);
    return Screen();
  }
};

TEST_F(ListEditTest, AListWithSeveralNamesIsRefusedBeforeAnythingIsWritten) {
  // Replacing one name of a hard-linked list would split it: the other name keeps the old list.
  for (const Command& command : kCommands) {
    SCOPED_TRACE(command.name);
    std::filesystem::remove(game_dir_.File("other.dat"));
    const std::string list = ListFor(command, "a\r\nb\r\n");
    game_dir_.Write("3rdparty.dat", list);
    ASSERT_EQ(link(game_dir_.File("3rdparty.dat").c_str(), game_dir_.File("other.dat").c_str()), 0);
    ExpectStop(command, kAccessDenied);
    EXPECT_EQ(game_dir_.Read("3rdparty.dat"), list);
    EXPECT_EQ(std::filesystem::hard_link_count(game_dir_.File("3rdparty.dat")), 2u);
    EXPECT_TRUE(NoCopyIn(game_dir_));
  }
}

TEST_F(ListEditTest, ALinkRePointedDuringTheRunStartsItAgainOnTheNewTarget) {
  // The link is re-pointed once the copy of the old target is made, before the check ahead of
  // the rename: the old target must keep its lines, and the new one gets the change.
  for (const Command& command : kCommands) {
    SCOPED_TRACE(command.name);
    for (const char* name : {"3rdparty.dat", "old.dat", "new.dat"}) {
      std::filesystem::remove(game_dir_.File(name));
    }
    std::filesystem::create_directory(game_dir_.File("elsewhere"));
    const std::string old_list = ListFor(command, "old\r\n`0Old\r\n");
    const std::string new_list = ListFor(command, "new\r\n`0New\r\n");
    game_dir_.Write("old.dat", old_list);
    game_dir_.Write("elsewhere/new.dat", new_list);
    std::filesystem::create_symlink("old.dat", game_dir_.File("3rdparty.dat"));
    const std::string link = game_dir_.File("3rdparty.dat");
    files_.DoBefore(Operation::kSync, 1, [&link] {
      std::filesystem::remove(link);
      std::filesystem::create_symlink("elsewhere/new.dat", link);
    });
    EXPECT_NE(Run(command).find(command.done), std::string::npos);
    EXPECT_EQ(game_dir_.Read("old.dat"), old_list);
    EXPECT_EQ(game_dir_.Read("elsewhere/new.dat"), Changed(command, "new\r\n`0New\r\n"));
    EXPECT_EQ(std::filesystem::read_symlink(link), "elsewhere/new.dat");
    EXPECT_TRUE(NoCopyIn(game_dir_));
    EXPECT_FALSE(game_dir_.Exists("elsewhere/3rdparty.tmp"));
  }
}

TEST_F(ListEditTest, AFileRenamedOntoTheCopysNameIsNotReportedAsTheList) {
  // Someone who may write the game's directory puts a file of their own at the copy's name just
  // before the rename: the rename then moves that file in, and the run must not say it did its
  // job.
  for (const Command& command : kCommands) {
    SCOPED_TRACE(command.name);
    const std::string list = ListFor(command, "a\r\nb\r\n");
    game_dir_.Write("3rdparty.dat", list);
    const std::string planted = game_dir_.File("planted");
    files_.DoBefore(Operation::kRename, 1, [&] {
      std::ofstream(planted, std::ios::binary) << "PLANTED\r\n";
      ASSERT_EQ(std::rename(planted.c_str(), MadeCopy().c_str()), 0);
    });
    ExpectStop(command, kAccessDenied);
  }
}

TEST_F(ListEditTest, AListThatKeepsGrowingIsCopiedOnlyAsFarAsItReachedAtEachStart) {
  // Another program appends lines before every read of the list, faster than it is read: the
  // first copy holds the list as it was when that copy began, and after three copies the list
  // outran the run gives up and leaves the list as it is, every line appended included.
  constexpr int kWrongCopy = 3;
  for (const Command& command : kCommands) {
    SCOPED_TRACE(command.name);
    const std::string others = std::string(3 * TextFile::kReadBufferSize, 'a') + "\r\nb\r\n";
    const std::string list = ListFor(command, others);
    game_dir_.Write("3rdparty.dat", list);
    const std::string name = game_dir_.File("3rdparty.dat");
    const std::string first_copy = Changed(command, others);
    EXPECT_EXIT(
        {
          for (int read = 1; read <= 100; ++read) {
            files_.DoBefore(Operation::kRead, read, [&name] {
              // A pair, so that the entries stay in step.
              std::ofstream(name, std::ios::binary | std::ios::app) << "LINE\r\nLINE\r\n";
            });
          }
          files_.DoBefore(Operation::kSync, 1, [&] {
            if (ScratchDir::ReadFile(MadeCopy()) != first_copy) std::_Exit(kWrongCopy);
          });
          TypeGameDir(game_dir_.Dir());
          command.run(program_);
        },
        ::testing::ExitedWithCode(kAccessDenied), "");
    const std::string now = game_dir_.Read("3rdparty.dat");
    EXPECT_EQ(now.substr(0, list.size()), list);
    EXPECT_EQ(now.find_first_not_of("LINE\r\n", list.size()), std::string::npos);
    EXPECT_TRUE(NoCopyIn(game_dir_));
  }
}

}  // namespace
}  // namespace btq::testing

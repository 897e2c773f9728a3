// Keys as terminals send them, typed into the real program: Alt combinations (Esc and the key),
// the modifier forms of the common dialects, the keypad in application mode and UTF-8.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e.h"
#include "support/sample_settings.h"
#include "support/scratch_dir.h"

namespace btq::testing {
namespace {

constexpr char kBbsPrompt[] = "Name of BBS? -> ";
constexpr char kErase[] = "\b \b";

class KeysTest : public ::testing::Test {
 protected:
  // The directory the menu runs in holds the module's program, as its Install and Configure want.
  KeysTest() { scratch_.Write("BTQ.EXE", "MZ"); }

  PtySession Start(const std::vector<std::string>& arguments = {},
                   const std::vector<std::string>& environment = {}) {
    return PtySession(ProgramPath(), {.directory = scratch_.path().string(),
                                      .environment = environment,
                                      .arguments = arguments});
  }

  // Picks Configure, types `bbs_keys` as they are at the first prompt (they end the line
  // themselves), gives the sample's answers to the rest and saves. Returns the first line of the
  // settings file, the name of the BBS as stored, and leaves what the screen showed in `*shown`.
  std::string StoredBbsName(const std::string& bbs_keys, std::string* shown = nullptr,
                            const std::vector<std::string>& arguments = {},
                            const std::vector<std::string>& environment = {}) {
    PtySession session = Start(arguments, environment);
    EXPECT_TRUE(session.WaitFor(kMenuPrompt));
    session.Type("3");
    Dialogue dialogue = SampleSettings().Answers();
    EXPECT_EQ(dialogue.front().prompt, kBbsPrompt);
    dialogue.front().keys = bbs_keys;
    EXPECT_TRUE(AnswerEach(session, dialogue)) << session.text();
    EXPECT_TRUE(session.WaitFor(kPause));
    session.Type("5");
    EXPECT_EQ(session.WaitForExit(), 0);
    if (shown != nullptr) *shown = session.output();
    const std::string settings = scratch_.Read("BTQ.CFG");
    return settings.substr(0, settings.find("\r\n"));
  }

  ScratchDir scratch_;
};

TEST_F(KeysTest, AltKeysAndOtherKeysWithoutACharacterAreIgnoredWholeInALine) {
  struct Row {
    const char* name;
    std::string keys;  // typed between "ab" and "c"
  };
  const Row rows[] = {
      {"Alt-x", "\x1bx"},
      {"Alt-Backspace", "\x1b\x7f"},
      {"Alt-Up, Esc first", "\x1b\x1b[A"},
      {"Alt-Up, xterm", "\x1b[1;3A"},
      {"Alt-Enter", "\x1b\r"},
      {"Alt with a UTF-8 character", "\x1b\xc3\xa9"},
      {"Shift-F3, Linux console", "\x1b[25~"},
      {"rxvt Shift-Up", "\x1b[a"},
      {"rxvt Ctrl-Up", "\x1bOa"},
      {"rxvt Ctrl-F1", "\x1b[11^"},
      {"an unknown sequence", "\x1b[99~"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    scratch_.Write("BTQ.CFG", "");
    EXPECT_EQ(StoredBbsName("ab" + row.keys + "c\r"), "abc");
  }
}

TEST_F(KeysTest, AControlByteEndsAnUnfinishedSequenceAndCounts) {
  // The Enter cuts "ESC [ 1 ;" off: the sequence is dropped and the Enter ends the line.
  EXPECT_EQ(StoredBbsName("abc\x1b[1;\r"), "abc");
}

TEST_F(KeysTest, LoneEscStillClearsTheLine) {
  PtySession session = Start();
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Type("3");
  ASSERT_TRUE(session.WaitFor(kBbsPrompt));
  session.Type("abc");
  ASSERT_TRUE(session.WaitFor("abc"));
  session.Type("\x1b");
  // The erasing shows once the wait after Esc has run out with nothing behind it.
  ASSERT_TRUE(session.WaitFor(std::string(kErase) + kErase + kErase));
  session.Type("xy\r");
  ASSERT_TRUE(session.WaitFor("Pawn Shop Owner's name? -> "));
  session.Signal(SIGTERM);
  EXPECT_EQ(session.WaitForExit(), 255);
  EXPECT_NE(session.output().find(std::string("abc") + kErase + kErase + kErase + "xy\r\n"),
            std::string::npos);
}

TEST_F(KeysTest, KeypadEnterEndsALine) {
  EXPECT_EQ(StoredBbsName("Night Owl\x1bOM"), "Night Owl");
  // And the keypad's characters in application mode are characters.
  EXPECT_EQ(StoredBbsName("\x1bOq\x1bOr\x1bOk\x1bOs\x1bOM"), "12+3");
}

TEST_F(KeysTest, Utf8CharactersAreStoredInTheCodePageEchoedAndErasedWhole) {
  std::string shown;
  EXPECT_EQ(StoredBbsName("x\xc3\xa9\x7f\x7f\r", &shown), "");
  // Each Backspace erases one glyph on the screen: "x" and "é".
  EXPECT_NE(shown.find(std::string(kBbsPrompt) + "x\xc3\xa9" + kErase + kErase + "\r\n"),
            std::string::npos);
  // Kept in code page 437, shown in UTF-8.
  EXPECT_EQ(StoredBbsName("Caf\xc3\xa9\r", &shown), "Caf\x82");
  EXPECT_NE(shown.find(std::string(kBbsPrompt) + "Caf\xc3\xa9\r\n"), std::string::npos);
  // Recalled whole from the line buffer: Esc clears, Ctrl-F takes every character back. The euro
  // sign, which code page 437 has not, is a key without a character.
  EXPECT_EQ(StoredBbsName("\xe2\x82\xac\xc3\xa9\x1b\x06\r", &shown), "\x82");
  EXPECT_EQ(shown.find("\xe2\x82\xac"), std::string::npos);
  // In code page 858 it is one.
  EXPECT_EQ(StoredBbsName("\xe2\x82\xac\xc3\xa9\x1b\x06\r", &shown, {"--code-page", "858"}),
            "\xd5\x82");
  EXPECT_EQ(StoredBbsName("\xd0\x9f\xd1\x80\r", &shown, {}, {"BTQCFG_CODE_PAGE=866"}), "\x8f\xe0");
}

TEST_F(KeysTest, ACharacterTakesOneByteOfTheLineInTheCodePage) {
  // 125 bytes leave room for one more byte: "é" in code page 437, not the "b" after it.
  EXPECT_EQ(StoredBbsName(std::string(125, 'a') + "\xc3\xa9" + "b\r"),
            std::string(125, 'a') + "\x82");
}

// Ctrl-F in a path line takes the line typed before back by characters: "a" typed over the first
// of three e acutes leaves two whole ones to take back, not a byte of the first.
TEST_F(KeysTest, AGameDirectoryIsTakenBackByCharacters) {
  const std::string e_acute = "\xc3\xa9";
  std::filesystem::create_directory(scratch_.File("a" + e_acute + e_acute));
  scratch_.Write("a" + e_acute + e_acute + "/3rdparty.dat", "SOME.EXE\r\n`0Some Module\r\n");
  PtySession session = Start();
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Type("1");
  ASSERT_TRUE(session.WaitFor(kInstallPrompt));
  session.Type(e_acute + e_acute + e_acute + "\r");
  ASSERT_TRUE(session.WaitFor(kInstallNoList));
  ASSERT_TRUE(session.WaitFor(kPause));
  session.Type("x");
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Type("1");
  ASSERT_TRUE(session.WaitFor(kInstallPrompt));
  session.Type("a\x06\r");
  ASSERT_TRUE(session.WaitFor(kPause));
  session.Type("5");
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_NE(session.output().find(std::string(kInstallPrompt) + "a" + e_acute + e_acute + "\r\n"),
            std::string::npos);
  EXPECT_NE(session.text().find(kInstalled), std::string::npos) << session.text();
  EXPECT_NE(scratch_.Read("a" + e_acute + e_acute + "/3rdparty.dat").find(kTitleLine),
            std::string::npos);
}

// Every line takes back from the one line buffer: a text of BTQ.CFG, kept in the code page, takes
// back a game directory typed before, up to a character the page has not, and a game directory a
// text in the page typed before.
TEST_F(KeysTest, TheSettingsAndTheGameDirectoryShareTheLineBuffer) {
  const std::string o_umlaut = "\xc3\xb6", euro = "\xe2\x82\xac";
  PtySession session = Start();
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Type("1");
  ASSERT_TRUE(session.WaitFor(kInstallPrompt));
  session.Type("v" + o_umlaut + "rn" + euro + "x\r");
  ASSERT_TRUE(session.WaitFor(kInstallNoList));
  ASSERT_TRUE(session.WaitFor(kPause));
  session.Type("x");
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Type("3");
  // The house for the ghetto's name; the BBS's name taken back up to the euro sign, which code
  // page 437 has not, where a Ctrl-D takes nothing.
  const std::string house = "\xe2\x8c\x82";
  const SampleSettings typed = SampleSettings().With(&SettingsRecord::GhettoName, house);
  const Dialogue answers = typed.Answers();
  ASSERT_TRUE(AnswerEach(session, AnswersBefore(answers, kBbsPrompt)));
  ASSERT_TRUE(session.WaitFor(kBbsPrompt));
  session.Type("\x06\x04\r");
  ASSERT_TRUE(AnswerEach(session, AnswersAfter(answers, kBbsPrompt)));
  ASSERT_TRUE(session.WaitFor(kPause));
  session.Type("x");
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Type("1");
  ASSERT_TRUE(session.WaitFor(kInstallPrompt));
  session.Type("A\x06\r");
  ASSERT_TRUE(session.WaitFor(kInstallNoList));
  ASSERT_TRUE(session.WaitFor(kPause));
  session.Type("5");
  EXPECT_EQ(session.WaitForExit(), 0);
  // The house, which every page shows at 0x7F, is that byte.
  EXPECT_EQ(scratch_.Read("BTQ.CFG"), typed.With(&SettingsRecord::BbsName, "v\x94rn")
                                          .With(&SettingsRecord::GhettoName, "\x7f")
                                          .File());
  EXPECT_NE(session.output().find(std::string(kBbsPrompt) + "v" + o_umlaut + "rn\r\n"),
            std::string::npos);
  EXPECT_NE(session.output().find(std::string(SettingOf(&SettingsRecord::GhettoName).prompt) +
                                  house + "\r\n"),
            std::string::npos);
  // "A" typed over the first character of the last line typed, the last setting's, takes back
  // the rest of it: nothing behind the house, where that is the last.
  const std::string last = typed.Of(std::end(kSettings)[-1]);
  std::size_t first = 1;
  while (first < last.size() && (static_cast<unsigned char>(last[first]) & 0xC0) == 0x80) ++first;
  EXPECT_NE(session.output().find(std::string(kInstallPrompt) + "A" + last.substr(first) + "\r\n"),
            std::string::npos);
}

TEST_F(KeysTest, UnknownAndModifiedKeysAtTheMenuPassThePause) {
  for (const char* keys : {"\x1b[25~", "\x1b[a", "\x1bOa", "\x1b[11^", "\x1b[99~", "\x1b\x1b[A"}) {
    SCOPED_TRACE(::testing::PrintToString(keys));
    PtySession session = Start();
    ASSERT_TRUE(session.WaitFor(kMenuPrompt));
    session.Type(keys);
    // A key without a character: the pause takes its second code, a fresh menu follows.
    ASSERT_TRUE(session.WaitFor(kPause));
    ASSERT_TRUE(session.WaitFor(kMenuPrompt));
    session.Type("5");
    EXPECT_EQ(session.WaitForExit(), 0);
    EXPECT_EQ(Occurrences(session.text(), kPause), 1);
  }
}

TEST_F(KeysTest, AUtf8CharacterAtTheMenuIsOneKey) {
  PtySession session = Start();
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Type("\xc3\xa9");
  ASSERT_TRUE(session.WaitFor(kPause));
  // Had the second byte been a key of its own, the pause would have taken it and "5" would
  // quit at a second menu.
  session.Type("5");
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(Occurrences(session.text(), kMenuPrompt), 1);
}

TEST_F(KeysTest, AltFiveAtThePauseDoesNotQuit) {
  PtySession session = Start();
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Type("x");
  ASSERT_TRUE(session.WaitFor(kPause));
  session.Type(
      "\x1b"
      "5");
  // Alt-5 is 0 and 0x7C: the next menu takes 0x7C as its choice and pauses again.
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  ASSERT_TRUE(session.WaitFor(kPause));
  session.Type("5");
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(Occurrences(session.text(), kMenuPrompt), 2);
  EXPECT_EQ(Occurrences(session.text(), kPause), 2);
}

TEST_F(KeysTest, AltNAtThePauseStartsInstall) {
  PtySession session = Start();
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Type("x");
  ASSERT_TRUE(session.WaitFor(kPause));
  // Alt-N's scan code 0x31 is the code of '1', which the next menu takes as Install.
  session.Type("\x1bn");
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  ASSERT_TRUE(session.WaitFor(kInstallPrompt));
  session.Signal(SIGTERM);
  EXPECT_EQ(session.WaitForExit(), 255);
}

}  // namespace
}  // namespace btq::testing

#include "source/SourceList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TempDir.h"
#include "platform/TestFiles.h"
#include "source/StartSource.h"

namespace tembra {
namespace {

SourceSettings playlist(std::string location, std::string name = "") {
  SourceSettings s;
  s.kind = SourceKind::Playlist;
  s.playlist = std::move(location);
  s.name = std::move(name);
  return s;
}

TEST(SourceSettings, ListsAreSplitTrimmedAndWithoutRepeats) {
  EXPECT_EQ(SourceSettings::splitList(" a , b,,a ,c "), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(SourceSettings::splitList(" , ").empty());
  EXPECT_EQ(SourceSettings::joinList({"a", "b"}), "a,b");
  EXPECT_EQ(SourceSettings::nameFor("http://user:secret@tv.example:8080/get/list.m3u?x=1"), "tv.example:8080 list.m3u");
  EXPECT_EQ(SourceSettings::nameFor("/home/me/TV/sports.m3u8"), "sports.m3u8");
  EXPECT_EQ(SourceSettings::nameFor("http://tv.example"), "tv.example");
}

TEST(SourceList, EverythingKeptSurvivesARoundTripAndIdsAreNeverReused) {
  test::TempDir dir("sources");
  const std::string path = dir.file("tembra/sources.ini");
  {
    SourceList list(path);
    ASSERT_TRUE(list.load()) << "a missing file is an empty list";
    SourceSettings a = playlist("http://tv.example/a.m3u", "  spaced \"name\" ");
    a.guides = {"http://tv.example/epg.xml.gz", "/home/me/guide.xml"};
    a.offsetHours = -1.5;
    a.userAgent = "Box/2 (Linux)";
    const std::string first = list.add(a);
    const std::string second = list.add(playlist("/home/me/b.m3u", "B"));
    SourceSettings op;
    op.kind = SourceKind::Operator;
    op.name = "Operator";
    list.add(op);
    ASSERT_TRUE(list.remove(second));
    list.setLastUsed(first);
    ASSERT_TRUE(list.save());
  }
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "addresses may carry credentials";

  SourceList again(path);
  ASSERT_TRUE(again.load());
  ASSERT_EQ(again.sources().size(), 2u);
  const SourceSettings& a = again.sources()[0];
  EXPECT_EQ(a.name, "  spaced \"name\" ");
  EXPECT_EQ(a.playlist, "http://tv.example/a.m3u");
  EXPECT_EQ(a.guides, (std::vector<std::string>{"http://tv.example/epg.xml.gz", "/home/me/guide.xml"}));
  EXPECT_DOUBLE_EQ(a.offsetHours, -1.5);
  EXPECT_EQ(a.userAgent, "Box/2 (Linux)");
  EXPECT_EQ(again.lastUsed(), a.id);
  EXPECT_NE(again.operatorSource(), nullptr);
  const std::string third = again.add(playlist("/c.m3u"));
  EXPECT_EQ(third, "4") << "the removed source's id 2 and the operator's 3 are not given again";
}

TEST(SourceList, AccountsKeepTheirPasswordInTheFileOnlyWhenNoSecretStoreHasIt) {
  test::TempDir dir("sources-xtream");
  const std::string path = dir.file("sources.ini");
  SourceSettings inFile;
  inFile.kind = SourceKind::Xtream;
  inFile.name = "Provider";
  inFile.server = "http://tv.example:8080";
  inFile.user = "me";
  inFile.password = " p=w \"x\" ";
  inFile.userAgent = "Box/1";
  SourceSettings inStore = inFile;
  inStore.password = "kept elsewhere";
  inStore.passwordStored = true;
  {
    SourceList list(path);
    ASSERT_TRUE(list.load());
    list.add(inFile);
    list.add(inStore);
    ASSERT_TRUE(list.save());
  }
  const std::string text = test::readFile(path);
  EXPECT_NE(text.find("kind=xtream"), std::string::npos);
  EXPECT_EQ(text.find("kept elsewhere"), std::string::npos) << text;
  EXPECT_NE(text.find("secret=1"), std::string::npos);

  SourceList again(path);
  ASSERT_TRUE(again.load());
  ASSERT_EQ(again.sources().size(), 2u);
  const SourceSettings& a = again.sources()[0];
  EXPECT_EQ(a.kind, SourceKind::Xtream);
  EXPECT_EQ(a.server, "http://tv.example:8080");
  EXPECT_EQ(a.user, "me");
  EXPECT_EQ(a.password, " p=w \"x\" ");
  EXPECT_FALSE(a.passwordStored);
  EXPECT_EQ(a.userAgent, "Box/1");
  const SourceSettings& b = again.sources()[1];
  EXPECT_TRUE(b.passwordStored);
  EXPECT_EQ(b.password, "");

  // An account without its server or user is left out.
  test::writeFile(path, "[tembra]\norder=1,2\n[source.1]\nkind=xtream\nuser=me\n"
                        "[source.2]\nkind=xtream\nserver=http://s\n");
  ASSERT_TRUE(again.load());
  EXPECT_TRUE(again.sources().empty());
}

TEST(SourceList, AFileThatCannotBeReadIsNeverOverwritten) {
  test::TempDir dir("sources");
  // Something that is there but is no file it can read: a folder.
  const std::string path = dir.file("sources.ini");
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  SourceList list(path);
  EXPECT_FALSE(list.load());
  list.add(playlist("/b.m3u"));
  EXPECT_FALSE(list.save());
}

TEST(SourceList, UnknownKindsAndPlaylistsWithoutAddressAreLeftOut) {
  test::TempDir dir("sources");
  const std::string path = dir.file("sources.ini");
  test::writeFile(path,
                  "[tembra]\norder=1,2,3\nlast=2\n"
                  "[source.1]\nkind=satellite\n[source.2]\nkind=playlist\n[source.3]\nkind=playlist\nplaylist=/x.m3u\n");
  SourceList list(path);
  ASSERT_TRUE(list.load());
  ASSERT_EQ(list.sources().size(), 1u);
  EXPECT_EQ(list.sources()[0].id, "3");
  EXPECT_EQ(list.lastUsed(), "") << "the last used source is gone";
}

TEST(StartSource, TheCommandLineThenTheLastUsedThenTheOperatorThenTheFirstRunPage) {
  test::TempDir dir("sources");
  SourceList list(dir.file("sources.ini"));
  StartSource::Choice none = StartSource::choose(list, std::nullopt, false);
  EXPECT_EQ(none.kind, StartSource::Kind::FirstRun);
  EXPECT_EQ(StartSource::choose(list, std::nullopt, true).kind, StartSource::Kind::Operator);

  StartSource::Choice fresh = StartSource::choose(list, std::string("http://tv.example/a.m3u"), true);
  EXPECT_EQ(fresh.kind, StartSource::Kind::Playlist);
  EXPECT_TRUE(fresh.added);
  EXPECT_EQ(fresh.settings.name, "tv.example a.m3u");
  StartSource::Choice known = StartSource::choose(list, std::string("http://tv.example/a.m3u"), true);
  EXPECT_FALSE(known.added) << "a known playlist opens as that source, with its cache";
  EXPECT_EQ(known.settings.id, fresh.settings.id);
  EXPECT_EQ(list.sources().size(), 1u);

  StartSource::Choice last = StartSource::choose(list, std::nullopt, true);
  EXPECT_EQ(last.kind, StartSource::Kind::Playlist) << "the last source wins over config.ini";
  EXPECT_EQ(last.settings.id, fresh.settings.id);

  EXPECT_EQ(StartSource::absoluteLocation("./lists/a.m3u", "/home/me"), "/home/me/lists/a.m3u");
  EXPECT_EQ(StartSource::absoluteLocation("/a.m3u", "/home/me"), "/a.m3u");
  EXPECT_EQ(StartSource::absoluteLocation("http://x/a.m3u", "/home/me"), "http://x/a.m3u");
}

}  // namespace
}  // namespace tembra

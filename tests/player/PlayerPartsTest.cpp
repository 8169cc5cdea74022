#include <gtest/gtest.h>

#include <QFile>
#include <fstream>

#include "TempDir.h"
#include "player/MpvOptions.h"
#include "player/PlayerSettings.h"
#include "player/StreamAuth.h"

namespace tembra {
namespace {

TEST(StreamAuth, HeadersGoOnlyToTheAuthenticationUrlsOrigin) {
  StreamAuth auth;
  auth.setUrl("http://Plan.Example:8080/tv/pc/forceauth");
  auth.setFirst("vek");
  auth.setSecond("vek");
  const std::vector<std::string> both = {"X-Tembra-Auth-First: vek", "X-Tembra-Auth-Second: vek"};
  EXPECT_EQ(auth.HeadersFor("http://plan.example:8080/stream/1"), both);
  EXPECT_EQ(auth.HeadersFor("HTTP://PLAN.EXAMPLE:08080"), both);
  EXPECT_TRUE(auth.HeadersFor("http://plan.example/stream/1").empty()) << "other port";
  EXPECT_TRUE(auth.HeadersFor("https://plan.example:8080/stream/1").empty()) << "other scheme";
  EXPECT_TRUE(auth.HeadersFor("http://plan.example.evil:8080/").empty());
  EXPECT_TRUE(auth.HeadersFor("http://plan.example:8080@evil.example:8080/").empty()) << "user part is not the host";
  EXPECT_TRUE(auth.HeadersFor("udp://plan.example:8080").empty());
  EXPECT_TRUE(auth.HeadersFor("/plan.example:8080/file.ts").empty());
}

TEST(StreamAuth, NoUrlOrAnUnsafeValueSendsNothingForIt) {
  StreamAuth auth;
  auth.setFirst("vek");
  EXPECT_TRUE(auth.HeadersFor("http://plan.example/").empty());
  auth.setUrl("http://plan.example/");
  auth.setSecond("a\r\nInjected: yes");
  EXPECT_EQ(auth.HeadersFor("http://plan.example:80/s"), std::vector<std::string>{"X-Tembra-Auth-First: vek"});
}

TEST(StreamAuth, OriginNormalisesAndRejects) {
  EXPECT_EQ(StreamAuth::Origin("https://Host.example/x"), "https://host.example:443");
  EXPECT_EQ(StreamAuth::Origin("http://[::1]:81/x"), "http://[::1]:81");
  EXPECT_EQ(StreamAuth::Origin("http://u:p@h:0/"), "http://h:0");
  EXPECT_EQ(StreamAuth::Origin("http://h:8o/"), "");
  EXPECT_EQ(StreamAuth::Origin("http:///path"), "");
  EXPECT_EQ(StreamAuth::Origin("ftp://h/"), "");
  EXPECT_EQ(StreamAuth::Origin(""), "");
}

TEST(MpvOptions, MpegTsHintOnlyForAddressesThatCarryNothingElse) {
  EXPECT_EQ(MpvOptions::FormatHint("udp://239.0.0.1:1234"), "mpegts");
  EXPECT_EQ(MpvOptions::FormatHint("RTP://239.0.0.1:1234"), "mpegts");
  EXPECT_EQ(MpvOptions::FormatHint("http://h/live/ch1.TS?token=1"), "mpegts");
  EXPECT_EQ(MpvOptions::FormatHint("/tmp/clip.m2ts"), "mpegts");
  EXPECT_EQ(MpvOptions::FormatHint("http://h/live/index.m3u8"), "");
  EXPECT_EQ(MpvOptions::FormatHint("http://h/stream/10001"), "");
  EXPECT_EQ(MpvOptions::FormatHint("http://h/a.ts/index.m3u8"), "");
}

TEST(MpvOptions, HeadlessOutputsAndNoExternalHelpers) {
  auto has = [](const std::vector<MpvOption>& o, const std::string& n, const std::string& v) {
    for (const MpvOption& x : o)
      if (x.name == n) return x.value == v;
    return false;
  };
  auto headless = MpvOptions::Base({false, false});
  EXPECT_TRUE(has(headless, "vo", "null"));
  EXPECT_TRUE(has(headless, "ao", "null"));
  EXPECT_TRUE(has(headless, "ytdl", "no"));
  EXPECT_TRUE(has(headless, "config", "no"));
  auto windowed = MpvOptions::Base({true, true});
  EXPECT_TRUE(has(windowed, "vo", "libmpv"));
  EXPECT_TRUE(has(windowed, "ao", MpvOptions::kAudioOutputs)) << "the sound server, else the card; never SDL's";
}

TEST(PlayerSettings, VolumeAndMuteSurviveARestartAndAreClamped) {
  test::TempDir dir("player-settings");
  const QString path = QString::fromStdString(dir.path() + "/sub/player.ini");
  {
    PlayerSettings s(path);
    EXPECT_EQ(s.volume(), PlayerSettings::kDefaultVolume);
    EXPECT_FALSE(s.muted());
    s.setVolume(37);
    s.setMuted(true);
  }
  {
    PlayerSettings s(path);
    EXPECT_EQ(s.volume(), 37);
    EXPECT_TRUE(s.muted());
    s.setVolume(250);
    EXPECT_EQ(s.volume(), 100);
    s.setVolume(-4);
    s.setMuted(false);
  }
  PlayerSettings s(path);
  EXPECT_EQ(s.volume(), 0);
  EXPECT_FALSE(s.muted());
}

TEST(PlayerSettings, DamagedFileFallsBackToDefaults) {
  test::TempDir dir("player-settings");
  const std::string file = dir.path() + "/player.ini";
  std::ofstream(file) << "[audio]\nvolume=loud\nmuted=perhaps\n\x01\x02garbage";
  PlayerSettings s(QString::fromStdString(file));
  EXPECT_EQ(s.volume(), PlayerSettings::kDefaultVolume);
  EXPECT_FALSE(s.muted());
  std::ofstream(file, std::ios::trunc) << "[audio]\nvolume=9999\n";
  EXPECT_EQ(PlayerSettings(QString::fromStdString(file)).volume(), 100);
}

}  // namespace
}  // namespace tembra

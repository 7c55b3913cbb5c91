// SPDX-License-Identifier: GPL-3.0-or-later
#include "update_check.h"

#include <algorithm>

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "test_server.h"

namespace {

const QString kSite = QStringLiteral("http://songhaul.test/");
const QString kUpdate = QStringLiteral("An update is released, get it at http://songhaul.test/");
const QString kNewer = QStringLiteral("Your version is newer than the currently available version!");
const QString kCurrent = QStringLiteral("Your software is current.");

struct Outcome {
  bool released = false;  // the check object deleted itself
  QStringList messages;
};

// Runs one update check against host the way the menu does: a new object
// that nobody keeps.
Outcome RunCheck(const QString& host, int timeout = 30000) {
  Outcome outcome;
  QPointer<UpdateCheck> check = new UpdateCheck;
  check->RunningVersion = QStringLiteral("1.1.2");
  check->Website = kSite;
  check->Timeout = timeout;
  QObject::connect(check, &UpdateCheck::UpdateMessage, [&outcome](const QString& text) { outcome.messages << text; });
  check->CheckForUpdate(host);
  outcome.released = QTest::qWaitFor([&check] { return check.isNull(); }, 5000);
  delete check;
  return outcome;
}

TEST(UpdateCheckTest, SendsExactlyTheVersionFileRequest) {
  TestServer server(TestServer::Response(200, "1.1"));
  RunCheck(server.Host());

  QByteArray request = server.request;
  ASSERT_TRUE(request.endsWith("\r\n\r\n")) << request.constData();
  QList<QByteArray> lines = request.chopped(4).split('\n');
  for (QByteArray& line : lines) {
    ASSERT_TRUE(line.endsWith('\r') || &line == &lines.back());
    if (line.endsWith('\r')) line.chop(1);
  }
  EXPECT_EQ(lines.takeFirst(), "GET /~quillworks/songhaulver.txt HTTP/1.0");
  std::sort(lines.begin(), lines.end());
  QList<QByteArray> expected = {"Accept-Language: en", "Accept: */*", "Host: " + server.Host().toLatin1()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
}

TEST(UpdateCheckTest, ComparesVersionsAsNumbers) {
  struct Case {
    QByteArray body;
    QString message;
  };
  const Case cases[] = {
      {"1.2", kUpdate},   {"1.1.3", kCurrent},  // both sides count as 1.1
      {"1.0", kNewer},    {"1.2\r\n", kUpdate}, {"1.2\n<p>release notes</p>", kUpdate},
      {"1.10", kCurrent}, {"2", kUpdate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.constData());
    TestServer server(TestServer::Response(200, c.body));
    Outcome outcome = RunCheck(server.Host());
    EXPECT_TRUE(outcome.released);
    EXPECT_EQ(outcome.messages, QStringList{c.message});
  }
}

// None of these says anything about the released version: the user is
// told that the check failed and why, and above all not that their version
// is newer.
TEST(UpdateCheckTest, ErrorPagesAreFailedChecksThatSayWhy) {
  struct Case {
    int status;
    QByteArray body;
    QString said;  // after the host
  };
  const Case cases[] = {
      {404, "<html><body>Not Found</body></html>", " answered with error 404."},
      {404, "1.2", " answered with error 404."},
      {500, "1.0", " answered with error 500."},
      {301, "", " answered with error 301."},
      {200, "<html><body>Parked domain</body></html>", " sent no version number."},
      {200, "", " sent no version number."},
      {200, "version 1.2", " sent no version number."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((QByteArray::number(c.status) + " " + c.body).toStdString());
    TestServer server(TestServer::Response(c.status, c.body));
    Outcome outcome = RunCheck(server.Host());
    EXPECT_TRUE(outcome.released);
    EXPECT_EQ(outcome.messages, QStringList{"Could not check for an update: " + server.Host() + c.said});
  }
}

TEST(UpdateCheckTest, AHostThatCannotBeReachedIsSaid) {
  const QString refused = QStringLiteral("127.0.0.1:%1").arg(TestServer::ClosedPort());
  Outcome outcome = RunCheck(refused);
  EXPECT_TRUE(outcome.released);
  EXPECT_EQ(outcome.messages, QStringList{"Could not reach " + refused + ": connection refused."});

  outcome = RunCheck("songhaul.invalid");
  EXPECT_TRUE(outcome.released);
  EXPECT_EQ(outcome.messages, QStringList{"Could not reach songhaul.invalid: host not found."});
}

TEST(UpdateCheckTest, SilentServerIsReleasedAfterTheTimeOut) {
  EXPECT_EQ(UpdateCheck().Timeout, 15000) << "a user is told within 15 s";
  TestServer server(std::nullopt);
  Outcome outcome = RunCheck(server.Host(), 200);
  EXPECT_FALSE(server.request.isEmpty());
  EXPECT_TRUE(outcome.released);
  EXPECT_EQ(outcome.messages, QStringList{"Could not reach " + server.Host() + ": no answer within 0.2 seconds."});
}

TEST(UpdateCheckTest, KeepsTheVersionFileText) {
  TestServer server(TestServer::Response(200, "1.2\r\n"));
  auto* check = new UpdateCheck;
  QString versionText;
  QObject::connect(check, &UpdateCheck::UpdateMessage, [&] { versionText = check->versionText; });
  QSignalSpy released(check, &QObject::destroyed);
  check->CheckForUpdate(server.Host());
  ASSERT_TRUE(released.wait(5000));
  EXPECT_EQ(versionText, "1.2\r\n");
}

TEST(VersionValueTest, ReadsTheNumberTheTextBeginsWith) {
  EXPECT_EQ(VersionValue("1.1.2"), 1.1);
  EXPECT_EQ(VersionValue("1.10"), VersionValue("1.1"));
  EXPECT_EQ(VersionValue(" 2.5 beta"), 2.5);
  EXPECT_EQ(VersionValue(".5"), 0.5);
  EXPECT_EQ(VersionValue("3."), 3.0);
  EXPECT_EQ(VersionValue(""), std::nullopt);
  EXPECT_EQ(VersionValue("."), std::nullopt);
  EXPECT_EQ(VersionValue("-1"), std::nullopt);
  EXPECT_EQ(VersionValue("v1.2"), std::nullopt);
}

}  // namespace

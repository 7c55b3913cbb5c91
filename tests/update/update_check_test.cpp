// SPDX-License-Identifier: GPL-3.0-or-later
// The update check against real HTTPS servers on 127.0.0.1.
#include "update_check.h"

#include <QPointer>
#include <ostream>
#include <QTest>

#include <gtest/gtest.h>

#include "test_server.h"

// Lets test failures show text rather than bytes.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// kUpdate ends with kSite: the update message names the website the check was given.
const QString kSite = QStringLiteral("https://songhaul.test/");
const QString kUpdate = QStringLiteral("An update is released, get it at https://songhaul.test/");
const QString kNewer = QStringLiteral("Your version is newer than the currently available version!");
const QString kCurrent = QStringLiteral("Your software is current.");
const QByteArray kPath = "/~quillworks/songhaulver.txt";

// Records what one check reported and whether it freed itself.
struct Outcome {
  bool released = false;  // the check object deleted itself
  QStringList answers;
  QStringList failures;
};

// Runs one update check the way the menu does: a new object that nobody
// keeps.
Outcome RunCheck(const QUrl& url, int timeout = 15000) {
  Outcome outcome;
  // The QPointer turns null once the check deletes itself, which is how released is detected.
  QPointer<UpdateCheck> check = new UpdateCheck;
  check->RunningVersion = QStringLiteral("1.1.2");
  check->Website = kSite;
  check->TransferTimeout = timeout;
  // The lambdas hold outcome by reference; the check is gone, by itself or by the delete below,
  // before RunCheck returns, so they never outlive outcome.
  QObject::connect(check, &UpdateCheck::Answered, [&outcome](const QString& text) { outcome.answers << text; });
  QObject::connect(check, &UpdateCheck::Failed, [&outcome](const QString& text) { outcome.failures << text; });
  check->CheckForUpdate(url);
  // Results must arrive through the event loop, after CheckForUpdate returns.
  EXPECT_TRUE(outcome.answers.isEmpty() && outcome.failures.isEmpty()) << "told before CheckForUpdate returned";
  outcome.released = QTest::qWaitFor([&check] { return check.isNull(); }, 10000);
  // This does nothing on a released check; otherwise it frees the one that failed to delete
  // itself.
  delete check;
  return outcome;
}

class UpdateCheckTest : public testing::Test {
protected:
  void SetUp() override {
    QString why;
    // Every TLS test is skipped, with the reason, where TlsTestServer cannot run.
    if (!TlsTestServer::Usable(&why)) GTEST_SKIP() << why.toStdString();
  }
};

TEST(VersionTest, ReleasedVersionsCompareByEveryPart) {
  struct Case {
    const char* text;
    QString message;
  };
  // 1.10 ranks above 1.1.2 part by part, not as text; a trailing .0 counts as equal; line endings,
  // later lines and a leading byte order mark and space are passed over.
  const Case cases[] = {
      {"1.1.3", kUpdate},
      {"1.2", kUpdate},
      {"1.10", kUpdate},
      {"2", kUpdate},
      {"1.2\r\n", kUpdate},
      {"1.2\n<p>notes</p>", kUpdate},
      {"\xEF\xBB\xBF 1.1.3", kUpdate},
      {"1.1.2", kCurrent},
      {"1.1.2.0", kCurrent},
      {"1.1.1", kNewer},
      {"1.0", kNewer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<QVersionNumber> released = ReleasedVersion(QString::fromUtf8(c.text));
    ASSERT_TRUE(released);
    // The running version here is 1.1.2, as in RunCheck.
    EXPECT_EQ(UpdateMessageFor(QVersionNumber(1, 1, 2), *released, kSite), c.message);
  }
  // Empty text, a leading word, HTML and a minus sign give no version.
  for (const char* none : {"", "version 1.2", "<html>", "-1"})
    EXPECT_EQ(ReleasedVersion(QString::fromUtf8(none)), std::nullopt) << none;
}

TEST_F(UpdateCheckTest, AsksForTheVersionFileAndTellsTheAnswer) {
  TlsTestServer server({{kPath, TestServer::Response(200, "1.1.3\n")}});
  Outcome outcome = RunCheck(UpdateCheck::VersionFileUrl(server.Host()));
  EXPECT_TRUE(outcome.released);
  EXPECT_EQ(outcome.answers, QStringList{kUpdate});
  EXPECT_TRUE(outcome.failures.isEmpty());
  // Exactly one request, to the path VersionFileUrl builds.
  EXPECT_EQ(server.paths, QList<QByteArray>{kPath});
}

// A moved version file is followed to its new https address, never to a
// plain http one, whose answer anyone on the way could have written.
TEST_F(UpdateCheckTest, FollowsRedirectsOnlyToHttps) {
  // Builds a 301 with an empty body that points at to.
  auto redirect = [](const QString& to) {
    return "HTTP/1.1 301 Moved\r\nLocation: " + to.toLatin1() + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  };
  // A plain http server saying 9.9: were it followed, the check would report an update.
  TestServer plain(TestServer::Response(200, "9.9"));
  TlsTestServer target({{"/moved", TestServer::Response(200, "1.1.2")}});
  TlsTestServer followed({{kPath, redirect(target.Url("/moved"))}});
  TlsTestServer redirecting({{"/plain", redirect(plain.Url("/v"))}});
  // followed sends kPath on to target, whose 1.1.2 matches the running version.
  Outcome outcome = RunCheck(UpdateCheck::VersionFileUrl(followed.Host()));
  EXPECT_EQ(outcome.answers, QStringList{kCurrent});
  EXPECT_EQ(target.paths, QList<QByteArray>{"/moved"});

  // This redirect leads to plain http and must end in a failure, never an answer.
  outcome = RunCheck(QUrl(redirecting.Url("/plain")));
  EXPECT_TRUE(outcome.released);
  EXPECT_TRUE(outcome.answers.isEmpty());
  EXPECT_EQ(outcome.failures, QStringList{"Could not check for an update: " + redirecting.Host() +
                                          " sent the check on to an address that is not secure."});
  // The plain server was never contacted.
  EXPECT_TRUE(plain.request.isEmpty());
}

// None of these says anything about the released version: the user is
// told that the check failed and why, and above all not that their
// version is newer or current.
TEST_F(UpdateCheckTest, FailuresSayWhy) {
  TestServer plain(TestServer::Response(200, "9.9"));
  // The 404 and 500 bodies would read as newer and older, so an error status must not be taken as
  // a version; /huge passes the size limit and /silent never answers.
  TlsTestServer server({
      {"/404", TestServer::Response(404, "1.2")},
      {"/500", TestServer::Response(500, "1.0")},
      {"/parked", TestServer::Response(200, "<html><body>Parked domain</body></html>")},
      {"/empty", TestServer::Response(200, "")},
      {"/huge", TestServer::Response(200, "1.2\n" + QByteArray(200 * 1024, 'x'))},
      {"/silent", std::nullopt},
  });
  const QString host = server.Host();
  struct Case {
    QUrl url;
    QString said;
  };
  const Case cases[] = {
      {server.Url("/404"), "Could not check for an update: " + host + " answered with error 404."},
      {server.Url("/500"), "Could not check for an update: " + host + " answered with error 500."},
      {server.Url("/parked"), "Could not check for an update: " + host + " sent no version number."},
      {server.Url("/empty"), "Could not check for an update: " + host + " sent no version number."},
      {server.Url("/huge"), "Could not check for an update: " + host + " sent more than a version file."},
      {server.Url("/silent"), "Could not reach " + host + ": no answer within 0.3 seconds."},
      {plain.Url("/v"), "Could not check for an update: " + plain.Url("/v") + " is not a secure (https) address."},
      {QStringLiteral("https://127.0.0.1:%1/v").arg(TestServer::ClosedPort()),
       QStringLiteral("Could not reach 127.0.0.1:%1: Connection refused.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.toString().toStdString());
    // The 300 ms timeout shows as 0.3 seconds in the timeout message.
    Outcome outcome = RunCheck(c.url, 300);
    EXPECT_TRUE(outcome.released);
    EXPECT_TRUE(outcome.answers.isEmpty());
    // Exactly one failure per check: no answer and no second report.
    ASSERT_EQ(outcome.failures.size(), 1);
    if (c.said.contains("%1"))
      EXPECT_EQ(outcome.failures[0], c.said.arg(c.url.port()));
    else
      EXPECT_EQ(outcome.failures[0], c.said);
  }
  // The http URL is refused before any connection is made.
  EXPECT_TRUE(plain.request.isEmpty()) << "nothing is asked in clear";
}

TEST(UpdateCheckDefaultsTest, TellsWithinFifteenSecondsAndAsksOverHttps) {
  UpdateCheck check;
  // The defaults are 15 s per transfer and an https URL on the given host.
  EXPECT_EQ(check.TransferTimeout, 15000);
  EXPECT_EQ(UpdateCheck::VersionFileUrl("songhaul.example.org").toString(),
            "https://songhaul.example.org/~quillworks/songhaulver.txt");
}

}  // namespace

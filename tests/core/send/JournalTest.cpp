// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <mutex>
#include <set>
#include <thread>

#include "cli/SendCommand.h"
#include "core/net/NetTestSupport.h"
#include "core/send/GatewaySender.h"
#include "core/send/SendLog.h"
#include "core/send/SendPlan.h"
#include "core/send/SendRun.h"
#include "core/send/SqliteJournal.h"
#include "support/FakeNetwork.h"
#include "support/TestSupport.h"

namespace dtu {
namespace {

using namespace std::chrono_literals;

// Processes by id: those in `alive` run.
struct Processes {
  std::set<long long> alive;
  ProcessLiveness as(long long self) {
    alive.insert(self);
    return {self, [this](long long id) { return alive.count(id) > 0; }};
  }
};

std::unique_ptr<SqliteJournal> Open(const QTemporaryDir& dir, ProcessLiveness liveness) {
  auto journal = SqliteJournal::open(dir.filePath(QStringLiteral("j/journal.sqlite")), std::move(liveness));
  EXPECT_TRUE(journal.ok()) << journal.message().toStdString();
  if (!journal || !journal.value()->beginRun(QStringLiteral("/dev/ttyUSB0"))) return nullptr;
  return std::move(journal).value();
}

JournalClaim::Outcome Claim(SendJournal& journal, const char* dtu, bool resend = false) {
  const auto claim = journal.claim(QString::fromUtf8(dtu), QStringLiteral("10086"), QStringLiteral("(A55A#s)"), resend);
  EXPECT_TRUE(claim.ok()) << claim.message().toStdString();
  return claim ? claim->outcome : JournalClaim::Outcome::Claimed;
}

using Outcome = JournalClaim::Outcome;

TEST(SendJournal, TheLastResultDecidesWhatARerunSends) {
  struct Case {
    SendResult::Status status;
    Outcome rerun;  // without --resend; with it, every one is claimed again
  } cases[] = {
      {SendResult::Status::Sent, Outcome::DoneBefore},
      {SendResult::Status::Unconfirmed, Outcome::DoneBefore},
      {SendResult::Status::Failed, Outcome::Claimed},
  };
  QTemporaryDir dir;
  Processes processes;
  int n = 0;
  for (const Case& c : cases) {
    const QByteArray dtu = "KQ" + QByteArray::number(++n);
    {
      const auto journal = Open(dir, processes.as(1));
      const auto claim =
          journal->claim(QString::fromLatin1(dtu), QStringLiteral("10086"), QStringLiteral("(A55A#s)"), false);
      ASSERT_TRUE(claim.ok() && claim->outcome == Outcome::Claimed);
      ASSERT_TRUE(journal->submitting(claim->entry.id).ok());
      ASSERT_TRUE(journal->record(claim->entry.id, {c.status, QStringLiteral("7"), {}}).ok());
    }
    const auto journal = Open(dir, processes.as(2));
    // The DTU number is compared as a person reads it: full width and case do not make another DTU.
    const QString fullWidth = QString::fromLatin1(dtu).toLower().replace(QStringLiteral("q"), QStringLiteral("ｑ"));
    EXPECT_EQ(Claim(*journal, fullWidth.toUtf8().constData()), c.rerun) << n;
    const auto known = journal->lookUp(QString::fromLatin1(dtu), QStringLiteral("(A55A#s)"));
    ASSERT_TRUE(known.ok() && known.value());
    if (c.rerun == Outcome::DoneBefore) {
      EXPECT_EQ(known.value()->state, JournalStateOf({c.status, {}, {}}));
      EXPECT_EQ(Claim(*journal, dtu.constData(), true), Outcome::Claimed);
    }
  }
}

TEST(SendJournal, ARunThatDiedLeavesWhatLeftUnconfirmedAndFreesWhatDidNot) {
  QTemporaryDir dir;
  Processes processes;
  const auto first = Open(dir, processes.as(100));
  const auto inFlight = first->claim(QStringLiteral("KQ1"), QStringLiteral("1"), QStringLiteral("(A55A#s)"), false);
  ASSERT_TRUE(inFlight.ok() && first->submitting(inFlight->entry.id).ok());
  ASSERT_EQ(Claim(*first, "KQ2"), Outcome::Claimed);  // claimed, nothing left yet

  // While the first run lives, a second one keeps off both.
  const auto second = Open(dir, processes.as(200));
  EXPECT_EQ(Claim(*second, "KQ1"), Outcome::HeldElsewhere);
  EXPECT_EQ(Claim(*second, "KQ2"), Outcome::HeldElsewhere);
  // Killed: what may have gone is not sent again, what never left is.
  processes.alive.erase(100);
  const auto third = Open(dir, processes.as(300));
  const auto known = third->lookUp(QStringLiteral("KQ1"), QStringLiteral("(A55A#s)"));
  ASSERT_TRUE(known.ok() && known.value());
  EXPECT_EQ(known.value()->state, JournalState::Unconfirmed);
  EXPECT_EQ(Claim(*third, "KQ1"), Outcome::DoneBefore);
  EXPECT_EQ(Claim(*third, "KQ2"), Outcome::Claimed);
}

// Counts what it sends, a little slowly, so that runs on two threads interleave.
struct SlowSender final : SmsSender {
  std::mutex* mutex;
  std::multiset<QString>* sent;
  Status start() override { return Done{}; }
  SendResult send(const QString& number, const QString&) override {
    if (Status ready = beforeSubmit(); !ready) return {SendResult::Status::Failed, {}, ready.message(), true};
    std::this_thread::sleep_for(5ms);
    const std::lock_guard lock(*mutex);
    sent->insert(number);
    return {SendResult::Status::Sent, {}, {}};
  }
};

std::vector<SendItem> Fleet(int n) {
  std::vector<SendItem> items;
  for (int i = 1; i <= n; ++i)
    items.push_back(
        {i, QStringLiteral("KQ%1").arg(i), QStringLiteral("1380000000%1").arg(i), QStringLiteral("(A55A#s)")});
  return items;
}

TEST(RunSends, TwoRunsOnOneListSendEachDtuOnce) {
  QTemporaryDir dir;
  Processes processes;
  std::mutex mutex;
  std::multiset<QString> sent;
  SendSummary summaries[2];
  const ProcessLiveness live = processes.as(1);  // both runs of this one process
  std::vector<std::jthread> runs;
  for (SendSummary& summary : summaries) {
    runs.emplace_back([&] {
      const auto journal = Open(dir, live);
      SlowSender sender;
      sender.mutex = &mutex;
      sender.sent = &sent;
      summary = RunSends(Fleet(6), sender, *journal, nullptr, {0ms, false}, {});
    });
  }
  runs.clear();
  EXPECT_EQ(sent.size(), 6u);
  EXPECT_EQ(std::set<QString>(sent.begin(), sent.end()).size(), 6u);
  EXPECT_EQ(summaries[0].sent + summaries[1].sent, 6);
  EXPECT_EQ(summaries[0].heldElsewhere + summaries[0].sentBefore + summaries[1].heldElsewhere + summaries[1].sentBefore,
            6);
}

// The real journal, except that the result of a message cannot be written.
struct LosesResults final : SendJournal {
  SendJournal& real;
  explicit LosesResults(SendJournal& journal) : real(journal) {}
  Status beginRun(const QString& route, bool gateway) override { return real.beginRun(route, gateway); }
  Expected<JournalClaim> claim(const QString& d, const QString& s, const QString& c, bool r) override {
    return real.claim(d, s, c, r);
  }
  Status submitting(qint64 id) override { return real.submitting(id); }
  Status record(qint64, const SendResult&) override { return Failure{QStringLiteral("disk full")}; }
  Status release(qint64 id) override { return real.release(id); }
  Expected<std::optional<JournalEntry>> lookUp(const QString& d, const QString& c) override {
    return real.lookUp(d, c);
  }
  Expected<std::vector<JournalEntry>> entries() override { return real.entries(); }
  Expected<bool> importOnce(const QString& s, const std::vector<JournalEntry>& f) override {
    return real.importOnce(s, f);
  }
  Expected<QString> recordReport(const StatusReport& r, bool* c) override { return real.recordReport(r, c); }
  Expected<QString> storeIncoming(const IncomingSms& m, bool* n) override { return real.storeIncoming(m, n); }
  Expected<std::vector<RolloutRow>> rollout() override { return real.rollout(); }
};

TEST(RunSends, AJournalThatCannotBeWrittenStopsTheRunAndNothingGoesTwice) {
  QTemporaryDir dir;
  Processes processes;
  std::mutex mutex;
  std::multiset<QString> sent;
  SlowSender sender;
  sender.mutex = &mutex;
  sender.sent = &sent;
  {
    // Full before the first message: nothing goes.
    const auto journal = Open(dir, processes.as(1));
    ASSERT_TRUE(journal->limitPages(1).ok());  // no page more than it has
    for (int i = 0; i < 100000; ++i)
      if (!journal->claim(QStringLiteral("filler%1").arg(i), {}, QStringLiteral("x"), false)) break;
    const SendSummary s = RunSends(Fleet(3), sender, *journal, nullptr, {0ms, false}, {});
    EXPECT_TRUE(s.fatal && s.fatal->message.contains(QStringLiteral("cannot be written")));
    EXPECT_EQ(std::pair(s.notTried, sent.size()), std::pair(3, std::size_t{0}));
  }
  {
    // Full after the text left: the run stops there.
    const auto journal = Open(dir, processes.as(2));
    LosesResults losing(*journal);
    const SendSummary s = RunSends(Fleet(3), sender, losing, nullptr, {0ms, false}, {});
    EXPECT_EQ(std::pair(s.sent, s.notTried), std::pair(1, 2));
    EXPECT_TRUE(s.fatal.has_value());
  }
  const auto journal = Open(dir, processes.as(3));
  const SendSummary s = RunSends(Fleet(3), sender, *journal, nullptr, {0ms, false}, {});
  EXPECT_EQ(std::pair(s.sentBefore, s.sent), std::pair(1, 2));
  EXPECT_EQ(sent.size(), 3u);
}

TEST(SendLog, AnEarlierLogIsImportedOnceAndReadAsPeopleEditIt) {
  const QByteArray log =
      "time,DTU number,SIM number,command,result,reference\r\n"
      "2026-12-01T06:00:00+08:00,KQ1,'+8613800000001,(A55A#s),Sent,3\r\n"
      "2026-12-01T06:00:03+08:00, KQ2 , 138 0000 0002 ,(A55A#s), sent ,4\r\n"
      "2026-12-01T06:00:06+08:00,KQ3,13800000003,(A55A#s),\"unconfirmed: no answer\",\r\n"
      "2026-12-01T06:00:09+08:00,KQ4,13800000004,(A55A#s),failed: 500,\r\n"
      "2026-12-01T06:00:12+08:00,KQ5,13800000005,(A55A#s),sent,5";  // torn: no line end
  QStringList read;
  for (const JournalEntry& e : SendLogEntries(log))
    read << QStringLiteral("%1 %2 %3").arg(e.dtuNumber, e.simNumber, JournalStateName(e.state));
  EXPECT_EQ(read, (QStringList{"KQ1 +8613800000001 sent", "KQ2 138 0000 0002 sent", "KQ3 13800000003 unconfirmed",
                               "KQ5 13800000005 sent"}));

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("list.csv.sent.csv"));
  ASSERT_TRUE(testing::WriteBytes(path, log));
  Processes processes;
  const auto journal = Open(dir, processes.as(1));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(ImportSendLog(path, testing::TestPlatform().files, *journal).ok());
  EXPECT_EQ(journal->entries()->size(), 4u);
  EXPECT_EQ(Claim(*journal, "kq2"), Outcome::DoneBefore);
}

TEST(GatewaySender, AFailureAfterTheRequestLeftIsUnconfirmedAndAnErrorSaysWhatTheGatewaySaid) {
  testing::FakeNetwork network;
  const auto services = net::testing::LoopbackServices(network);
  const QString path = QStringLiteral("send?to={phone}&text={message}");
  struct Case {
    std::string response;
    SendResult::Status status;
    const char* said;
  } cases[] = {
      {"HTTP/1.1 2", SendResult::Status::Unconfirmed, "gave no answer"},
      {net::testing::HttpResponse(500, "text/plain", "ERR no credit\r\nsecond line"), SendResult::Status::Failed,
       "It said: ERR no credit"},
  };
  for (const Case& c : cases) {
    net::testing::CannedHttpServer server(c.response);
    GatewaySender sender(QString::fromStdString(server.url()) + path, services);
    const SendResult r = sender.send(QStringLiteral("10086"), QStringLiteral("x"));
    EXPECT_EQ(r.status, c.status) << c.response;
    EXPECT_TRUE(r.error.contains(QLatin1String(c.said))) << r.error.toStdString();
  }
  // Nobody listening: nothing left.
  GatewaySender refused(QStringLiteral("http://127.0.0.1:%1/").arg(net::testing::ClosedLoopbackPort()) + path,
                        services);
  EXPECT_EQ(refused.send(QStringLiteral("10086"), QStringLiteral("x")).status, SendResult::Status::Failed);
}

TEST(SendConsent, SaysWhatGoesWhereAndEveryWarningOnce) {
  SendPlan plan;
  plan.items = {
      {2, QStringLiteral("KQ1"), QStringLiteral("1"), QStringLiteral("(A55A#1*127.0.0.1*5000#3*CMNET#4*KQ1)")},
      {3, QStringLiteral("KQ2"), QStringLiteral("2"), QStringLiteral("(A55A#1*127.0.0.1*5000#3*CMNET#4*KQ2)")},
      {4, QStringLiteral("KQ3"), QStringLiteral("3"), QStringLiteral("(A55A#1*127.0.0.1*5000#3*CMNET#4*KQ3)")}};
  SmsCommandInputs base;
  base.commandType = kSmsCommandConfiguration;
  base.serverMode = kServerModeStaticIp;
  base.staticIp = QStringLiteral("127.0.0.1");
  base.port = 5000;
  base.apnIndex = 0;
  SendOptions options;
  options.gateway = QStringLiteral("http://user:secret@gw.example:8080/send?to={phone}&text={message}");
  options.interval = 3s;
  const SendConsent consent = DescribeSends(plan, base, options);
  EXPECT_EQ(consent.route, QStringLiteral("gw.example:8080"));
  EXPECT_EQ(consent.duration, 6s);
  EXPECT_TRUE(consent.commandsVary);
  EXPECT_EQ(consent.warnings, QStringList{"Loopback address: a DTU on a mobile network cannot reach it."});
}

// Sends one message per DTU and records the modem's references.
void Sent(SendJournal& journal, const char* dtu, const char* sim, const char* references) {
  const auto claim =
      journal.claim(QString::fromLatin1(dtu), QString::fromLatin1(sim), QStringLiteral("(A55A#1)"), false);
  ASSERT_TRUE(claim.ok());
  ASSERT_TRUE(journal.record(claim->entry.id, {SendResult::Status::Sent, QString::fromLatin1(references), {}}).ok());
}

StatusReport Report(int reference, const char* recipient, int status) {
  StatusReport r;
  r.reference = reference;
  r.recipient = QString::fromLatin1(recipient);
  r.status = status;
  r.delivered = QDateTime(QDate(2026, 12, 7), QTime(6, 12), Qt::UTC);
  return r;
}

// Reports on every part decide a message's delivery; answers are matched to
// DTUs by the SIM number rule; the roll-out shows both, and the running query
// goes only where the command arrived.
TEST(SendJournal, ReportsAndAnswersMakeTheRollout) {
  QTemporaryDir dir;
  Processes processes;
  const auto journal = Open(dir, processes.as(1));
  Sent(*journal, "KQ1", "13800000001", "11");
  Sent(*journal, "KQ2", "13800000002", "12");
  Sent(*journal, "KQ3", "13800000003", "13, 14");  // two parts
  struct Case {
    StatusReport report;
    const char* dtu;  // whose message it concerns; "" for none
  } reports[] = {
      {Report(11, "+8613800000001", 0x00), "KQ1"},
      {Report(12, "8613800000002", 0x46), "KQ2"},
      {Report(13, "13800000003", 0x00), "KQ3"},
      {Report(12, "13800000009", 0x00), ""},  // a reference of another SIM
  };
  for (const Case& c : reports) EXPECT_EQ(journal->recordReport(c.report).value(), QString::fromLatin1(c.dtu));

  IncomingSms answer{{3},
                     QStringLiteral("+8613800000001"),
                     QDateTime(QDate(2026, 12, 7), QTime(6, 15), Qt::UTC),
                     QStringLiteral("OK running"),
                     {},
                     {}};
  bool isNew = false;
  EXPECT_EQ(journal->storeIncoming(answer, &isNew).value(), QStringLiteral("KQ1"));
  EXPECT_TRUE(isNew);
  EXPECT_TRUE(journal->storeIncoming(answer, &isNew).ok());
  EXPECT_FALSE(isNew);  // read again from the SIM: kept once
  IncomingSms stranger{{4}, QStringLiteral("10086"), {}, QStringLiteral("balance"), {}, {}};
  EXPECT_EQ(journal->storeIncoming(stranger).value(), QString());

  const auto rows = journal->rollout();
  ASSERT_TRUE(rows.ok());
  QStringList seen;
  for (const RolloutRow& row : rows.value())
    seen << QStringLiteral("%1 %2 %3 %4")
                .arg(row.last.dtuNumber, DeliveryName(row.delivery), row.deliveryDetail, row.answer);
  EXPECT_EQ(seen, (QStringList{"KQ1 delivered  OK running", "KQ2 not delivered validity period expired ",
                               "KQ3   "}));  // one part of two: not yet

  SendPlan sent;
  for (const char* dtu : {"KQ1", "KQ2", "KQ3"})
    sent.items.push_back({0, QString::fromLatin1(dtu), QStringLiteral("1"), QStringLiteral("(A55A#1)")});
  const SendPlan asked = PlanQueries(sent, rows.value());
  ASSERT_EQ(asked.items.size(), 1u);
  EXPECT_EQ(std::pair(asked.items[0].dtuNumber, asked.items[0].command),
            std::pair(QStringLiteral("KQ1"), QStringLiteral("(A55A#s)")));

  // The second part arrives; through a gateway nothing more than "accepted" can be known.
  bool changed = false;
  EXPECT_TRUE(journal->recordReport(Report(14, "13800000003", 0x00), &changed).ok());
  EXPECT_TRUE(changed);
  const auto viaGateway = Open(dir, processes.as(2));
  ASSERT_TRUE(viaGateway->beginRun(QStringLiteral("gw.example"), true).ok());
  Sent(*viaGateway, "KQ4", "13800000004", "");
  QStringList deliveries;
  const auto after = journal->rollout();
  for (const RolloutRow& row : after.value()) deliveries << DeliveryName(row.delivery);
  EXPECT_EQ(deliveries, (QStringList{"delivered", "not delivered", "delivered", "accepted by the gateway"}));
}

}  // namespace
}  // namespace dtu

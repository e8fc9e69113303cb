// The network PIN login: matching, the shop-wide lockout, the per-address
// throttle and the session it hands out.
#include "lan/pin_login.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "lan/credentials.h"
#include "lan/test_fixture.h"

namespace tarvenix::lan {
namespace {

using testing::LanDataHome;

constexpr std::uint64_t kStart = 1'800'000'000'000;  // unix milliseconds
constexpr const char* kCode = "QZ-TEST-CODE-2345";

class PinLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    auto hashed = [](const char* pin) { return "'" + hash_pin(pin) + "'"; };
    data.db.exec("INSERT INTO users (name, email, phone, business_name, pin_hash, role, profile_pic, is_active) VALUES "
                 "('Anu', 'anu@example.in', '9800000002', 'Anu Stores', " + hashed("1111") + ", 'Owner', 'data:x', 1),"
                 "('Bala', NULL, NULL, NULL, " + hashed("2222") + ", 'Cashier', '', 1),"
                 "('Chitra', NULL, NULL, NULL, '3333', 'Staff', NULL, 1),"
                 "('Dev', NULL, NULL, NULL, " + hashed("4444") + ", 'Staff', NULL, 0),"
                 "('Esha', NULL, NULL, NULL, " + hashed("5555") + ", 'Admin', NULL, 1),"
                 "('Farid', NULL, NULL, NULL, " + hashed("5555") + ", 'Staff', NULL, 1)");
  }

  SortedJson login(const std::string& body, const std::string& peer = "192.168.1.21") {
    LoginContext context{peer, kCode, [this] { return now.load(); }, &gate, &sessions};
    LoginReply reply = network_pin_login(body, context);
    SortedJson parsed = SortedJson::parse(reply.body);
    parsed["status"] = reply.status;  // folded in for the checks
    return parsed;
  }

  SortedJson pin(const std::string& digits, const std::string& peer = "192.168.1.21") {
    return login(dump_compact(SortedJson{{"pin", digits}}), peer);
  }

  std::string setting(const std::string& key) {
    return data.db.text("SELECT value FROM settings WHERE [key] = '" + key + "'");
  }

  LanDataHome data;
  LoginGate gate;
  SessionStore sessions;
  std::atomic<std::uint64_t> now{kStart};
};

TEST(Lockout, Schedule) {
  struct Row {
    std::uint64_t failures;
    std::uint64_t ms;
  };
  for (const Row& r : std::vector<Row>{{0, 0}, {1, 0}, {2, 0}, {3, 120'000}, {4, 120'000}, {5, 300'000},
                                       {9, 300'000}, {10, 900'000}, {11, 900'000}, {~std::uint64_t{0}, 900'000}}) {
    EXPECT_EQ(lockout_ms_for_count(r.failures), r.ms) << r.failures;
  }
}

TEST(Lockout, HashMatchesThePage) {
  // sha256("qzpinmx_1234"), as the page's hashPin gives it
  EXPECT_EQ(hash_pin("1234"), "503bec287870ebdef506d7bf68e2893325d9b9e7ce68646742d083b05ac344b6");
  EXPECT_EQ(hash_pin(""), "");
}

TEST_F(PinLogin, LockoutSequence) {
  auto refused = [](const SortedJson& r, int status, const std::string& error) {
    EXPECT_EQ(r["status"], status);
    EXPECT_EQ(r["error"], error);
    EXPECT_EQ(r["ok"], false);
  };
  refused(pin("9999"), 401, "Invalid PIN. 2 attempts remaining.");
  refused(pin("9999"), 401, "Invalid PIN. 1 attempt remaining.");
  SortedJson third = pin("9999");
  refused(third, 429, "Too many failed attempts. Please wait.");
  EXPECT_EQ(third["lockoutSeconds"], 120);
  EXPECT_EQ(setting("pinLockoutUntil"), std::to_string(kStart + 120'000));

  // during the lockout nothing is counted, not even the right PIN
  now += 30'000;
  EXPECT_EQ(pin("9999")["lockoutSeconds"], 90);
  EXPECT_EQ(pin("1111")["lockoutSeconds"], 90);
  EXPECT_EQ(setting("failedPinAttempts"), "3");

  // the count is kept after a lockout: the next failure locks again at once
  now += 90'000;
  EXPECT_EQ(pin("9999")["lockoutSeconds"], 120);
  now += 120'000;
  EXPECT_EQ(pin("9999")["lockoutSeconds"], 300);
  EXPECT_EQ(setting("failedPinAttempts"), "5");

  now += 300'000;
  SortedJson ok = pin("1111");
  EXPECT_EQ(ok["status"], 200);
  EXPECT_EQ(setting("failedPinAttempts"), "");
  EXPECT_EQ(setting("pinLockoutUntil"), "");
}

TEST_F(PinLogin, StoredLockoutValues) {
  data.db.exec("INSERT INTO settings VALUES ('pinLockoutUntil', '" + std::to_string(kStart + 1'500) + "')");
  EXPECT_EQ(pin("1111")["lockoutSeconds"], 2);
  // a lockout end that is not a number is neither applied nor removed
  data.db.exec("UPDATE settings SET value = 'soon' WHERE [key] = 'pinLockoutUntil'");
  data.db.exec("INSERT INTO settings VALUES ('failedPinAttempts', 'abc')");
  EXPECT_EQ(pin("9999")["error"], "Invalid PIN. 2 attempts remaining.");
  EXPECT_EQ(setting("failedPinAttempts"), "1");
  EXPECT_EQ(setting("pinLockoutUntil"), "soon");
  // a passed lockout is removed; the count stays
  data.db.exec("UPDATE settings SET value = '+" + std::to_string(kStart - 1) + "' WHERE [key] = 'pinLockoutUntil'");
  EXPECT_EQ(pin("9999")["error"], "Invalid PIN. 1 attempt remaining.");
  EXPECT_EQ(setting("pinLockoutUntil"), "");
}

TEST_F(PinLogin, Success) {
  SortedJson r = login(R"({"pin":"  1111 ","name":"  "})");
  ASSERT_EQ(r["status"], 200);
  EXPECT_EQ(r["ok"], true);
  EXPECT_EQ(r["user"], (SortedJson{{"business_name", "Anu Stores"}, {"email", "anu@example.in"}, {"id", 1},
                                   {"is_active", 1}, {"name", "Anu"}, {"phone", "9800000002"},
                                   {"profile_pic", "data:x"}, {"role", "Owner"}}));
  EXPECT_EQ(check_session_token(r["sessionToken"].get<std::string>(), kCode, session_secret(), kStart / 1000), "Owner");
  // the session is the store's: the data routes take it as live
  SessionState live = sessions.find(r["sessionToken"].get<std::string>(), kCode, kStart / 1000);
  EXPECT_EQ(live.kind, SessionState::Live);
  EXPECT_EQ(live.user_id, 1);
  EXPECT_EQ(r.dump().find("pin_hash"), std::string::npos);

  SortedJson bala = pin("2222");
  EXPECT_EQ(bala["user"]["profile_pic"], nullptr);
  EXPECT_EQ(bala["user"]["email"], "");
}

// The data routes confirm a session against its account as the login read
// it: whatever form the role is stored in, an unchanged account keeps its
// session.
TEST_F(PinLogin, AnUnchangedAccountKeepsItsSessionWhateverItsRoleIsStoredAs) {
  for (const char* role : {"X'00'", "''", "3", "' Store Manager '", "'owner'", "CAST(X'4361736869FF6572' AS TEXT)"}) {
    data.db.exec(std::string("UPDATE users SET role = ") + role + " WHERE name = 'Bala'");
    SortedJson r = pin("2222");
    ASSERT_EQ(r["status"], 200) << role;
    SessionState session = sessions.find(r["sessionToken"].get<std::string>(), kCode, kStart / 1000);
    ASSERT_EQ(session.kind, SessionState::Live) << role;
    auto confirmed = sessions.confirm(data.db.get(), session);
    ASSERT_TRUE(confirmed.ok()) << confirmed.error();
    EXPECT_EQ(confirmed.value(), std::nullopt) << role;
  }
}

TEST_F(PinLogin, Requests) {
  struct Row {
    std::string body;
    int status;
    std::string error;
  };
  for (const Row& r : std::vector<Row>{
           {R"({"pin":1111})", 400, "PIN is required"},
           {R"({"pin":"   "})", 400, "PIN is required"},
           {R"({"name":"Anu"})", 400, "PIN is required"},
           {R"([1,2])", 400, "PIN is required"},
           {"\xff\xfe", 400, "Failed to read body"},
       }) {
    SortedJson reply = login(r.body);
    EXPECT_EQ(reply["status"], r.status) << r.body;
    EXPECT_EQ(reply["error"], r.error) << r.body;
  }
  for (const char* broken : {"", "{", "{\"pin\":\"1\"} x"}) {
    SortedJson reply = login(broken);
    EXPECT_EQ(reply["status"], 400);
    EXPECT_TRUE(reply["error"].get<std::string>().starts_with("Invalid JSON: ")) << reply["error"];
  }
  EXPECT_EQ(setting("failedPinAttempts"), "") << "a refused request is no attempt";
}

TEST_F(PinLogin, WhichUserMatches) {
  // two users with one PIN: the first row, unless a name says which
  EXPECT_EQ(pin("5555")["user"]["name"], "Esha");
  EXPECT_EQ(login(R"({"pin":"5555","name":"Farid"})")["user"]["name"], "Farid");
  // with a name, another user's PIN is a miss; names match exactly
  EXPECT_EQ(login(R"({"pin":"1111","name":"Bala"})")["status"], 401);
  EXPECT_EQ(login(R"({"pin":"1111","name":"anu"})")["status"], 401);
  EXPECT_EQ(login(R"({"pin":"1111","name":" Anu "})")["status"], 200);
}

TEST_F(PinLogin, BarePinIsUpgraded) {
  EXPECT_EQ(pin("3333")["user"]["name"], "Chitra");
  EXPECT_EQ(data.db.text("SELECT pin_hash FROM users WHERE name = 'Chitra'"), hash_pin("3333"));
  EXPECT_EQ(pin("3333")["status"], 200);
}

TEST_F(PinLogin, InactiveUserIsRefusedUncounted) {
  data.db.exec("INSERT INTO settings VALUES ('failedPinAttempts', '1')");
  SortedJson r = pin("4444");
  EXPECT_EQ(r["status"], 403);
  EXPECT_EQ(r["error"], "This account has been deactivated. Contact your admin.");
  EXPECT_EQ(setting("failedPinAttempts"), "1");
}

TEST_F(PinLogin, RoleReadAsStaffWhenMissing) {
  // an older file whose columns allow NULL
  data.db.exec("CREATE TABLE users_loose (id INTEGER PRIMARY KEY, email TEXT, name TEXT, business_name TEXT, "
               "phone TEXT, pin_hash TEXT, role TEXT, profile_pic TEXT, is_active INTEGER)");
  data.db.exec("INSERT INTO users_loose (id, name, pin_hash) VALUES (9, 'Gita', '" + hash_pin("6666") + "')");
  data.db.exec("DROP TABLE users; ALTER TABLE users_loose RENAME TO users");
  SortedJson r = pin("6666");
  ASSERT_EQ(r["status"], 200);
  EXPECT_EQ(r["user"]["role"], "Staff");
  EXPECT_EQ(r["user"]["is_active"], 1);
  EXPECT_EQ(check_session_token(r["sessionToken"].get<std::string>(), kCode, session_secret(), std::nullopt), "Staff");
}

TEST_F(PinLogin, ThrottlePerAddressOutlivesSuccesses) {
  // Two guesses at a time from one counter, each pair followed by its own
  // successful login, which clears the shop-wide count. The guesses name no
  // account, so that no account's own count stops them first.
  const std::string guesser = "192.168.1.30";
  auto guess = [&](const char* digits) {
    return login(dump_compact(SortedJson{{"pin", digits}, {"name", "Nobody"}}), guesser);
  };
  for (int round = 0; round < 4; ++round) {
    EXPECT_EQ(guess("9990")["status"], 401);
    EXPECT_EQ(guess("9991")["status"], 401);
    EXPECT_EQ(pin("2222", guesser)["status"], 200);
    now += 60'000;
  }
  EXPECT_EQ(guess("9990")["status"], 401);
  EXPECT_EQ(guess("9991")["status"], 401);  // the tenth in fifteen minutes
  SortedJson blocked = pin("2222", guesser);
  EXPECT_EQ(blocked["status"], 429);
  EXPECT_EQ(blocked["lockoutSeconds"], 11 * 60);
  EXPECT_EQ(setting("failedPinAttempts"), "2") << "the throttle's refusal is not counted shop-wide";
  EXPECT_EQ(pin("1111", "192.168.1.31")["status"], 200) << "other counters are not throttled";
  now += 11 * 60 * 1000;  // the first failure has left the window
  EXPECT_EQ(pin("2222", guesser)["status"], 200);
}

TEST_F(PinLogin, GuessesForOneAccountLockItFromAnyAddress) {
  // Two wrong PINs for the Owner from each address, and a cashier's login in
  // between, which clears the shop-wide count: the Owner's own count goes on.
  auto owner = [&](const char* digits, const std::string& peer) {
    return login(dump_compact(SortedJson{{"pin", digits}, {"name", "Anu"}}), peer);
  };
  std::vector<int> statuses;
  for (int address = 1; statuses.size() < 4; ++address) {
    const std::string peer = "192.168.1." + std::to_string(100 + address);
    for (const char* digits : {"9990", "9991"}) {
      SortedJson r = owner(digits, peer);
      statuses.push_back(r["status"].get<int>());
      if (r["status"] == 429) {
        EXPECT_EQ(r["lockoutSeconds"], 120);
      }
    }
    EXPECT_EQ(login(R"({"pin":"2222","name":"Bala"})", peer)["status"], 200) << "another account is not locked";
    now += 1'000;
  }
  EXPECT_EQ(statuses, (std::vector<int>{401, 401, 429, 429})) << "the third failure locks, the fourth is refused";
  EXPECT_EQ(setting("failedPinAttempts"), "") << "the shop-wide count was cleared by the cashier";
  // the Owner's right PIN waits for the lock too, then clears the count
  EXPECT_EQ(owner("1111", "192.168.1.120")["status"], 429);
  now += 120'000;
  EXPECT_EQ(owner("1111", "192.168.1.121")["status"], 200);
  EXPECT_EQ(owner("9990", "192.168.1.122")["error"], "Invalid PIN. 2 attempts remaining.");
}

// A login without a name tries its PIN against every account: it is a guess
// at each of them, it waits for any lock among them, and it clears none.
TEST_F(PinLogin, ALoginWithoutANameIsAGuessAtEveryAccount) {
  auto as = [&](const char* account, const char* digits, const std::string& peer) {
    return login(dump_compact(SortedJson{{"pin", digits}, {"name", account}}), peer);
  };
  // The Owner locked by guesses at her name; a cashier's login in between
  // clears the shop-wide count, so only the account's own lock stands.
  EXPECT_EQ(as("Anu", "9990", "192.168.1.101")["status"], 401);
  EXPECT_EQ(as("Anu", "9991", "192.168.1.102")["status"], 401);
  EXPECT_EQ(as("Bala", "2222", "192.168.1.103")["status"], 200);
  EXPECT_EQ(as("Anu", "9992", "192.168.1.104")["status"], 429);
  EXPECT_EQ(as("Bala", "2222", "192.168.1.103")["status"], 200) << "another account is not locked";

  // her PIN without her name is refused while she is locked, as is any other
  // PIN without a name, and neither clears her lock
  now += 30'000;
  for (const char* digits : {"1111", "2222", "0000"}) {
    SortedJson r = pin(digits, "192.168.1.105");
    EXPECT_EQ(r["status"], 429) << digits;
    EXPECT_EQ(r["lockoutSeconds"], 90) << digits;
  }
  EXPECT_EQ(as("Anu", "1111", "192.168.1.106")["lockoutSeconds"], 90);
  now += 90'000;
  EXPECT_EQ(as("Anu", "1111", "192.168.1.106")["status"], 200) << "her own login once the lock has ended";

  // wrong PINs without a name count against every active account, from any
  // address: the third locks them all, and a login to one clears only it
  EXPECT_EQ(pin("9990", "10.0.0.1")["status"], 401);
  EXPECT_EQ(pin("9991", "10.0.0.2")["status"], 401);
  EXPECT_EQ(as("Esha", "5555", "10.0.0.3")["status"], 200);
  SortedJson third = pin("9992", "10.0.0.4");
  EXPECT_EQ(third["status"], 429);
  EXPECT_EQ(third["lockoutSeconds"], 120);
  EXPECT_EQ(as("Anu", "1111", "10.0.0.5")["status"], 429);
  EXPECT_EQ(as("Chitra", "3333", "10.0.0.5")["status"], 429);
  EXPECT_EQ(as("Esha", "5555", "10.0.0.5")["status"], 200) << "her count began again at her login";
  EXPECT_EQ(as("Dev", "9999", "10.0.0.5")["status"], 401) << "an inactive account is no one's guess";
}

TEST_F(PinLogin, ParallelWrongPinsAreAllCounted) {
  // Each attempt reads a clock twenty minutes on, so that no lockout stops
  // the next one: every failure must reach the count.
  auto clock = [this] { return now.fetch_add(20 * 60 * 1000); };
  std::vector<std::thread> threads;
  std::atomic<int> refused{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      LoginContext context{"10.0.0." + std::to_string(i + 1), kCode, clock, &gate, &sessions};
      LoginReply reply = network_pin_login(R"({"pin":"0000"})", context);
      if (reply.status == 401 || reply.status == 429) ++refused;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(refused.load(), 8);
  EXPECT_EQ(setting("failedPinAttempts"), "8");
}

}  // namespace
}  // namespace tarvenix::lan

// The sessions the network login hands out: which tokens are sessions, how
// one ends, and how an account's change is found.
#include "lan/session_store.h"

#include <gtest/gtest.h>

#include "lan/credentials.h"
#include "lan/lan_commands.h"
#include "lan/test_fixture.h"

namespace tarvenix::lan {
namespace {

using testing::LanDataHome;

constexpr std::uint64_t kNow = 1'800'000'000;  // unix seconds
// Tokens are signed with the access code, so a lookup finds a session only when it passes the code
// the token was issued with.
constexpr const char* kCode = "QZ-TEST-CODE-2345";

TEST(SessionStore, OnlyItsOwnTokensAreSessions) {
  SessionStore store;
  std::string token = store.issue(kCode, 7, "Store Manager", kNow);
  // 43'200 seconds is twelve hours, the last second at which the token still counts; the blanks
  // around it must not matter.
  SessionState live = store.find("  " + token + " ", kCode, kNow + 43'200);
  EXPECT_EQ(live.kind, SessionState::Live);
  EXPECT_EQ(live.user_id, 7);
  // The token carries the role without its space, which is why confirm puts the account's role
  // through clean_session_role before it compares the two.
  EXPECT_EQ(live.role, "StoreManager");

  // signed by this process but not handed out by this store, expired, for
  // another access code, or not a token
  SessionStore other;
  // Secret and access code are the right ones here, so only the lookup by signature in the store's
  // own map can turn this token down.
  std::string unissued = create_session_token(session_secret(), kCode, 8, "Owner", kNow);
  for (const SessionState& none : {other.find(token, kCode, kNow), store.find(token, kCode, kNow + 43'201),
                                   store.find(token, "QZ-ZZZZ-ZZZZ-ZZZZ", kNow), store.find("7.Cashier", kCode, kNow),
                                   store.find(unissued, kCode, kNow)}) {
    EXPECT_EQ(none.kind, SessionState::None);
  }
  // Without a clock the expiry is not checked, and find itself drops no entries, so the remembered
  // session still answers.
  EXPECT_EQ(store.find(token, kCode, std::nullopt).kind, SessionState::Live) << "a clock before 1970";
}

TEST(SessionStore, AnEndedSessionKeepsWhy) {
  SessionStore store;
  std::string first = store.issue(kCode, 1, "Owner", kNow);
  std::string second = store.issue(kCode, 2, "Cashier", kNow);
  store.end(store.find(second, kCode, kNow).key, kSessionEndedDeactivated);
  // Only entries without a reason are touched: the first session takes the restore reason, the
  // second keeps its own, and the reset call that follows changes nothing.
  store.end_all(kSessionEndedRestored);
  store.end_all(kSessionEndedReset);
  // issue overwrites the entry under the token's signature, so a token equal to the ended one
  // would revive it; the later second gives this login a different input.
  std::string later = store.issue(kCode, 2, "Cashier", kNow + 1);

  SessionState a = store.find(first, kCode, kNow);
  SessionState b = store.find(second, kCode, kNow);
  EXPECT_EQ(a.kind, SessionState::Ended);
  EXPECT_EQ(a.ended_because, kSessionEndedRestored) << "the first reason stays";
  EXPECT_EQ(b.ended_because, kSessionEndedDeactivated);
  EXPECT_EQ(store.find(later, kCode, kNow + 1).kind, SessionState::Live) << "a login after the end is a new session";
  // forgotten once expired: no token of it is a session any more
  store.issue(kCode, 3, "Staff", kNow + 43'201);
  // The issue above drops entries with expires_at below kNow + 43'201, and this one expired at
  // kNow + 43'200. With no clock passed, None can only come from the missing entry.
  EXPECT_EQ(store.find(first, kCode, std::nullopt).kind, SessionState::None);
}

TEST(SessionStore, ConfirmFindsTheAccountChanged) {
  struct Case {
    const char* account;  // the users row of id 5 after the login, or none
    const char* role;     // the role the session was made with
    std::optional<std::string> because;
  };
  // A NULL is_active is no integer and so counts as active. A row under id 6 means only this
  // account is gone, while an empty table reads as a reset.
  for (const Case& c : std::vector<Case>{
           {"(5, 'Kabir', 'h', 'Cashier', 1)", "Cashier", std::nullopt},
           {"(5, 'Kabir', 'h', 'Store Manager', 1)", "Store Manager", std::nullopt},
           {"(5, 'Kabir', 'h', 'Cashier', NULL)", "Cashier", std::nullopt},
           {"(5, 'Kabir', 'h', 'Cashier', 0)", "Cashier", kSessionEndedDeactivated},
           {"(5, 'Kabir', 'h', 'Admin', 1)", "Cashier", session_ended_role_changed("Admin")},
           {"(5, 'Kabir', 'h', 'cashier', 1)", "Cashier", session_ended_role_changed("cashier")},
           {"(6, 'Kabir', 'h', 'Cashier', 1)", "Cashier", kSessionEndedRemoved},
           {nullptr, "Cashier", kSessionEndedReset},
       }) {
    // Each case gets its own database, so that the row of one case cannot stand in for the missing
    // account of another.
    LanDataHome data;
    if (c.account) {
      data.db.exec(std::string("INSERT INTO users (id, name, pin_hash, role, is_active) VALUES ") + c.account);
    }
    SessionStore store;
    std::string token = store.issue(kCode, 5, c.role, kNow);
    SessionState session = store.find(token, kCode, kNow);
    auto found = store.confirm(data.db.get(), session);
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(found.value(), c.because) << (c.account ? c.account : "no account");
    // A second lookup shows that confirm also recorded the reason in the store, and did not just
    // return it.
    SessionState after = store.find(token, kCode, kNow);
    EXPECT_EQ(after.kind, c.because ? SessionState::Ended : SessionState::Live);
    EXPECT_EQ(after.ended_because, c.because.value_or(""));
  }
}

TEST(SessionStore, AnAccountThatCannotBeReadEndsNothing) {
  LanDataHome data;
  // Without the table the account query cannot be prepared, so confirm fails before it reaches
  // end.
  data.db.exec("DROP TABLE users");
  SessionStore store;
  std::string token = store.issue(kCode, 5, "Cashier", kNow);
  auto found = store.confirm(data.db.get(), store.find(token, kCode, kNow));
  EXPECT_FALSE(found.ok());
  EXPECT_EQ(store.find(token, kCode, kNow).kind, SessionState::Live);
}

// The page's word after a factory reset ends the process's sessions.
TEST(SessionStore, TheResetCommandEndsEverySession) {
  // The command works on the process-wide store, so a local one would not show its effect.
  SessionStore& shared = shared_session_store();
  std::string token = shared.issue(kCode, 5, "Cashier", kNow);
  EXPECT_EQ(end_lan_sessions_command(Json{{"reason", "restore"}}).error,
            "invalid args `reason` for command `end_lan_sessions`: unknown variant `restore`, expected `reset`");
  EXPECT_EQ(end_lan_sessions_command(Json::object()).error, "command end_lan_sessions missing required key reason");
  // Both refused calls must leave the session live; only the accepted reason below ends it.
  EXPECT_EQ(shared.find(token, kCode, kNow).kind, SessionState::Live);
  EXPECT_TRUE(end_lan_sessions_command(Json{{"reason", "reset"}}).ok);
  EXPECT_EQ(shared.find(token, kCode, kNow).ended_because, kSessionEndedReset);
}

}  // namespace
}  // namespace tarvenix::lan

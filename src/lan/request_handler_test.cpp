// One request through the server's checks and routes, without sockets.
#include "lan/request_handler.h"

#include <gtest/gtest.h>

#include "lan/credentials.h"
#include "lan/sql_guard.h"
#include "lan/test_fixture.h"

namespace tarvenix::lan {
namespace {

using testing::LanDataHome;

// Gives "" when the reply has no "error" member, so a table can mix successful and refused rows
// and expect "" for the successful ones.
std::string error_of(const LanResponse& response) {
  return SortedJson::parse(response.body).value("error", "");
}

// Sets up a store with four accounts, an access code and in-memory services, built anew for each
// test. send() passes a request straight to handle_lan_request; post() adds the access code and,
// for a given role, a new session; query() wraps one statement for /api/query. State lasts through
// a test: a row in a table sees what the rows before it wrote.
class Requests : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keeps the event name and its payload as one string, so a test can compare what reached the
    // page, and in what order, with plain text.
    services.emit_event = [this](const std::string& event, const Json& payload) {
      events.push_back(event + " " + dump_compact(payload));
    };
    services.login_gate = &gate;
    services.sessions = &sessions;
    services.now_ms = unix_millis_now;
    // Must come before any call of session() or post(): the code goes into the access header and
    // is also handed to the session store when a session is issued.
    code = get_or_create_lan_token().value();
    // The tests count on these accounts getting the ids 1 to 4 in this order. Bala is switched
    // off, so three of the four count as users in /api/info. The hashes all begin with
    // "stored-hash", which lets a test search a whole reply for a leaked one.
    data.db.exec("INSERT INTO users (name, email, pin_hash, role, is_active) VALUES "
                 "('Anu', 'anu@example.in', 'stored-hash-of-anu', 'Owner', 1), "
                 "('Bala', NULL, 'stored-hash-of-bala', 'Cashier', 0), "
                 "('Chitra', NULL, 'stored-hash-of-chitra', 'Cashier', 1), "
                 "('Dev', NULL, 'stored-hash-of-dev', 'Staff', 1)");
  }

  // A session as the login hands it out, for the first active account of the role.
  std::string session(const std::string& role) {
    // MIN over no rows is NULL, which COALESCE turns into 0, the sign that the role has no active
    // account. For "Cashier" this picks Chitra (3) and not Bala (2), who is switched off. The
    // check below does not stop the test, so a missing account shows up as its own failure beside
    // those that follow from it.
    std::int64_t id = data.db.integer("SELECT COALESCE(MIN(id), 0) FROM users WHERE role = '" + role + "' AND is_active = 1");
    EXPECT_NE(id, 0) << "no active " << role;
    return sessions.issue(code, id, role, unix_seconds_now());
  }

  // Adds no header of its own: a request without the access code, a session or an Origin is made
  // by leaving it out. The peer address is the same for all requests sent here.
  LanResponse send(const std::string& method, const std::string& target, HeaderList headers = {},
                   const std::string& body = "") {
    return handle_lan_request(LanRequest{method, target, std::move(headers), body, "192.168.1.21"}, services);
  }

  // A POST with the access code and, when `role` is given, a session.
  LanResponse post(const std::string& path, const std::string& body, const std::optional<std::string>& role = {}) {
    // Each call with a role issues another session, so no two posts share one. Without a role the
    // request still has the right access code, and a refusal is then about the missing session.
    HeaderList headers = {{"X-Tarvenix-Token", code}};
    if (role) headers.emplace_back("X-Tarvenix-Session", session(*role));
    return send("POST", path, headers, body);
  }

  // Builds the body through the JSON writer, so quotes and backslashes in the statement arrive
  // intact. It sends no "values"; a test with bound values writes its own body.
  LanResponse query(const std::string& sql, const std::optional<std::string>& role = {}) {
    return post("/api/query", dump_compact(SortedJson{{"query", sql}}), role);
  }

  // One row for expect_replies: the body to post, the role to post it as (none means no session),
  // and the reply it must get.
  struct Expected {
    std::string body;
    std::optional<std::string> role;
    int status;
    std::string error;  // the reply's error begins with it
  };

  // Compares only the beginning of the error, so a row need not spell out the engine's or the
  // parser's full wording. An empty `error` would match any reply. The rows run in order on the
  // same store, and a failed row does not stop the rest.
  void expect_replies(const std::string& path, const std::vector<Expected>& rows) {
    for (const Expected& r : rows) {
      LanResponse response = post(path, r.body, r.role);
      EXPECT_EQ(response.status, r.status) << r.body;
      EXPECT_TRUE(error_of(response).starts_with(r.error)) << r.body << " → " << response.body;
    }
  }

  LanDataHome data;
  LoginGate gate;
  SessionStore sessions;
  // Holds plain pointers to `gate` and `sessions` and a callback that captures the fixture, so it
  // must not be used beyond the fixture's life. Being declared after those two, it is destroyed
  // before them.
  LanServices services;
  std::vector<std::string> events;
  std::string code;
};

TEST(Origins, Admitted) {
  for (const char* origin : {"tarvenix://localhost", "TARVENIX://LOCALHOST", "http://localhost", "http://localhost:1420",
                             "http://127.0.0.1:5173", "HTTP://192.168.1.20:1420", "http://10.0.0.1", "http://172.16.0.1:80",
                             "http://172.31.255.255", "http://192.168.0.1:65535"}) {
    EXPECT_TRUE(origin_admitted(origin)) << origin;
  }
  for (const char* origin : {"", "null", "https://192.168.1.20", "http://10.attacker.example", "http://192.168.evil.example",
                             "http://172.32.0.1", "http://172.15.0.1", "http://192.169.0.1", "http://11.0.0.1",
                             "http://localhost.attacker.example", "http://127.0.0.1.nip.io", "http://127.0.0.2",
                             "http://192.168.1.20:99999", "http://192.168.1.20:", "http://192.168.1.20/x",
                             "http://192.168.01.20", "http://192.168.1.256", "http://user@192.168.1.20",
                             "tarvenix://localhost:1", "tarvenix://localhost.example", "http://[::1]", "ftp://localhost"}) {
    EXPECT_FALSE(origin_admitted(origin)) << origin;
  }
}

TEST_F(Requests, PreflightAndCors) {
  // The allowed origin is the request's own value, capitals included, not a normalized form. The
  // lists are compared as vectors, so the order of the headers counts too.
  const HeaderList cors = {
      {"Access-Control-Allow-Origin", "HTTP://192.168.1.20:1420"},
      {"Vary", "Origin"},
      {"Access-Control-Allow-Methods", "POST, GET, OPTIONS"},
      {"Access-Control-Allow-Headers", "Content-Type, Authorization, X-Tarvenix-Client, X-Tarvenix-Token, X-Tarvenix-Session"}};
  LanResponse preflight = send("OPTIONS", "/api/query", {{"Origin", "HTTP://192.168.1.20:1420"}});
  EXPECT_EQ(preflight.status, 200);
  EXPECT_EQ(preflight.body, "");
  EXPECT_EQ(preflight.content_type, "");
  EXPECT_EQ(preflight.headers, cors);

  // A refused origin gets no CORS headers at all, so a browser keeps the reply from the calling
  // page. The body is JSON text but is sent as plain text, unlike the replies of the routes.
  for (const char* origin : {"http://192.168.evil.example", "https://192.168.1.20", "null"}) {
    LanResponse refused = send("OPTIONS", "/api/query", {{"Origin", origin}});
    EXPECT_EQ(refused.status, 403) << origin;
    EXPECT_EQ(refused.body, R"({"error":"Forbidden origin"})");
    EXPECT_EQ(refused.content_type, "text/plain; charset=UTF-8");
    EXPECT_TRUE(refused.headers.empty());
  }
  // Without an Origin there is nothing to admit or refuse: the preflight succeeds on any path,
  // even one with no route, and carries no CORS headers.
  LanResponse bare = send("OPTIONS", "/anything");
  EXPECT_EQ(bare.status, 200);
  EXPECT_TRUE(bare.headers.empty());

  // only the first Origin counts; every later reply carries the list
  EXPECT_EQ(send("GET", "/ping", {{"origin", "HTTP://192.168.1.20:1420"}, {"Origin", "http://evil"}}).headers, cors);
  // Without the headers on a refusal, a browser would hide the 401 from the page, which could then
  // not tell a wrong code from a network failure.
  EXPECT_EQ(send("GET", "/api/info", {{"Origin", "HTTP://192.168.1.20:1420"}}).headers, cors) << "401 too";
  EXPECT_TRUE(send("GET", "/ping").headers.empty());
}

TEST_F(Requests, PathsAndAccessCode) {
  // Needs no access code, so a device can find the host before it is paired. The body is compared
  // byte for byte, which also fixes the sorted order of its keys.
  LanResponse ping = send("GET", "/ping");
  EXPECT_EQ(ping.status, 200);
  EXPECT_EQ(ping.body, R"({"authRequired":true,"role":"host","status":"ok"})");
  EXPECT_EQ(ping.content_type, "application/json");

  const HeaderList with_code = {{"X-Tarvenix-Token", code}};
  struct Row {
    std::string method, target;
    bool with_code;
    int status;
  };
  // The rows pin down the order of the checks. On a known path the access code is tested before
  // the method: GET /api/query is 401 without the code and 404 with it. An unknown path is 404
  // either way. Paths are matched exactly and undecoded: %71 is "q", yet /api/%71uery is no route,
  // nor is one with a trailing slash or in capitals. Only the part from "?" on is ignored.
  for (const Row& r : std::vector<Row>{
           {"GET", "/api/query", false, 401},
           {"GET", "/api/query", true, 404},
           {"PUT", "/api/transaction", false, 401},
           {"POST", "/api/query?x=1", true, 400},  // routed: the empty body is no request
           {"POST", "/api/query/", true, 404},
           {"POST", "/API/QUERY", true, 404},
           {"POST", "/api/%71uery", false, 404},
           {"POST", "/api/%71uery", true, 404},
           {"GET", "/ping/", false, 404},
           {"HEAD", "/ping", false, 404},
           {"POST", "/ping", false, 404},
           {"GET", "/nowhere", false, 404},
       }) {
    LanResponse response = send(r.method, r.target, r.with_code ? with_code : HeaderList{});
    EXPECT_EQ(response.status, r.status) << r.method << " " << r.target;
  }
  EXPECT_EQ(send("GET", "/api/info").body, R"({"error":"Unauthorized: invalid or missing Host Access Code"})");
  EXPECT_EQ(send("GET", "/nowhere").body, R"({"error":"Not found"})");

  // which header carries the code
  struct Carrier {
    HeaderList headers;
    int status;
  };
  // The scheme is taken as "Bearer" or "bearer" but not "BEARER", with blanks around the code
  // ignored. A header that yields no code does not end the search: after "Basic" or a blank token
  // header, the next usable one decides. The last two rows, one character too many and one too
  // few, show that the whole code must match.
  for (const Carrier& c : std::vector<Carrier>{
           {{{"Authorization", "Bearer " + code}}, 200},
           {{{"authorization", "  bearer  " + code + " "}}, 200},
           {{{"Authorization", "BEARER " + code}}, 401},
           {{{"Authorization", "Basic " + code}}, 401},
           {{{"Authorization", "Basic " + code}, {"X-Tarvenix-Token", code}}, 200},
           {{{"X-Tarvenix-Token", " "}, {"x-tarvenix-token", code}}, 200},
           {{{"X-Tarvenix-Token", code + "x"}}, 401},
           {{{"X-Tarvenix-Token", code.substr(1)}}, 401},
       }) {
    // Names a failing row by the value of its first header, since the rows differ mainly there.
    EXPECT_EQ(send("GET", "/api/info", c.headers).status, c.status) << c.headers.front().second;
  }
}

TEST_F(Requests, AccessCodeStoreFailing) {
  auto file = data.home.app_dir() / "lan_access_token.key";
  // Puts a directory with something in it where the code's file belongs, so the code can be
  // neither read from there nor written anew. The file has to go first, because create_directories
  // cannot make a directory under an existing file.
  std::filesystem::remove(file);
  std::filesystem::create_directories(file / "x");
  EXPECT_EQ(send("GET", "/ping").status, 200);
  // The code that was right a moment ago is now refused: when the store cannot tell the code,
  // nobody gets in.
  EXPECT_EQ(send("GET", "/api/info", {{"X-Tarvenix-Token", code}}).status, 401);
  // An empty token must not count as equal to a code that could not be read, which a plain
  // comparison of two empty strings would allow.
  EXPECT_EQ(send("POST", "/scan", {}, R"({"token":"","barcode":"1"})").status, 401);
}

TEST_F(Requests, Info) {
  const HeaderList with_code = {{"X-Tarvenix-Token", code}};
  const std::string warning =
      "LAN multi-counter traffic uses HTTP on your local Wi-Fi. Use only on a trusted private store network.";
  // usersCount is 3 of the 4 accounts, because Bala is switched off. The store name is the
  // fallback, as no businessName is set yet.
  EXPECT_EQ(send("GET", "/api/info", with_code).body,
            R"({"securityWarning":")" + warning +
                R"(","status":"ok","storeName":"Tarvenix Pro Store","usersCount":3,"version":"1.0.1"})");
  // A name made only of blanks, here with a no-break space among them, counts as unset. An
  // ASCII-only trim would leave the no-break space and show an empty-looking name.
  data.db.exec("INSERT INTO settings VALUES ('businessName', ' \u00a0 ')");
  EXPECT_EQ(SortedJson::parse(send("GET", "/api/info", with_code).body)["storeName"], "Tarvenix Pro Store");
  // The trimming only decides whether there is a name; the name itself is answered as stored,
  // outer spaces included.
  data.db.exec("UPDATE settings SET value = ' Sri Ganesh Kirana ' WHERE [key] = 'businessName'");
  EXPECT_EQ(SortedJson::parse(send("GET", "/api/info", with_code).body)["storeName"], " Sri Ganesh Kirana ");
}

TEST_F(Requests, Scan) {
  struct Row {
    HeaderList headers;
    std::string body;
    int status;
    std::string reply;
  };
  // A right code in the header is enough even if the body's token is wrong, and a token in the
  // body, trimmed, is enough without the header. The code is judged before the barcode: "not json"
  // is 401 without a code and 400 with one. A barcode that is missing, blank or a number such as
  // 8901 counts as empty. A body that is not UTF-8 gets an error without a message.
  for (const Row& r : std::vector<Row>{
           {{{"X-Tarvenix-Token", code}}, R"({"token":"wrong","barcode":"  8901234567890 "})", 200,
            R"({"status":"success"})"},
           {{}, R"({"token":" )" + code + R"( ","barcode":"8901234500001"})", 200, R"({"status":"success"})"},
           {{{"X-Tarvenix-Token", code}}, "not json", 400, R"({"message":"empty barcode","status":"error"})"},
           {{{"X-Tarvenix-Token", code}}, R"({"barcode":"   "})", 400, R"({"message":"empty barcode","status":"error"})"},
           {{{"X-Tarvenix-Token", code}}, R"({"barcode":8901})", 400, R"({"message":"empty barcode","status":"error"})"},
           {{}, R"({"token":"QZ-AAAA-AAAA-AAAA","barcode":"1"})", 401,
            R"({"message":"Unauthorized scanner request: valid pairing token required","status":"error"})"},
           {{}, "not json", 401,
            R"({"message":"Unauthorized scanner request: valid pairing token required","status":"error"})"},
           {{{"X-Tarvenix-Token", code}}, "\xc3\x28", 400, R"({"status":"error"})"},
       }) {
    LanResponse response = send("POST", "/scan", r.headers, r.body);
    EXPECT_EQ(response.status, r.status) << r.body;
    EXPECT_EQ(response.body, r.reply) << r.body;
  }
  // Only the two accepted scans reached the page, in order and with the blanks around the barcode
  // removed; the refused ones emitted nothing.
  EXPECT_EQ(events, (std::vector<std::string>{R"(barcode-scanned {"barcode":"8901234567890"})",
                                              R"(barcode-scanned {"barcode":"8901234500001"})"}));
}

TEST_F(Requests, QueryRows) {
  // SELECT * is allowed here, and pin_hash is left out of the rows altogether rather than answered
  // as null. All four accounts come back, the switched-off one included.
  LanResponse users = query("SELECT * FROM users ORDER BY id", "Staff");
  ASSERT_EQ(users.status, 200) << users.body;
  SortedJson rows = SortedJson::parse(users.body)["rows"];
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_FALSE(rows[0].contains("pin_hash"));
  EXPECT_EQ(rows[0]["email"], "anu@example.in");
  EXPECT_EQ(users.body.find("stored-hash"), std::string::npos);

  struct Row {
    const char* sql;
    const char* rows;
  };
  // In the first row p.id is 2 and c.id is 1; both columns are called id, so the answer keeps 1.
  // 1e999 is too large for a double and becomes infinity, which JSON cannot express, hence null.
  // Ill-formed bytes differ by type: in a blob FF becomes U+FFFD, while ill-formed text is
  // answered as "".
  for (const Row& r : std::vector<Row>{
           // keys in byte order; a later column of the same name wins
           {"SELECT p.name AS z, p.id, c.id FROM products p, customers c WHERE p.id = 2", R"([{"id":1,"z":"Soap"}])"},
           {"SELECT 1e999 AS inf, -1e999 AS ninf, 0.5 AS half", R"([{"half":0.5,"inf":null,"ninf":null}])"},
           {"SELECT x'41FF42' AS b, CAST(x'41FF' AS TEXT) AS t, NULL AS n", R"([{"b":"A\ufffdB","n":null,"t":""}])"},
           {"SELECT name FROM products WHERE stock > 100", "[]"},
       }) {
    LanResponse response = query(r.sql, "Cashier");
    ASSERT_EQ(response.status, 200) << r.sql << " " << response.body;
    EXPECT_EQ(SortedJson::parse(response.body)["rows"], SortedJson::parse(r.rows)) << r.sql;
  }
  // The cut-off sequence E2 82 gives one U+FFFD for its two bytes, and the z after it is kept. The
  // four-byte character passes unchanged. ED A0 80 would encode a surrogate, which UTF-8 forbids,
  // and gives one U+FFFD for each of its three bytes.
  EXPECT_EQ(utf8_lossy("a\xe2\x82z\xf0\x9f\x98\x80\xed\xa0\x80!"), "a\ufffdz\U0001F600\ufffd\ufffd\ufffd!");
}

TEST_F(Requests, QueryFailures) {
  // Even the Owner cannot write through /api/query. An engine error names the statement and the
  // place: "SELECT " is 7 bytes long, so nope stands at offset 7. A repeated "query" is refused
  // instead of letting one of the two win, so it is never unclear which statement was checked.
  expect_replies("/api/query", {
           {R"({"query":"SELECT * FROM products"})", {}, 403,
            "Authenticated user session (X-Tarvenix-Session) required for business queries"},
           {R"({"query":"UPDATE products SET stock = 1"})", "Owner", 403,
            "Only read-only SELECT queries are allowed on /api/query"},
           {R"({"query":"SELECT nope FROM products"})", "Owner", 400,
            "no such column: nope in SELECT nope FROM products at offset 7"},
           {R"({"query":"SELECT name FROM products WHERE id = ?"})", "Owner", 400,
            "Wrong number of parameters passed to query. Got 0, needed 1"},
           {R"({"query":"SELECT name FROM products","query":"x"})", "Owner", 400, "Invalid JSON: duplicate field `query`"},
  });
  LanResponse empty = post("/api/query", "");
  EXPECT_EQ(empty.status, 400);
  EXPECT_TRUE(error_of(empty).starts_with("Invalid JSON: ")) << empty.body;
  // A body that is not UTF-8 is refused before any JSON is parsed, hence the different error from
  // the one for an empty body.
  EXPECT_EQ(post("/api/query", "\xff", std::string("Owner")).body, R"({"error":"Failed to read body"})");
  // a bound value and a second statement the text rules cannot see (a quote inside brackets)
  EXPECT_EQ(post("/api/query", R"({"query":"SELECT name FROM products WHERE id = ?","values":[2]})", "Owner").body,
            R"({"rows":[{"name":"Soap"}]})");
  // no value larger than a request body, with or without a session
  for (const std::optional<std::string>& role : {std::optional<std::string>(), std::optional<std::string>("Owner")}) {
    // The result would be one small number, but the engine must first build a value of 300,000,000
    // bytes; the limit applies to values in between, not just to those in the reply.
    LanResponse big = query("SELECT length(randomblob(300000000)) AS n FROM users", role);
    EXPECT_EQ(big.status, 400) << big.body;
    EXPECT_TRUE(error_of(big).starts_with("string or blob too big")) << big.body;
  }
  // The write route has the limit too: here 100,000,000 bytes are refused, while the read below
  // shows that 1,000,000 still pass.
  LanResponse zeros = post("/api/execute", R"json({"query":"UPDATE products SET notes = zeroblob(100000000)"})json", "Owner");
  EXPECT_EQ(zeros.status, 400);
  EXPECT_TRUE(error_of(zeros).starts_with("string or blob too big")) << zeros.body;
  EXPECT_EQ(query("SELECT length(zeroblob(1000000)) AS n FROM users LIMIT 1").body, R"({"rows":[{"n":1000000}]})");
  // To a reader that takes every apostrophe as a quote, the text from it's to x' is one string and
  // the semicolon lies inside it. The engine reads [it's] as a name and finds two statements, so
  // the refusal has to come after the engine has parsed the first.
  LanResponse hidden = query("SELECT 1 AS [it's]; SELECT 2 AS [x']", "Owner");
  EXPECT_EQ(hidden.status, 403);
  EXPECT_EQ(error_of(hidden), "Stacked SQL statements are forbidden over LAN");
}

TEST_F(Requests, Execute) {
  auto execute = [&](const std::string& sql, const std::optional<std::string>& role, const Json& values = Json::array()) {
    return post("/api/execute", dump_compact(Json{{"query", sql}, {"values", values}}), role);
  };
  // The store starts with two products, so the new one gets id 3.
  LanResponse added = execute("INSERT INTO products (name, selling_price) VALUES (?, ?)", "Cashier", Json{"Dal", 95.5});
  EXPECT_EQ(added.status, 200);
  EXPECT_EQ(added.body, R"({"lastInsertId":3,"rowsAffected":1})");
  // Three rows change: the two products from the start and Dal. lastInsertId is 0, not 3: the id
  // of an insert does not carry over from an earlier request.
  EXPECT_EQ(execute("UPDATE products SET stock = stock + 1", "Staff").body, R"({"lastInsertId":0,"rowsAffected":3})");

  // No session is 401, as logging in would help; a session whose role lacks the right is 403. The
  // refusal names the table in capitals, however the statement wrote it.
  LanResponse anonymous = execute("UPDATE products SET stock = 1", std::nullopt);
  EXPECT_EQ(anonymous.status, 401);
  LanResponse cashier = execute("INSERT OR REPLACE INTO settings ([key], value) VALUES ('a', 'b')", "Cashier");
  EXPECT_EQ(cashier.status, 403);
  EXPECT_EQ(error_of(cashier), "Role 'Cashier' is not authorized to modify table 'SETTINGS'");
  // The role may do this, but the table does not take a NULL name: on this route a broken
  // constraint is 400, while /api/transaction answers 409.
  EXPECT_EQ(execute("INSERT INTO products (name) VALUES (NULL)", "Owner").status, 400);

  // a token that is no session (expired, forged, another main counter's) is refused as without one
  std::string expired = create_session_token(session_secret(), code, 1, "Owner", unix_seconds_now() - 50'000);
  // Made with this host's own secret but for a different access code: a token counts only together
  // with the code it was made for, so a new code ends the old tokens.
  std::string foreign = create_session_token(session_secret(), "QZ-ZZZZ-ZZZZ-ZZZZ", 1, "Owner", unix_seconds_now());
  // The token is good up to the added part, so the number of parts must be checked and not just
  // the first ones read.
  std::string five_parts = create_session_token(session_secret(), code, 1, "Owner", unix_seconds_now()) + ".x";
  for (const std::string& token : {expired, foreign, five_parts}) {
    LanResponse response = send("POST", "/api/execute", {{"X-Tarvenix-Token", code}, {"X-Tarvenix-Session", token}},
                                R"({"query":"UPDATE products SET stock = 1"})");
    EXPECT_EQ(response.status, 401) << token;
  }
}

TEST_F(Requests, Transaction) {
  // A bill as the page saves it. The first step stores its new row id under "invoiceId", and
  // "$ref:invoiceId" in the second is replaced by that id. The third takes 2 from the stock only
  // if at least 2 are there; if not, it changes no row, falls short of assertMinChanges and fails
  // the whole bill with assertError.
  const std::string bill = R"json({"steps":[
    {"query":"INSERT INTO invoices (invoice_number, type, subtotal, tax_total, total, created_by) VALUES (?, 'GST', 240, 12, 252, 'Bala')",
     "values":["INV-202612-0001"],"saveLastIdAs":"invoiceId"},
    {"query":"INSERT INTO invoice_items (invoice_id, product_id, name, quantity, price, total) VALUES (?, 1, 'Tea 250g', 2, 120, 240)",
     "values":["$ref:invoiceId"]},
    {"query":"UPDATE products SET stock = stock - 2 WHERE id = 1 AND stock >= 2","assertMinChanges":1,
     "assertError":"Insufficient stock"}]})json";
  LanResponse saved = post("/api/transaction", bill, "Cashier");
  ASSERT_EQ(saved.status, 200) << saved.body;
  // The steps share one connection, so the update repeats the id of the insert before it: its
  // lastInsertId of 1 belongs to the invoice item. This differs from an update sent alone to
  // /api/execute, which reports 0.
  EXPECT_EQ(saved.body,
            R"({"results":[{"lastInsertId":1,"rowsAffected":1},{"lastInsertId":1,"rowsAffected":1},)"
            R"({"lastInsertId":1,"rowsAffected":1}],"savedIds":{"invoiceId":1}})");
  // Tea starts with 10 and the bill sells 2.
  EXPECT_EQ(data.db.integer("SELECT stock FROM products WHERE id = 1"), 8);

  // The same bill again breaks the unique invoice number and is 409. An assertQuery is held to the
  // read-only rules, so an UPDATE there is refused although Staff may send one as a step.
  // Restricted functions are refused to the Owner too, also when used as a table. A malformed body
  // is 400, while an empty list of steps is well formed but cannot be run, hence 409.
  expect_replies("/api/transaction", {
           {bill, "Cashier", 409, "Transaction step failed: UNIQUE constraint failed: invoices.invoice_number"},
           {bill, {}, 401, "User authentication (X-Tarvenix-Session) is required before executing writes over LAN"},
           {R"json({"steps":[{"query":"UPDATE products SET stock = 0"},
                         {"query":"UPDATE products SET stock = 1","assertQuery":"UPDATE products SET stock = 2"}]})json",
            "Staff", 403, "Only read-only SELECT queries are allowed on /api/query"},
           {R"json({"steps":[{"query":"INSERT INTO products (name) VALUES (load_extension('x'))"}]})json", "Owner", 403,
            "SQL operation 'LOAD_EXTENSION' is restricted over LAN"},
           {R"json({"steps":[{"query":"INSERT INTO products (name) SELECT name FROM pragma_table_info('users')"}]})json", "Staff",
            403, "SQL operation 'PRAGMA' is restricted over LAN"},
           {R"json({"steps":[{"query":"UPDATE products SET stock = 0"}]})json", {}, 401,
            "User authentication (X-Tarvenix-Session) is required before executing writes over LAN"},
           {R"json({"steps":[{"values":[]}]})json", "Owner", 400, "Invalid transaction JSON: missing field `query`"},
           {R"json({"steps":[]})json", "Owner", 409, "Transaction cannot be empty"},
  });
  // Several of the refused bodies start by setting the stock to 0, and the repeated bill would
  // take another 2; the 8 left by the saved bill shows that none of it lasted.
  EXPECT_EQ(data.db.integer("SELECT stock FROM products WHERE id = 1"), 8) << "no refused step ran";
}

// A Cashier may not delete, and REPLACE deletes: none of these removes a row,
// on either write route.
TEST_F(Requests, ReplaceFromACashierDeletesNothing) {
  data.db.exec("INSERT INTO invoices (invoice_number, type, subtotal, tax_total, total, status) VALUES "
               "('INV-1', 'GST', 100, 18, 118, 'Paid'), ('INV-2', 'GST', 50, 9, 59, 'Unpaid')");
  const char* kDeletes = "Role 'Cashier' cannot perform DELETE operations over LAN";
  // Three spellings that would each delete an existing row: the first gives INV-2 the id of INV-1
  // and so pushes INV-1 out; the other two insert an id that is already taken.
  for (const char* sql : {"UPDATE OR REPLACE invoices SET id=(SELECT id FROM invoices WHERE invoice_number='INV-1') "
                          "WHERE invoice_number='INV-2'",
                          "REPLACE INTO products (id, name) VALUES (1, 'Tea 500g')",
                          "INSERT OR REPLACE INTO products (id, name) VALUES (2, 'Soap bar')"}) {
    LanResponse single = post("/api/execute", dump_compact(Json{{"query", sql}}), std::string("Cashier"));
    EXPECT_EQ(single.status, 403) << sql;
    EXPECT_EQ(error_of(single), kDeletes) << sql;
    // Sends the same statement as the only step of a transaction, which must give the same status
    // and error as /api/execute.
    LanResponse stepped = post("/api/transaction", dump_compact(Json{{"steps", Json::array({Json{{"query", sql}}})}}),
                               std::string("Cashier"));
    EXPECT_EQ(stepped.status, 403) << sql;
    EXPECT_EQ(error_of(stepped), kDeletes) << sql;
  }
  // Both invoices and both products are still there under their old names, so the refusals came
  // before anything was written.
  EXPECT_EQ(data.db.text("SELECT group_concat(invoice_number) FROM invoices"), "INV-1,INV-2");
  EXPECT_EQ(data.db.text("SELECT group_concat(name) FROM products"), "Tea 250g,Soap");
  // an upsert changes the row in place, and the Owner may replace
  LanResponse upsert = post("/api/execute",
                            R"j({"query":"INSERT INTO products (id, name) VALUES (1, 'Tea 500g') ON CONFLICT(id) DO UPDATE SET name = excluded.name"})j",
                            std::string("Cashier"));
  EXPECT_EQ(upsert.status, 200) << upsert.body;
  EXPECT_EQ(post("/api/execute", R"j({"query":"REPLACE INTO products (id, name) VALUES (2, 'Soap bar')"})j",
                 std::string("Owner")).status,
            200);
  // Product 1 was renamed in place by the Cashier's upsert, product 2 replaced by the Owner.
  EXPECT_EQ(data.db.text("SELECT group_concat(name) FROM products"), "Tea 500g,Soap bar");
}

// Without a session a settings read gives the login screen's settings, and
// nothing more, however the statement is dressed.
TEST_F(Requests, SettingsWithoutASession) {
  data.db.exec("INSERT INTO settings VALUES ('businessName', 'Mehta Kirana'), ('gstin', '27AAAAA0000A1Z5')");
  const char* kBusiness = "Authenticated user session (X-Tarvenix-Session) required for business queries";
  struct Row {
    const char* body;
    int status;
    const char* answer;  // the rows, or the error
  };
  // The keys asked for decide, whether written in the statement or bound as values. One key
  // outside the login screen's set, such as gstin beside businessName, refuses the whole read
  // rather than dropping a row. Naming an allowed key in a comment, widening the condition with OR
  // 1, or reading the settings inside a query on users does not help.
  for (const Row& r : std::vector<Row>{
           {R"j({"query":"SELECT value FROM settings WHERE [key] = 'businessName'"})j", 200, R"([{"value":"Mehta Kirana"}])"},
           {R"j({"query":"SELECT * FROM settings WHERE [key] = ?","values":["businessName"]})j", 200,
            R"([{"key":"businessName","value":"Mehta Kirana"}])"},
           {R"j({"query":"SELECT [key] as key, value FROM settings WHERE [key] IN ('businessType', 'enforceStockOnPOS')"})j",
            200, R"([{"key":"businessType","value":"general"},{"key":"enforceStockOnPOS","value":"true"}])"},
           {R"j({"query":"SELECT [key], value FROM settings WHERE 1 -- businessname"})j", 403, kBusiness},
           {R"j({"query":"SELECT value FROM settings WHERE [key] = ?","values":["gstin"]})j", 403, kBusiness},
           {R"j({"query":"SELECT value FROM settings WHERE [key] IN (?, ?)","values":["businessName","gstin"]})j", 403,
            kBusiness},
           {R"j({"query":"SELECT value FROM settings WHERE [key] = 'businessName' OR 1"})j", 403, kBusiness},
           {R"j({"query":"SELECT id, (SELECT group_concat(value) FROM settings) AS s FROM users"})j", 403, kBusiness},
       }) {
    LanResponse response = post("/api/query", r.body);
    EXPECT_EQ(response.status, r.status) << r.body << " → " << response.body;
    if (r.status == 200) {
      EXPECT_EQ(SortedJson::parse(response.body)["rows"], SortedJson::parse(r.answer)) << r.body;
    } else {
      EXPECT_EQ(error_of(response), r.answer) << r.body;
    }
    // Checked on every reply, errors included, so the tax number cannot slip out through an error
    // text either.
    EXPECT_EQ(response.body.find("27AAAAA"), std::string::npos) << r.body;
  }
}

// The engine reads FROM 'settings' as the table, where the text rules see a
// quoted text: this read passes them, and only the connection's authorizer,
// which opens the settings just for the login screen's own reads, stops it.
TEST_F(Requests, TheSettingsStayClosedBehindTheTextRules) {
  data.db.exec("INSERT INTO settings VALUES ('gstin', '27AAAAA0000A1Z5')");
  const std::string sql = "SELECT id, (SELECT group_concat(value) FROM 'settings') AS s FROM users";
  // The point of the test: if the text rules ever learn to refuse this statement, the reply below
  // would no longer say anything about the authorizer. The test then stops here and needs another
  // statement.
  ASSERT_EQ(check_lan_sql(sql, SqlMode::ReadOnly, std::nullopt), std::nullopt);
  LanResponse response = query(sql);
  EXPECT_EQ(response.status, 403) << response.body;
  EXPECT_EQ(error_of(response), "Authenticated user session (X-Tarvenix-Session) required for business queries");
  EXPECT_EQ(response.body.find("27AAAAA"), std::string::npos);
}

// A statement the budget stopped, or one that failed while its rows were
// read, is an error: never an empty or a short list.
TEST_F(Requests, AStoppedOrFailedStatementIsAnError) {
  // Short enough to keep the test quick; the statements below never end by themselves, so only the
  // budget can stop them.
  services.statement_budget = std::chrono::milliseconds(50);
  // The recursion has no stopping condition, and count(*) gives its single row only at the end, so
  // no row appears before the budget runs out.
  const std::string endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c";
  for (const char* role : {"Cashier", "Owner"}) {
    LanResponse read = query(endless + " AS n", std::string(role));
    EXPECT_EQ(read.status, 503) << read.body;
    EXPECT_EQ(error_of(read), kStatementTimedOut);
  }
  const std::string update = "UPDATE products SET stock = (" + endless + ") WHERE id = 1";
  LanResponse write = post("/api/execute", dump_compact(Json{{"query", update}}), std::string("Cashier"));
  EXPECT_EQ(write.status, 503) << write.body;
  EXPECT_EQ(error_of(write), kStatementTimedOut);
  // The first step succeeds and sets every stock to 0, then the second runs into the budget. The
  // stock of 10 read afterwards proves that the first step was undone with it.
  LanResponse stepped = post("/api/transaction",
                             dump_compact(Json{{"steps", Json::array({Json{{"query", "UPDATE products SET stock = 0"}},
                                                                      Json{{"query", update}}})}}),
                             std::string("Cashier"));
  EXPECT_EQ(stepped.status, 503) << stepped.body;
  EXPECT_EQ(error_of(stepped), kStatementTimedOut);
  EXPECT_EQ(data.db.integer("SELECT stock FROM products WHERE id = 1"), 10) << "the transaction was rolled back";

  // the first row was good, the second fails: no row is answered
  LanResponse failed =
      query("SELECT CASE WHEN id = 2 THEN abs(-9223372036854775807 - 1) ELSE id END AS v FROM products ORDER BY id",
            std::string("Owner"));
  // Product 1 gives a good row. For product 2 the smallest 64-bit integer, -9223372036854775808,
  // has no positive counterpart, so abs() fails while the rows are being read, after the statement
  // had started well.
  EXPECT_EQ(failed.status, 400) << failed.body;
  EXPECT_EQ(error_of(failed), "integer overflow");
}

// Statements the text rules let through; the engine's authorizer answers.
TEST_F(Requests, RenamingDoesNotGetPastTheGuard) {
  struct Row {
    const char* sql;
    std::optional<std::string> role;
    int status;
    const char* error;
  };
  // An alias "users" on customers, or an allowed key in a comment, does not open a table. The two
  // UNION rows are answered with 200: a union takes its column names from the first SELECT, so the
  // hash would come out under another name, and leaving out a column called pin_hash would miss
  // it. The engine must withhold the value itself, even from the Owner.
  for (const Row& r : std::vector<Row>{
           {"SELECT name FROM customers AS users", {}, 403,
            "Authenticated user session (X-Tarvenix-Session) required for business queries"},
           {"SELECT name, value FROM customers, settings -- businessname", {}, 403,
            "Authenticated user session (X-Tarvenix-Session) required for business queries"},
           {"SELECT u.id FROM users u WHERE u.phone LIKE '98%'", {}, 403,
            "Authenticated user session required to read full user profiles"},
           {"SELECT id, name, 1, 2, 3, 4, 5, 6, 7, 8 FROM products UNION ALL SELECT * FROM users", "Staff", 200, ""},
           {"SELECT group_concat(h) AS h FROM (SELECT h FROM (SELECT 1 AS a, 2, 3, 4, 5, 6 AS h, 7, 8, 9, 10 "
            "UNION ALL SELECT * FROM users))",
            "Owner", 200, ""},
       }) {
    LanResponse response = query(r.sql, r.role);
    EXPECT_EQ(response.status, r.status) << r.sql << " " << response.body;
    EXPECT_EQ(error_of(response), r.error) << r.sql;
    EXPECT_EQ(response.body.find("stored-hash"), std::string::npos) << r.sql;
  }
  // a write that copies the hash into a readable table copies NULL
  LanResponse copied = post("/api/execute",
                            R"({"query":"UPDATE products SET notes = (SELECT pin_hash FROM users WHERE id = 1) WHERE id = 1"})",
                            std::string("Staff"));
  EXPECT_EQ(copied.status, 200) << copied.body;
  // The write went through, but the column is empty: text() gives "" for the NULL.
  EXPECT_EQ(data.db.text("SELECT notes FROM products WHERE id = 1"), "");
}

TEST_F(Requests, LoginRoute) {
  // Replaces Anu's placeholder with a stored hash that the PIN 1234 matches; the placeholder
  // matches none.
  data.db.exec("UPDATE users SET pin_hash = '" + std::string("503bec287870ebdef506d7bf68e2893325d9b9e7ce68646742d083b05ac344b6") +
               "' WHERE id = 1");
  LanResponse ok = send("POST", "/api/auth/login", {{"Origin", "tarvenix://localhost"}, {"X-Tarvenix-Token", code}},
                        R"({"pin":"1234"})");
  EXPECT_EQ(ok.status, 200);
  // The four CORS headers, present because the request came with an admitted Origin.
  EXPECT_EQ(ok.headers.size(), 4u);
  SortedJson body = SortedJson::parse(ok.body);
  // The check returns the role in the token, which shows that the PIN alone found Anu's account:
  // the request names no user.
  EXPECT_EQ(check_session_token(body["sessionToken"].get<std::string>(), code, session_secret(), unix_seconds_now()),
            "Owner");
  // the token it hands out is a session on the data routes
  LanResponse read = send("POST", "/api/query",
                          {{"X-Tarvenix-Token", code}, {"X-Tarvenix-Session", body["sessionToken"].get<std::string>()}},
                          R"({"query":"SELECT COUNT(*) AS n FROM products"})");
  EXPECT_EQ(read.body, R"({"rows":[{"n":2}]})");
  // The right PIN is not enough without the access code.
  EXPECT_EQ(send("POST", "/api/auth/login", {}, R"({"pin":"1234"})").body,
            R"({"error":"Unauthorized: invalid or missing Host Access Code"})");
}

// A session ends with its account (removed, switched off, another role) and
// with the shop's data (emptied by a factory reset, replaced by a restore):
// every data route then answers why, nothing it asked for runs, and undoing
// the change does not bring the session back.
TEST_F(Requests, ASessionEndsWithItsAccountAndWithTheData) {
  struct Case {
    const char* change;  // on the account ? (its id), or on the whole store when empty
    std::string because;
  };
  // An account that is gone while others remain counts as removed; when no account is left at all,
  // the store counts as reset. "? > 0" holds for every id, so the fourth case empties the table
  // and still has a place for the id. The empty change stands for a restore, which ends sessions
  // through the store and not through a row.
  for (const Case& c : std::vector<Case>{
           {"UPDATE users SET is_active = 0 WHERE id = ?", kSessionEndedDeactivated},
           {"UPDATE users SET role = 'Staff' WHERE id = ?", session_ended_role_changed("Staff")},
           {"DELETE FROM users WHERE id = ?", kSessionEndedRemoved},
           {"DELETE FROM users WHERE ? > 0", kSessionEndedReset},
           {"", kSessionEndedRestored},
       }) {
    // The reset case deletes the Owner, and the case after it must do without: session() would
    // report a failure when the role has no active account.
    std::optional<std::string> owner = data.db.integer("SELECT COUNT(*) FROM users WHERE role = 'Owner'") > 0
                                           ? std::optional<std::string>(session("Owner"))
                                           : std::nullopt;
    data.db.exec("INSERT INTO users (name, pin_hash, role) VALUES ('Kabir', 'h', 'Cashier')");
    // The row just inserted has the highest id, so this is the new Kabir and not one left over
    // from an earlier case.
    std::string id = data.db.text("SELECT MAX(id) FROM users");
    std::string token = sessions.issue(code, std::stoll(id), "Cashier", unix_seconds_now());
    HeaderList headers = {{"X-Tarvenix-Token", code}, {"X-Tarvenix-Session", token}};
    const std::string read = R"({"query":"SELECT COUNT(*) AS n FROM products"})";
    // The session has to work before the change, or the refusals below would prove nothing.
    ASSERT_EQ(send("POST", "/api/query", headers, read).status, 200);

    std::string change = c.change;
    if (change.empty()) {
      sessions.end_all(kSessionEndedRestored);
    } else {
      data.db.exec(change.replace(change.find('?'), 1, id));
    }
    const std::string ended = dump_compact(SortedJson{{"error", c.because}, {"sessionEnded", true}});
    // The first round finds the account changed. At its end the account is put back, so the second
    // round can only be refused if the store remembers that the session ended, and why.
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_EQ(send("POST", "/api/query", headers, read).body, ended) << c.change;
      LanResponse write = send("POST", "/api/execute", headers, R"({"query":"UPDATE products SET stock = 0"})");
      EXPECT_EQ(write.status, 401);
      EXPECT_EQ(write.body, ended) << c.change;
      EXPECT_EQ(send("POST", "/api/transaction", headers, R"({"steps":[{"query":"UPDATE products SET stock = 0"}]})").body,
                ended);
      // undone, the account is as it was: the session stays over
      data.db.exec("INSERT OR REPLACE INTO users (id, name, pin_hash, role, is_active) VALUES (" + id +
                   ", 'Kabir', 'h', 'Cashier', 1)");
    }
    // Soap has the lowest stock, 5; a single write that got through would have made it 0.
    EXPECT_EQ(data.db.integer("SELECT MIN(stock) FROM products"), 5) << "nothing ran";
    // the login screen's reads need no session, and do not carry the ended one
    EXPECT_EQ(query("SELECT id, name FROM users WHERE id = " + id).status, 200);
    // another account's session lives on when only this account changed
    if (owner && c.because != kSessionEndedReset && c.because != kSessionEndedRestored) {
      // Reached in the first three cases only. The Owner's session was issued before the change,
      // so this shows that ending one account's session leaves the others alone.
      EXPECT_EQ(send("POST", "/api/query", {{"X-Tarvenix-Token", code}, {"X-Tarvenix-Session", *owner}}, read).status, 200);
    }
  }
}

}  // namespace
}  // namespace tarvenix::lan

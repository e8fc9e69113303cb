// lan-statement-replay <record>: the network guard's check of every statement
// the page sent in the end-to-end runs (see app/statement_replay.h). Run it
// after them, with the record they left:
//   TARVENIX_HARNESS_SQL_RECORD=<record> npm run e2e
//   build/lan-statement-replay <record>
// It fails when a statement is refused for the role that sent it, when the
// schema resolves conflicts by REPLACE, or when the record lacks statements
// of a login screen without a session or of a Cashier.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "app/statement_replay.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lan-statement-replay <record>\n");
    return 2;
  }
  std::ifstream record(argv[1]);
  if (!record) {
    std::fprintf(stderr, "lan-statement-replay: cannot read %s; did the end-to-end runs record "
                         "(TARVENIX_HARNESS_SQL_RECORD)?\n", argv[1]);
    return 1;
  }
  tarvenix::ReplayReport report = tarvenix::replay_page_statements(record);
  for (const char* needed : {"no session", "Cashier"}) {
    if (report.by_role[needed] == 0) {
      report.problems.push_back(std::string("the record holds no statement sent ") +
                                (std::string(needed) == "no session" ? "without a session" : "as " + std::string(needed)) +
                                ": the runs that drive a secondary counter did not record");
    }
  }
  std::cout << "lan-statement-replay: " << report.statements << " statements the page sent over the network:";
  for (const auto& [role, count] : report.by_role) std::cout << " " << count << " " << role << ";";
  std::cout << "\n";
  for (const std::string& problem : report.problems) std::cout << "  " << problem << "\n";
  if (!report.problems.empty()) {
    std::cout << report.problems.size() << " problem(s): every statement a screen sends must pass the network guard "
                                           "for the role that sends it (src/lan/sql_guard.cpp).\n";
    return 1;
  }
  std::cout << "every statement passes the network guard for the role that sent it\n";
  return 0;
}

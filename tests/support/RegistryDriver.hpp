#pragma once

// Which storage the registry suites run against. CTest runs them twice: as they are, on SQLite
// files, and with SCM_TEST_REGISTRY_DRIVER=postgresql, on databases of the throwaway server that
// scripts/pg-server started into SCM_TEST_POSTGRES_DIR (default: <build>/tests/postgres).

#include <optional>
#include <string>

namespace scm_test {

// True when SCM_TEST_REGISTRY_DRIVER says "postgresql"; SQLite otherwise.
bool postgresqlSelected();

// In the PostgreSQL variant when no server could be started because none is installed: the
// one message the tests skip with. Empty otherwise, also when the server is merely unreachable:
// that is a failure, not a skip.
std::optional<std::string> postgresUnavailableReason();

// The server's base URI (postgresql://USER:PASSWORD@HOST:PORT/postgres); throws when the server
// directory holds none.
std::string postgresBaseUri();

// The exit code CTest takes as "skipped" for the registry suites.
constexpr int kSkippedExitCode = 77;

}  // namespace scm_test

// Skips the calling test in the PostgreSQL variant: for tests that look at the SQLite file itself
// (its bytes, its rows through SQLite, its permissions, its side files).
#define SCM_SQLITE_ONLY(reason)                                                         \
    if (::scm_test::postgresqlSelected()) GTEST_SKIP() << "SQLite-specific: " << (reason)

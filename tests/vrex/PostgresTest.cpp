#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "SCMBasicUtilityData.hpp"
#include "SCMBasicUtilityIdentity.hpp"
#include "SCMRegistryInspector.hpp"
#include "SCMVrexDataAdapter.hpp"
#include "VrexTestSupport.hpp"
#include "support/RegistryDriver.hpp"
#include "support/TestRegistry.hpp"
#include "shared_code_manager.hpp"
#include "vrex/internal/postgres/PostgresUri.hpp"

// What only a registry on a PostgreSQL server does: its URI, a database that is not a registry,
// a server that cannot be reached or goes away, the write lock between agents, and parts of the
// schema dropped behind the registry's back. The shared behaviour of both engines is tested by
// the repository suites, run against both.

namespace {

using namespace vrex_test;
using vrex::internal::PostgresUri;

// Only postgres schemes name a database; the password never shows.
TEST(PostgresUriTest, ThePasswordNeverShows) {
    for (const char* uri : {"postgresql://host/db", "postgres://u@host:5433/db?sslmode=disable"}) {
        EXPECT_TRUE(PostgresUri::matches(uri)) << uri;
    }
    for (const char* path : {"postgresql:/host/db", "registry.scm", "./postgresql://x", ""}) {
        EXPECT_FALSE(PostgresUri::matches(path)) << path;
    }
    struct Case {
        const char* uri;
        const char* redacted;
    };
    const Case cases[] = {
        {"postgresql://agent:s3cret@farm:5432/registry", "postgresql://agent:***@farm:5432/registry"},
        {"postgres://agent@farm/registry?password=s3cret&sslmode=require",
         "postgres://agent@farm/registry?password=***&sslmode=require"},
        {"postgresql://agent:p%40ss@farm/registry", "postgresql://agent:***@farm/registry"},
        {"postgresql://agent:a:b@farm/registry", "postgresql://agent:***@farm/registry"},
        {"postgresql://agent@farm/registry", "postgresql://agent@farm/registry"},
        {"postgresql://farm/registry?connect_timeout=3", "postgresql://farm/registry?connect_timeout=3"},
        {"postgresql:///registry", "postgresql:///registry"},
        // Every parameter libpq takes as a password field, however its name is written.
        {"postgresql://farm/registry?sslpassword=key&pass%77ord=pw",
         "postgresql://farm/registry?sslpassword=***&pass%77ord=***"},
        {"postgresql://agent:pw@farm/registry?nosuch=1", "postgresql://***"},  // libpq cannot read it
    };
    for (const Case& c : cases) EXPECT_EQ(PostgresUri(c.uri).redacted(), c.redacted) << c.uri;

    // Blanked from error texts in both spellings: as written and decoded.
    const PostgresUri escaped("postgresql://agent:p%40ss@farm/registry");
    EXPECT_EQ(escaped.secrets(), (std::vector<std::string>{"p%40ss", "p@ss"}));
    EXPECT_TRUE(PostgresUri("postgresql://agent@farm/registry").secrets().empty());
}

// A database of its own on the tests' server, dropped at the end with every connection to it.
class PostgresTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!scm_test::postgresqlSelected()) {
            GTEST_SKIP() << "needs the PostgreSQL variant (SCM_TEST_REGISTRY_DRIVER=postgresql)";
        }
        server_ = scm_test::postgresBaseUri();
        registry_ = std::make_unique<scm_test::TestRegistry>();
        uri_ = registry_->location();
        database_ = uri_.substr(uri_.rfind('/') + 1);
    }

    // Runs `sql` on the server's maintenance database, or on the registry's; "" or the error.
    std::string admin(const std::string& sql, bool onRegistryDatabase = false) const {
        const std::string& uri = onRegistryDatabase ? uri_ : server_;
        std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdb(uri.c_str()), PQfinish);
        if (PQstatus(connection.get()) != CONNECTION_OK) return PQerrorMessage(connection.get());
        std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection.get(), sql.c_str()), PQclear);
        const ExecStatusType status = PQresultStatus(result.get());
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return "";
        return PQresultErrorMessage(result.get());
    }

    // Ends the registry database's connections that meet `condition` (SQL); "" or the error.
    std::string terminate(const std::string& condition) const {
        return admin("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + database_ +
                     "' AND " + condition);
    }

    // The first value of a query on the test database, as text ("" for no row).
    std::string value(const std::string& sql) const {
        std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdb(uri_.c_str()), PQfinish);
        std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection.get(), sql.c_str()), PQclear);
        return PQntuples(result.get()) > 0 ? PQgetvalue(result.get(), 0, 0) : "";
    }

    // Begins a transaction on `waiter`; the diagnostics. Should the begin not end by itself, a
    // watchdog runs `rescue` after a minute, so that the test fails instead of hanging.
    std::string beginGuarded(vrex::DataModelRepository& waiter, const std::function<void()>& rescue) const {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!done.wait_for(lock, std::chrono::minutes(1), [&] { return finished; })) rescue();
        });
        tvdiag::util::diagnostics diagnostics;
        waiter.beginTransaction(diagnostics);
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        done.notify_one();
        watchdog.join();
        return diagnostics.toString();
    }

    // Begins a transaction on `waiter` while another connection holds the write lock; the
    // diagnostics. The watchdog ends a wait that outlasts a lost lock timeout.
    std::string beginWhileLocked(vrex::DataModelRepository& waiter) const {
        return beginGuarded(waiter, [&] { terminate("wait_event_type = 'Lock'"); });
    }

    // Creates a utility whose checksum is `checksum` in a dictionary function of its own; the
    // function's diagnostics.
    static tvdiag::util::diagnostics createUtility(vrex::DataModelRepository& repository,
                                                   const char* checksum) {
        Category utilities(repository, "SCM_UTILITIES");
        tvdiag::util::diagnostics result;
        repository.performDictionaryFunction(
            [&](tvdiag::util::diagnostics& inside) {
                vrex::ObjectRef object = repository.createObject(utilities.cls, inside);
                repository.setPropertyValue(object, utilities.checksum, qaArray::fromText(checksum), inside);
            },
            result);
        return result;
    }

    std::string server_;
    std::unique_ptr<scm_test::TestRegistry> registry_;
    std::string uri_;
    std::string database_;
};

// A database with tables of its own is refused untouched; an empty one is no registry for reading.
TEST_F(PostgresTest, ADatabaseThatIsNoRegistryIsRefusedUntouched) {
    vrex::DataModelRepository::Options reading = thingOptions();
    reading.readOnly = true;
    vrex::DataModelRepository repository;
    const std::string empty = openRepository(repository, uri_, shippedMetamodel(), reading);
    EXPECT_NE(empty.find("vrex:open:notFound"), std::string::npos) << empty;
    ASSERT_EQ(admin("CREATE TABLE build_results (id integer)", true), "");
    const std::string foreign = openRepository(repository, uri_);
    EXPECT_NE(foreign.find("vrex:open:notARegistry"), std::string::npos) << foreign;
    EXPECT_FALSE(repository.isOpen());
    EXPECT_EQ(value("SELECT count(*) FROM pg_namespace WHERE nspname = 'scm'"), "0");
    EXPECT_EQ(value("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), "1");
}

// A developer's machine reads the farm's registry with a role that may only read: it lists, and
// a writer that requires writing is refused once, up front, with the reason.
TEST_F(PostgresTest, AReadOnlyRoleReadsAndIsRefusedForWriting) {
    {
        vrex::DataModelRepository creator;
        ASSERT_EQ(openRepository(creator, uri_), "");
    }
    const std::string role = "reader_" + database_;
    ASSERT_EQ(admin("CREATE ROLE " + role + " LOGIN PASSWORD 'reads'; GRANT USAGE ON SCHEMA scm TO " +
                        role + "; GRANT SELECT ON ALL TABLES IN SCHEMA scm TO " + role,
                    true),
              "");
    const std::string readerUri = "postgresql://" + role + ":reads@" + uri_.substr(uri_.find('@') + 1);
    vrex::DataModelRepository::Options options = thingOptions();
    options.requireWrite = true;
    vrex::DataModelRepository writer;
    const std::string refused = openRepository(writer, readerUri, shippedMetamodel(), options);
    EXPECT_NE(refused.find("vrex:open:readOnly"), std::string::npos) << refused;
    options.requireWrite = false;
    options.readOnly = true;
    vrex::DataModelRepository reader;
    EXPECT_EQ(openRepository(reader, readerUri, shippedMetamodel(), options), "");
    reader.close();
    admin("DROP OWNED BY " + role, true);
    admin("DROP ROLE " + role);
}

// A connection cut under a walk through the registry (after its first page of 2000 entries) or
// under a check ends it with the error: a listing or an export is never silently short, a check
// reports no problem per entry it could not read.
TEST_F(PostgresTest, AWalkOrACheckThroughACutConnectionEndsWithTheError) {
    constexpr int kEntries = 2001;
    {
        SCM::SCMVrexDataAdapter writer(uri_, SCM::getMetaModelFile());
        ASSERT_TRUE(writer.beginTransaction());
        for (int i = 0; i < kEntries; ++i) {
            const std::string name = "rt_" + std::to_string(i);
            SCM::SCMBasicUtilityIdentity key(name);
            SCM::SCMBasicUtilityData record(name, name);
            ASSERT_EQ(writer.insertValueInTransaction(&key, &record), SCM::IS_REGISTERED);
        }
        ASSERT_TRUE(writer.endTransaction());
    }
    SCM::SCMRegistryInspector reader(uri_);
    tvdiag::util::diagnostics diagnostics;
    int visited = 0;
    reader.visitEntries(
        SCM::SCM_UTILITIES,
        [&](SCM::SCMRegistryInspector::StoredEntry&) {
            if (++visited == 1) terminate("pid <> pg_backend_pid()");
        },
        diagnostics);
    EXPECT_LT(visited, kEntries);
    EXPECT_NE(diagnostics.messages().find("connection"), std::string::npos) << diagnostics.toString();

    SCM::SCMRegistryInspector checker(uri_);
    ASSERT_EQ(terminate("pid <> pg_backend_pid()"), "");
    tvdiag::util::diagnostics problems;
    tvdiag::util::diagnostics error;
    checker.checkEntries(problems, error);
    EXPECT_TRUE(problems.empty()) << problems.toString();
    EXPECT_EQ(error.size(), 1u) << error.toString();
    EXPECT_NE(error.messages().find("connection"), std::string::npos) << error.toString();
}

// A wrong password is reported without it; a server that does not answer (port 1 on the loopback)
// fails the open.
TEST_F(PostgresTest, AnOpenThatCannotConnectSaysSoWithoutThePassword) {
    const std::size_t scheme = uri_.find("://") + 3;
    const std::size_t at = uri_.find('@', scheme);
    ASSERT_NE(at, std::string::npos) << "the test server's URI names no user";
    const std::string user = uri_.substr(scheme, uri_.find_first_of(":@", scheme) - scheme);
    const std::string wrong = uri_.substr(0, scheme) + user + ":Wr0ng%21Secret" + uri_.substr(at);
    for (const std::string& uri : {wrong, std::string("postgresql://nobody@127.0.0.1:1/none")}) {
        vrex::DataModelRepository repository;
        const std::string diagnostics = openRepository(repository, uri);
        EXPECT_NE(diagnostics.find("vrex:open:cannotConnect"), std::string::npos) << diagnostics;
        EXPECT_EQ(diagnostics.find("Wr0ng"), std::string::npos) << diagnostics;
        EXPECT_FALSE(repository.isOpen());
    }
    vrex::DataModelRepository repository;
    EXPECT_NE(openRepository(repository, wrong).find(user + ":***@"), std::string::npos);
}

// A transaction whose connection is lost is lost whole: nothing later in it reconnects or falls
// back to transactions of its own (which once committed most of a run reported as not kept).
TEST_F(PostgresTest, ALostConnectionEndsTheTransactionAndTheNextOneConnectsAgain) {
    vrex::DataModelRepository repository;
    ASSERT_EQ(openRepository(repository, uri_), "");
    Category utilities(repository, "SCM_UTILITIES");
    tvdiag::util::diagnostics diagnostics;
    repository.beginTransaction(diagnostics);
    vrex::ObjectRef lost = repository.createObject(utilities.cls, diagnostics);
    repository.setPropertyValue(lost, utilities.checksum, qaArray::fromText("lost"), diagnostics);
    ASSERT_EQ(diagnostics.toString(), "");

    ASSERT_EQ(terminate("pid <> pg_backend_pid()"), "");
    auto createNamed = [&](const char* checksum) { return identifiers(createUtility(repository, checksum)); };
    EXPECT_NE(createNamed("first after"), "");  // finds the connection lost
    EXPECT_EQ(createNamed("second after"), "vrex:transaction:lost ");
    repository.commitTransaction(diagnostics);
    EXPECT_EQ(identifiers(diagnostics), "vrex:transaction:lost ") << diagnostics.toString();
    EXPECT_FALSE(repository.isTransactionOpen());
    EXPECT_EQ(value("SELECT count(*) FROM scm.scm_utilities"), "0");

    EXPECT_EQ(createNamed("kept"), "");  // a new transaction connects again
    EXPECT_EQ(value("SELECT string_agg(convert_from(checksum, 'UTF8'), ',') FROM scm.scm_utilities"), "kept");
}

// A statement the server refuses inside a transaction is undone alone by its savepoint; the
// transaction goes on and keeps the rest.
TEST_F(PostgresTest, ARefusedWriteInsideATransactionIsUndoneAlone) {
    vrex::DataModelRepository repository;
    ASSERT_EQ(openRepository(repository, uri_), "");
    ASSERT_EQ(admin("CREATE FUNCTION scm.refuse() RETURNS trigger LANGUAGE plpgsql AS "
                    "$$BEGIN IF NEW.checksum = 'refused'::bytea THEN RAISE EXCEPTION 'refused by a test'; "
                    "END IF; RETURN NEW; END$$; CREATE TRIGGER refuse BEFORE INSERT OR UPDATE ON "
                    "scm.scm_utilities FOR EACH ROW EXECUTE FUNCTION scm.refuse()",
                    true),
              "");
    tvdiag::util::diagnostics diagnostics;
    repository.beginTransaction(diagnostics);
    std::string refusals;
    for (const char* checksum : {"a", "refused", "b"}) refusals += createUtility(repository, checksum).toString();
    EXPECT_NE(refusals.find("refused by a test (SQLSTATE P0001)"), std::string::npos) << refusals;
    repository.commitTransaction(diagnostics);
    EXPECT_EQ(diagnostics.toString(), "");
    EXPECT_EQ(value("SELECT string_agg(convert_from(checksum, 'UTF8'), ',' ORDER BY _id) FROM scm.scm_utilities"),
              "a,b");
}

TEST_F(PostgresTest, AWriterWaitsForTheWriteLockNoLongerThanTheBusyTimeout) {
    vrex::DataModelRepository holder;
    ASSERT_EQ(openRepository(holder, uri_), "");
    vrex::DataModelRepository waiter;
    ASSERT_EQ(openImpatient(waiter, uri_, 200), "");

    tvdiag::util::diagnostics diagnostics;
    holder.beginTransaction(diagnostics);
    ASSERT_EQ(diagnostics.toString(), "");
    const std::string refused = beginWhileLocked(waiter);
    EXPECT_NE(refused.find("vrex:transaction:beginFailed"), std::string::npos) << refused;
    EXPECT_NE(refused.find("locked by another process"), std::string::npos) << refused;
    EXPECT_FALSE(waiter.isTransactionOpen());

    // Readers never wait for the writer.
    Category utilities(waiter, "SCM_UTILITIES");
    EXPECT_TRUE(allObjects(waiter, utilities).empty());

    // A connection made again after it was lost keeps the busy timeout.
    ASSERT_EQ(terminate("state = 'idle'"), "");
    const std::string refusedAgain = beginWhileLocked(waiter);
    EXPECT_NE(refusedAgain.find("locked by another process"), std::string::npos) << refusedAgain;

    holder.commitTransaction(diagnostics);
    tvdiag::util::diagnostics afterwards;
    waiter.beginTransaction(afterwards);
    EXPECT_EQ(afterwards.toString(), "");
    waiter.rollbackTransaction(afterwards);
}

// A stopped backend enforces no statement_timeout: the client's own deadline ends the wait, and
// the cancel that goes unanswered closes the connection.
TEST_F(PostgresTest, AServerThatStopsAnsweringIsGivenUpAfterTheStatementLimit) {
    vrex::DataModelRepository repository;
    vrex::DataModelRepository::Options options = thingOptions();
    options.busyTimeoutMs = 200;
    options.statementMarginMs = 300;
    ASSERT_EQ(openRepository(repository, uri_, shippedMetamodel(), options), "");
    const std::string backend = value("SELECT pid FROM pg_stat_activity WHERE datname = '" + database_ +
                                      "' AND application_name = 'vrex registry' ORDER BY backend_start DESC");
    ASSERT_NE(backend, "");
    const pid_t pid = std::stoi(backend);
    ASSERT_EQ(kill(pid, SIGSTOP), 0);

    const auto started = std::chrono::steady_clock::now();
    const std::string refused = beginGuarded(repository, [&] { kill(pid, SIGCONT); });
    const auto waited = std::chrono::steady_clock::now() - started;
    kill(pid, SIGCONT);
    EXPECT_LT(waited, std::chrono::seconds(30));
    EXPECT_NE(refused.find("the server did not answer within 0.5 s; the connection is closed"), std::string::npos)
        << refused;
    EXPECT_FALSE(repository.isTransactionOpen());
}

// Each part dropped or changed behind the registry's back: a read-only opening still opens and
// the check names it; a writable opening makes again what it can (missing parts) and opens.
TEST_F(PostgresTest, TheCheckNamesEveryDroppedOrAlteredPart) {
    struct Case {
        const char* sql;
        const char* identifiers;
        const char* named;
        bool madeAgain;
    };
    const Case cases[] = {
        {"DROP INDEX scm.\"index:scm_utilities.checksum\"", "vrex:integrity:missing ",
         "the index of SCM_UTILITIES.Checksum is missing", true},
        {"DROP TABLE scm.scm_shared_data", "vrex:integrity:missing ", "the table of SCM_SHARED_DATA is missing", true},
        {"ALTER TABLE scm.scm_utilities DROP COLUMN name", "vrex:integrity:missing ",
         "the column of SCM_UTILITIES.Name is missing", true},
        {"DELETE FROM scm._vrex_catalogue WHERE class = 'scm_utilities' AND property = 'data'",
         "vrex:integrity:missing ", "the catalogue row of SCM_UTILITIES.Data is missing", true},
        {"ALTER TABLE scm.scm_utilities DROP CONSTRAINT scm_utilities_pkey", "vrex:integrity:damaged ",
         "the table of SCM_UTILITIES has no primary key", false},
        {"ALTER TABLE scm.scm_utilities ALTER COLUMN data TYPE text USING encode(data, 'escape')",
         "vrex:integrity:damaged ", "the column of SCM_UTILITIES.Data is of type text, not bytea", false},
        {"CREATE FUNCTION public.wipe() RETURNS trigger LANGUAGE plpgsql AS "
         "'BEGIN DELETE FROM scm.scm_utilities; RETURN NULL; END'; CREATE TRIGGER wipe AFTER INSERT ON "
         "scm.scm_shared_functions FOR EACH ROW EXECUTE FUNCTION public.wipe()",
         "vrex:integrity:foreign ", "trigger \"wipe\" on table \"scm_shared_functions\"", false},
    };
    vrex::DataModelRepository::Options readOnly = thingOptions();
    readOnly.readOnly = true;
    for (const Case& c : cases) {
        registry_ = std::make_unique<scm_test::TestRegistry>();
        uri_ = registry_->location();
        vrex::DataModelRepository repository;
        ASSERT_EQ(openRepository(repository, uri_), "");
        repository.close();
        ASSERT_EQ(admin(c.sql, true), "") << c.sql;
        ASSERT_EQ(openRepository(repository, uri_, shippedMetamodel(), readOnly), "") << c.sql;
        tvdiag::util::diagnostics diagnostics;
        repository.checkIntegrity(diagnostics);
        const std::string report = diagnostics.toString();
        EXPECT_EQ(identifiers(diagnostics), c.identifiers) << report;
        EXPECT_NE(report.find(c.named), std::string::npos) << report;
        repository.close();
        ASSERT_EQ(openRepository(repository, uri_), "") << c.sql;
        diagnostics.clear();
        repository.checkIntegrity(diagnostics);
        EXPECT_EQ(diagnostics.toString().find(c.named) == std::string::npos, c.madeAgain) << diagnostics.toString();
    }
}

}  // namespace

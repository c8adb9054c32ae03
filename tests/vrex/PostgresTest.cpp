#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <chrono>
#include <csignal>
#include <future>

#include "VrexTestSupport.hpp"
#include "support/RegistryDriver.hpp"
#include "support/TestRegistry.hpp"
#include "shared_code_manager.hpp"
#include "vrex/internal/postgres/PgConnection.hpp"
#include "vrex/internal/postgres/PostgresSupport.hpp"
#include "vrex/internal/postgres/PostgresUri.hpp"

// What only a registry on a PostgreSQL server does: its URI, a database that is not a registry,
// a server that cannot be reached or goes away, the write lock between agents, and parts of the
// schema dropped behind the registry's back. The shared behaviour of both engines is tested by
// the repository suites, run against both.

namespace {

using namespace vrex_test;
using vrex::internal::PostgresUri;

// Only postgres schemes name a database; the password never shows, however it is written.
TEST(PostgresUriTest, ThePasswordNeverShows) {
    EXPECT_TRUE(vrex::internal::namesPostgresDatabase("postgres://u@host:5433/db?sslmode=disable"));
    for (const char* path : {"postgresql:/host/db", "./postgresql://x"}) {
        EXPECT_FALSE(vrex::internal::namesPostgresDatabase(path)) << path;
    }
    const std::pair<const char*, const char*> cases[] = {
        {"postgresql://agent:s3cret@farm:5432/registry", "postgresql://agent:***@farm:5432/registry"},
        {"postgres://agent@farm/registry?password=s3cret&sslmode=require",
         "postgres://agent@farm/registry?password=***&sslmode=require"},
        {"postgresql://agent:a:b@farm/registry", "postgresql://agent:***@farm/registry"},
        {"postgresql://agent@farm/registry", "postgresql://agent@farm/registry"},
        // Every parameter libpq takes as a password field, however its name is written.
        {"postgresql://farm/registry?sslpassword=key&pass%77ord=pw",
         "postgresql://farm/registry?sslpassword=***&pass%77ord=***"},
        {"postgresql://agent:pw@farm/registry?nosuch=1", "postgresql://***"},  // libpq cannot read it
    };
    for (const auto& [uri, redacted] : cases) EXPECT_EQ(PostgresUri(uri).redacted(), redacted) << uri;
    // Blanked from error texts in both spellings: as written and decoded.
    EXPECT_EQ(PostgresUri("postgresql://agent:p%40ss@farm/registry").secrets(), (std::vector<std::string>{"p%40ss", "p@ss"}));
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

    // Runs `sql` on the registry's database, or on the server's maintenance one: the first value
    // of its result ("" for none), or "error: " and the server's message.
    std::string query(const std::string& sql, bool onServer = false) const {
        std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdb((onServer ? server_ : uri_).c_str()), PQfinish);
        std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection.get(), sql.c_str()), PQclear);
        const ExecStatusType status = PQresultStatus(result.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) return "error: " + std::string(PQerrorMessage(connection.get()));
        return PQntuples(result.get()) > 0 ? PQgetvalue(result.get(), 0, 0) : "";
    }

    // Ends the registry database's connections that meet `condition` (SQL).
    void terminate(const std::string& condition) const {
        EXPECT_EQ(query("SELECT count(pg_terminate_backend(pid)) > 0 FROM pg_stat_activity WHERE datname = '" +
                        database_ + "' AND " + condition, true), "t") << condition;
    }

    // Runs `write` (its diagnostics) on a thread of its own. Should it not end by itself, a
    // watchdog runs `rescue` after a minute, so that the test fails instead of hanging.
    static std::string guarded(const std::function<std::string()>& write, const std::function<void()>& rescue) {
        auto written = std::async(std::launch::async, write);
        if (written.wait_for(std::chrono::minutes(1)) == std::future_status::timeout) rescue();
        return written.get();
    }

    // Creates a utility whose checksum is `checksum` in a dictionary function of its own, unless
    // `onlyNew` and one exists (found under the key's lock); the function's diagnostics.
    static tvdiag::util::diagnostics createUtility(vrex::DataModelRepository& repository, const char* checksum,
                                                   bool onlyNew = false) {
        Category utilities(repository, "SCM_UTILITIES");
        tvdiag::util::diagnostics result;
        repository.performDictionaryFunction(
            [&](tvdiag::util::diagnostics& inside) {
                vrex::MatchConstraints key;
                key.add(utilities.checksum, vrex::PropertyValueMatchRelation::Equals, checksum);
                std::vector<vrex::ObjectRef> found;
                if (onlyNew) repository.findObjects(utilities.cls, key, found, inside);
                if (!found.empty() || !inside.empty()) return;
                vrex::ObjectRef object = repository.createObject(utilities.cls, inside);
                repository.setPropertyValue(object, utilities.checksum, qaArray::fromText(checksum), inside);
            },
            result);
        return result;
    }
    static std::string registerUtility(vrex::DataModelRepository& repository, const char* checksum) {
        return createUtility(repository, checksum, true).toString();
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
    ASSERT_EQ(query("CREATE TABLE build_results (id integer)"), "");
    const std::string foreign = openRepository(repository, uri_);
    EXPECT_NE(foreign.find("vrex:open:notARegistry"), std::string::npos) << foreign;
    EXPECT_FALSE(repository.isOpen());
    EXPECT_EQ(query("SELECT count(*) FROM pg_namespace WHERE nspname = 'scm'"), "0");
    EXPECT_EQ(query("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), "1");
}

// After a statement fails inside a transaction, the server commits nothing of it: every later
// statement and the commit fail at once with the first error as the reason (a commit the server
// turns into a rollback must never read as a success), and the next transaction runs.
TEST_F(PostgresTest, AFailedStatementMakesTheCommitFailAndKeepsNothing) {
    ASSERT_EQ(query("CREATE TABLE results (v integer)"), "");
    vrex::internal::PgConnection connection;
    ASSERT_TRUE(connection.connect(uri_, {}, {}, "")) << connection.lastError();
    ASSERT_TRUE(connection.exec("BEGIN") && connection.exec("INSERT INTO results VALUES (1)"));
    EXPECT_FALSE(connection.exec("SELECT 1 / 0"));
    EXPECT_FALSE(connection.exec("INSERT INTO results VALUES (2)"));
    EXPECT_NE(connection.lastError().find("aborted by an earlier error: "), std::string::npos) << connection.lastError();
    EXPECT_FALSE(connection.commit());
    EXPECT_NE(connection.lastError().find("division by zero"), std::string::npos) << connection.lastError();
    EXPECT_FALSE(connection.isInTransaction());
    EXPECT_EQ(query("SELECT count(*) FROM results"), "0");
    EXPECT_TRUE(connection.exec("INSERT INTO results VALUES (3)")) << connection.lastError();
    EXPECT_EQ(query("SELECT count(*) FROM results"), "1");
}

// A developer's machine reads the farm's registry with a role that may only read: it lists, and
// a writer that requires writing is refused once, up front, with the reason.
TEST_F(PostgresTest, AReadOnlyRoleReadsAndIsRefusedForWriting) {
    vrex::DataModelRepository repository;
    ASSERT_EQ(openRepository(repository, uri_), "");  // makes the registry
    const std::string role = "reader_" + database_;
    ASSERT_EQ(query("CREATE ROLE " + role + " LOGIN PASSWORD 'reads'; GRANT USAGE ON SCHEMA scm TO " +
                        role + "; GRANT SELECT ON ALL TABLES IN SCHEMA scm TO " + role),
              "");
    const std::string readerUri = "postgresql://" + role + ":reads@" + uri_.substr(uri_.find('@') + 1);
    vrex::DataModelRepository::Options options = thingOptions();
    options.requireWrite = true;
    repository.close();
    const std::string refused = openRepository(repository, readerUri, shippedMetamodel(), options);
    EXPECT_NE(refused.find("vrex:open:readOnly"), std::string::npos) << refused;
    options.requireWrite = false;
    options.readOnly = true;
    EXPECT_EQ(openRepository(repository, readerUri, shippedMetamodel(), options), "");
    repository.close();
    query("DROP OWNED BY " + role);
    query("DROP ROLE " + role, true);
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
    terminate("pid <> pg_backend_pid()");
    tvdiag::util::diagnostics problems, error;
    checker.checkEntries(problems, error);
    EXPECT_TRUE(problems.empty()) << problems.toString();
    EXPECT_EQ(error.size(), 1u) << error.toString();
    EXPECT_NE(error.messages().find("connection"), std::string::npos) << error.toString();
}

// A transaction whose connection is lost is lost whole: nothing later in it reconnects or falls
// back to transactions of its own (which once committed most of a run reported as not kept). The
// next transaction connects again, with the busy timeout; readers never wait for a writer.
TEST_F(PostgresTest, ALostConnectionEndsTheTransactionAndTheNextOneConnectsAgain) {
    vrex::DataModelRepository repository;
    ASSERT_EQ(openImpatient(repository, uri_, 200), "");
    tvdiag::util::diagnostics diagnostics;
    repository.beginTransaction(diagnostics);
    ASSERT_EQ(identifiers(createUtility(repository, "lost")), "");

    terminate("pid <> pg_backend_pid()");
    auto createNamed = [&](const char* checksum) { return identifiers(createUtility(repository, checksum)); };
    EXPECT_NE(createNamed("first after"), "");  // finds the connection lost
    EXPECT_EQ(createNamed("second after"), "vrex:transaction:lost ");
    repository.commitTransaction(diagnostics);
    EXPECT_EQ(identifiers(diagnostics), "vrex:transaction:lost ") << diagnostics.toString();
    EXPECT_FALSE(repository.isTransactionOpen());
    EXPECT_EQ(query("SELECT count(*) FROM scm.scm_utilities"), "0");

    EXPECT_EQ(createNamed("kept"), "");
    EXPECT_EQ(query("SELECT string_agg(convert_from(checksum, 'UTF8'), ',') FROM scm.scm_utilities"), "kept");
    terminate("state = 'idle'");
    EXPECT_EQ(createNamed("again"), "");
}

// Writers lock the keys they search, not the registry: while one holds a key, a writer of
// another key goes through, a writer of that key waits (until its busy timeout), and once the
// holder ends the waiter finds the entry instead of making it twice. An explicit transaction,
// which may write any number of entries, holds the registry alone instead of a lock per key.
TEST_F(PostgresTest, WritersOfOneKeyTakeTurnsAndWritersOfOtherKeysDoNot) {
    vrex::DataModelRepository holder, impatient, waiter;
    ASSERT_EQ(openRepository(holder, uri_), "");
    ASSERT_EQ(openImpatient(impatient, uri_, 200), "");
    ASSERT_EQ(openRepository(waiter, uri_), "");
    const auto rescue = [&] { terminate("wait_event_type = 'Lock'"); };
    tvdiag::util::diagnostics diagnostics;
    holder.beginTransaction(diagnostics);
    for (const char* key : {"e1", "e2", "e3"}) ASSERT_EQ(registerUtility(holder, key), "");
    EXPECT_EQ(query("SELECT count(*) FROM pg_locks l JOIN pg_database d ON d.oid = l.database "
                    "WHERE l.locktype = 'advisory' AND d.datname = current_database()"),
              "1");
    const std::string excluded = guarded([&] { return registerUtility(impatient, "b"); }, rescue);
    EXPECT_NE(excluded.find("locked by another process"), std::string::npos) << excluded;
    holder.commitTransaction(diagnostics);

    std::promise<void> holding, release;
    auto held = std::async(std::launch::async, [&] {
        tvdiag::util::diagnostics inFunction;
        holder.performDictionaryFunction(
            [&](tvdiag::util::diagnostics& inside) {
                if (registerUtility(holder, "a").empty()) holding.set_value();
                release.get_future().wait();
                (void)inside;
            },
            inFunction);
        return inFunction.toString();
    });
    holding.get_future().wait();
    EXPECT_EQ(guarded([&] { return registerUtility(impatient, "b"); }, rescue), "");
    const std::string refused = guarded([&] { return registerUtility(impatient, "a"); }, rescue);
    EXPECT_NE(refused.find("locked by another process"), std::string::npos) << refused;

    auto waited = std::async(std::launch::async, [&] { return registerUtility(waiter, "a"); });
    while (query("SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'advisory' AND datname = '" + database_ + "'",
                 true) != "1") {
        ASSERT_EQ(waited.wait_for(std::chrono::milliseconds(10)), std::future_status::timeout) << waited.get();
    }
    release.set_value();
    EXPECT_EQ(held.get(), "");
    EXPECT_EQ(guarded([&] { return waited.get(); }, rescue), "");
    EXPECT_EQ(diagnostics.toString(), "");
    EXPECT_EQ(query("SELECT string_agg(convert_from(checksum, 'UTF8'), ',' ORDER BY checksum) FROM scm.scm_utilities"),
              "a,b,e1,e2,e3");
}

// Two writers that lock two keys in opposite orders deadlock; the server aborts one, which is
// rolled back and run again without its caller knowing: both end without errors, and only the
// objects of the runs kept are stored.
TEST_F(PostgresTest, AWriterAbortedByADeadlockIsRunAgain) {
    struct Writer {
        vrex::DataModelRepository repository;
        std::promise<void> lockedFirst;
        int runs = 0;
    };
    Writer writers[2];
    for (Writer& writer : writers) ASSERT_EQ(openRepository(writer.repository, uri_), "");
    const auto write = [&](int self) {
        Writer& writer = writers[self];
        std::future<void> otherLockedFirst = writers[1 - self].lockedFirst.get_future();
        Category utilities(writer.repository, "SCM_UTILITIES");
        tvdiag::util::diagnostics diagnostics;
        writer.repository.performDictionaryFunction(
            [&](tvdiag::util::diagnostics& inside) {
                for (const char* key : {self == 0 ? "x" : "y", self == 0 ? "y" : "x"}) {
                    vrex::MatchConstraints constraints;
                    constraints.add(utilities.checksum, vrex::PropertyValueMatchRelation::Equals, key);
                    std::vector<vrex::ObjectRef> found;
                    writer.repository.findObjects(utilities.cls, constraints, found, inside);
                    if (++writer.runs == 1) {
                        writer.lockedFirst.set_value();
                        otherLockedFirst.wait();
                    }
                }
                vrex::ObjectRef made = writer.repository.createObject(utilities.cls, inside);
                writer.repository.setPropertyValue(made, utilities.checksum, qaArray::fromText(self == 0 ? "x" : "y"),
                                                   inside);
            },
            diagnostics);
        return diagnostics.toString();
    };
    auto first = std::async(std::launch::async, write, 0);
    EXPECT_EQ(guarded([&] { return write(1); }, [&] { terminate("wait_event_type = 'Lock'"); }), "");
    EXPECT_EQ(first.get(), "");
    EXPECT_EQ(writers[0].runs + writers[1].runs, 6);  // two searches a run, one run again
    EXPECT_EQ(query("SELECT string_agg(convert_from(checksum, 'UTF8'), ',' ORDER BY checksum) FROM scm.scm_utilities"),
              "x,y");
}

// A registry made when new ids were the largest plus one gets them from the server once opened
// for writing: after its largest id, and with no part the check would call foreign.
TEST_F(PostgresTest, ARegistryWithoutServerIdsIsGivenThemAfterItsLargestId) {
    vrex::DataModelRepository repository;
    ASSERT_EQ(openRepository(repository, uri_), "");
    ASSERT_EQ(registerUtility(repository, "old"), "");
    repository.close();
    ASSERT_EQ(query("ALTER TABLE scm.scm_utilities ALTER COLUMN _id DROP IDENTITY; UPDATE scm.scm_utilities SET _id = 7"),
              "");
    ASSERT_EQ(openRepository(repository, uri_), "");
    ASSERT_EQ(registerUtility(repository, "new"), "");
    EXPECT_EQ(query("SELECT string_agg(_id || ':' || convert_from(checksum, 'UTF8'), ',' ORDER BY _id) "
                    "FROM scm.scm_utilities"),
              "7:old,8:new");
    EXPECT_EQ(query("SELECT is_identity FROM information_schema.columns WHERE table_name = 'scm_utilities' "
                    "AND column_name = '_id'"),
              "YES");
    tvdiag::util::diagnostics diagnostics;
    repository.checkIntegrity(diagnostics);
    EXPECT_EQ(diagnostics.toString(), "");
}

// A stopped backend enforces no statement_timeout: the client's own deadline ends the wait, and
// the cancel that goes unanswered closes the connection.
TEST_F(PostgresTest, AServerThatStopsAnsweringIsGivenUpAfterTheStatementLimit) {
    vrex::DataModelRepository repository;
    vrex::DataModelRepository::Options options = thingOptions();
    options.busyTimeoutMs = 200;
    options.statementMarginMs = 300;
    ASSERT_EQ(openRepository(repository, uri_, shippedMetamodel(), options), "");
    const std::string backend = query("SELECT pid FROM pg_stat_activity WHERE datname = '" + database_ +
                                      "' AND application_name = 'vrex registry' ORDER BY backend_start DESC");
    ASSERT_NE(backend, "");
    const pid_t pid = std::stoi(backend);
    ASSERT_EQ(kill(pid, SIGSTOP), 0);

    const auto started = std::chrono::steady_clock::now();
    const std::string refused =
        guarded([&] { return createUtility(repository, "late").toString(); }, [&] { kill(pid, SIGCONT); });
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
        ASSERT_EQ(query(c.sql), "") << c.sql;
        for (bool writable : {false, true}) {
            ASSERT_EQ(openRepository(repository, uri_, shippedMetamodel(), writable ? thingOptions() : readOnly), "");
            tvdiag::util::diagnostics diagnostics;
            repository.checkIntegrity(diagnostics);
            repository.close();
            if (writable && c.madeAgain) {
                EXPECT_EQ(diagnostics.toString(), "") << c.sql;
            } else {
                EXPECT_EQ(identifiers(diagnostics), c.identifiers) << diagnostics.toString();
                EXPECT_NE(diagnostics.toString().find(c.named), std::string::npos) << diagnostics.toString();
            }
        }
    }
}

}  // namespace

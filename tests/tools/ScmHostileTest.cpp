// The tool as a hostile or unlucky user meets it: every failure reaches the user with a message
// and exit 2, and a run is kept whole or, unless --keep-going says otherwise, not at all.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "SCMBasicUtilityIdentity.hpp"
#include "ScmToolRunner.hpp"
#include "support/DirectSql.hpp"
#include "support/RegistryDriver.hpp"

namespace {

using namespace scm_test;

class ScmHostile;

struct HostileCase {
    const char* label;
    std::function<void(ScmHostile&)> prepare;  // may be null
    std::vector<std::string> arguments;        // kRegistry stands for the registry
    RunSetup setup;
    int exitCode;
    std::string said;     // in standard output or error
    int entriesAfter;     // entries `scm list` finds afterwards; -1: not looked at
    bool sqliteOnly = false;
    std::function<void(ScmHostile&, const ToolRun&)> verify = nullptr;  // further checks
};

class ScmHostile : public ::testing::TestWithParam<HostileCase>, public ToolSandbox {
public:
    void registerUtilities(int count) {
        std::string lines;
        for (int i = 0; i < count; ++i) lines += utilityLine("rt_u" + std::to_string(i)) + "\n";
        vrex_test::writeBytes(file("utilities.jsonl"), lines);
        ASSERT_EQ(scm({"register", kRegistry, "utilities.jsonl"}).exitCode, 0);
    }
    // Fills one leaf page of the utilities' table with bytes that are no page: a disk error or
    // a bad copy.
    void damageALeafPage() {
        registerUtilities(3000);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(registry().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* query = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT pageno FROM dbstat WHERE name = 'SCM_UTILITIES' AND "
                           "pagetype = 'leaf' LIMIT 1 OFFSET 3",
                           -1, &query, nullptr);
        ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
        const long page = sqlite3_column_int64(query, 0);
        sqlite3_finalize(query);
        sqlite3_close(db);
        std::string bytes = vrex_test::readBytes(registry());
        bytes.replace((page - 1) * 4096, 4096, std::string(4096, '\xff'));
        vrex_test::writeBytes(registry(), bytes);
    }
    // The registry and its directory readable by everybody and writable by nobody.
    void makeReadOnly() {
        registerUtilities(2);
        chmod(registry().c_str(), 0444);
        chmod(dir_.path().c_str(), 0555);
    }
    // Another process holds the registry's write lock until the test ends.
    void holdWriteLock() {
        registerUtilities(1);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        holder_ = fork();
        if (holder_ == 0) {
            sqlite3* db = nullptr;
            sqlite3_open(registry().c_str(), &db);
            const char locked = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == 0;
            if (write(ready[1], &locked, 1) != 1) _exit(1);
            sleep(30);  // bounded: the test ends it long before
            _exit(0);
        }
        char locked = 0;
        ASSERT_EQ(read(ready[0], &locked, 1), 1);
        ASSERT_EQ(locked, 1);
        close(ready[0]);
        close(ready[1]);
    }
    void TearDown() override {
        if (holder_ > 0) {
            kill(holder_, SIGKILL);
            waitpid(holder_, nullptr, 0);
        }
    }
    int listedEntries() {
        const ToolRun run = scm({"list", kRegistry, "--names"});
        return run.exitCode == 0 ? static_cast<int>(countOf(run.out, "\n")) : -1;
    }

    pid_t holder_ = 0;
};

// A manifest of two good lines around one that nests arrays 100,000 deep.
void writeDeepManifest(ScmHostile& test) {
    const std::string deep = "{\"identity\": {\"class\": \"BasicUtilityIdentity\", \"Name\": " +
                             std::string(100000, '[') + std::string(100000, ']') +
                             "}, \"data\": {\"class\": \"BasicUtilityData\"}}";
    test.writeManifest("deep.jsonl", {utilityLine("rt_a"), deep, utilityLine("rt_b")});
}

void writeGoodManifest(ScmHostile& test) {
    test.writeManifest("good.jsonl", {utilityLine("rt_a"), utilityLine("rt_b"), utilityLine("rt_c")});
}

// A registry whose utilities' table refuses the entry named rt_b.
void refuseOneEntry(ScmHostile& test) {
    test.registerUtilities(1);
    writeGoodManifest(test);
    execSql(test.registry(),
            "CREATE TRIGGER refuse_b BEFORE INSERT ON \"SCM_UTILITIES\" WHEN NEW.\"Name\" = 'rt_b' "
            "BEGIN SELECT RAISE(ABORT, 'refused by a test'); END");
}

// Two functions of one name under different keys.
void registerTwoOfOneName(ScmHostile& test) {
    const std::string twin = "}, \"data\": {\"class\": \"SharedFunctionData\", \"Name\": \"twin\"}}";
    test.writeManifest("twins.jsonl",
                       {"{\"identity\": {\"class\": \"SharedFunctionIdentity\", \"ChecksumElement1\": 1" + twin,
                        "{\"identity\": {\"class\": \"SharedFunctionIdentity\", \"ChecksumElement1\": 2" + twin});
    ASSERT_EQ(test.scm({"register", kRegistry, "twins.jsonl"}).exitCode, 0);
}

// A stored record that no longer decodes.
void spoilARecord(ScmHostile& test) {
    test.registerUtilities(1);
    execSql(test.registry(), "UPDATE \"SCM_UTILITIES\" SET \"Data\" = '{}'");
}

void noSideFiles(ScmHostile& test, const ToolRun&) {
    EXPECT_FALSE(std::filesystem::exists(test.registry() + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(test.registry() + "-shm"));
}

RunSetup withEnvironment(const std::string& name, const std::string& value) {
    RunSetup setup;
    setup.environment = {{name, value}};
    return setup;
}

RunSetup withOutput(const std::string& output) {
    RunSetup setup;
    setup.output = output;
    return setup;
}

RunSetup unprivileged() {
    RunSetup setup;
    setup.unprivileged = true;
    return setup;
}

const char* const kSecretUri = "postgresql://u:s3cret@127.0.0.1:1/x?password=zz";

TEST_P(ScmHostile, FailsLoudlyAndKeepsNothingHalfDone) {
    const HostileCase& hostile = GetParam();
    if (hostile.sqliteOnly && postgresqlSelected()) {
        GTEST_SKIP() << "SQLite-specific: works on the SQLite file itself";
    }
    if (hostile.prepare) hostile.prepare(*this);
    const ToolRun run = scm(hostile.arguments, hostile.setup);
    EXPECT_EQ(run.exitCode, hostile.exitCode) << run.out << run.err;
    EXPECT_TRUE(contains(run.out + run.err, hostile.said)) << run.out << run.err;
    if (hostile.entriesAfter >= 0) {
        EXPECT_EQ(listedEntries(), hostile.entriesAfter);
    }
    if (hostile.verify) hostile.verify(*this, run);
}

const HostileCase kHostileCases[] = {
    {"DeepNestingIsOneBadLineAndTheRunWritesNothing", writeDeepManifest,
     {"register", kRegistry, "deep.jsonl"}, {}, 2, "deep.jsonl:2: error", 0},
    {"KeepGoingKeepsTheGoodLinesAroundADeepOne", writeDeepManifest,
     {"register", kRegistry, "deep.jsonl", "--keep-going"}, {}, 2, "errors 1", 2},
    {"AStoreErrorStopsTheRunAndWritesNothing", refuseOneEntry,
     {"register", kRegistry, "good.jsonl"}, {}, 2, "the run stopped at the first entry", 1, true},
    // Each registration is a nested transaction of the run's one: a refused entry is undone alone.
    {"KeepGoingUndoesTheRefusedEntryAlone", refuseOneEntry,
     {"register", kRegistry, "good.jsonl", "--keep-going"}, {}, 2,
     "good.jsonl:2: error: SCM_UTILITIES key", 3, true, [](ScmHostile&, const ToolRun& run) {
         EXPECT_TRUE(contains(run.out, "the registry could not store the entry: ")) << run.out;
         EXPECT_TRUE(contains(run.out, "refused by a test")) << run.out;
         EXPECT_TRUE(contains(run.out, "registered 2, merged 0, clashes 0, errors 1")) << run.out;
     }},
    {"AMissingManifestWritesNothing", writeGoodManifest,
     {"register", kRegistry, "good.jsonl", "absent.jsonl"}, {}, 2, "nothing was written", 0},
    {"ListOfADamagedPage", &ScmHostile::damageALeafPage, {"list", kRegistry}, {}, 2,
     "database disk image is malformed", -1, true},
    {"ExportOfADamagedPage", &ScmHostile::damageALeafPage, {"export", kRegistry}, {}, 2,
     "database disk image is malformed", -1, true},
    {"StatsOfADamagedPage", &ScmHostile::damageALeafPage, {"stats", kRegistry}, {}, 2,
     "database disk image is malformed", -1, true},
    {"ExportToAFullDisk", [](ScmHostile& t) { t.registerUtilities(3); },
     {"export", kRegistry}, withOutput("/dev/full"), 2, "No space left on device", 3},
    {"ListToAClosedOutput", [](ScmHostile& t) { t.registerUtilities(3); },
     {"list", kRegistry}, withOutput(kClosedOutput), 2, "cannot write the output", 3},
    {"AVerboseRunIntoAClosedPipeIsKept", writeGoodManifest,
     {"register", kRegistry, "good.jsonl", "-v"}, withOutput(kClosedPipe), 2,
     "(the run was committed)", 3},
    {"ReadOnlyRegistryLists", &ScmHostile::makeReadOnly, {"list", kRegistry, "--names"},
     unprivileged(), 0, "rt_u1", 2, true, noSideFiles},
    {"ReadOnlyRegistryRefusesARunOnce", &ScmHostile::makeReadOnly,
     {"register", kRegistry, "utilities.jsonl"}, unprivileged(), 2, "read-only for this process", 2, true,
     [](ScmHostile& test, const ToolRun& run) {
         EXPECT_EQ(countOf(run.out + run.err, "read-only"), 1u);
         noSideFiles(test, run);
     }},
    {"ALockHeldTooLong", &ScmHostile::holdWriteLock, {"register", kRegistry, "utilities.jsonl"},
     withEnvironment("SCM_BUSY_TIMEOUT_MS", "200"), 2, "locked by another process", -1, true},
    {"ShowListsEveryEntryOfTheName", registerTwoOfOneName, {"show", kRegistry, "functions", "twin"},
     {}, 0, "\"twin\"", 2, false,
     [](ScmHostile&, const ToolRun& run) { EXPECT_EQ(countOf(run.out, "category "), 2u); }},
    {"ShowSaysAnEntryDoesNotDecode", spoilARecord,
     {"show", kRegistry, "--checksum", SCM::SCMBasicUtilityIdentity("rt_u0").getChecksum()}, {},
     1, "1 entry with the checksum", -1, true},
    {"CheckSaysAnEntryDoesNotDecode", spoilARecord, {"check", kRegistry}, {}, 1,
     "its Data does not decode", -1, true},
    {"ExportWarnsOfAnEntryThatDoesNotDecode", spoilARecord, {"export", kRegistry}, {}, 1,
     "1 of the 1 entries of SCM_UTILITIES do not decode", -1, true},
    {"ReadingNeverCreatesARegistry", nullptr, {"list", "absent.scm"}, {}, 2,
     "it is not a registry yet", -1, true, [](ScmHostile& test, const ToolRun&) {
         EXPECT_FALSE(std::filesystem::exists(test.file("absent.scm")));
     }},
    {"PasswordsAreNotPrinted", nullptr, {"list", kSecretUri}, {}, 2,
     "\"postgresql://u:***@127.0.0.1:1/x?password=***\"", -1, false,
     [](ScmHostile&, const ToolRun& run) { EXPECT_FALSE(contains(run.out + run.err, "s3cret")); }},
    {"AnInvalidBusyTimeout", nullptr, {"list", kRegistry},
     withEnvironment("SCM_BUSY_TIMEOUT_MS", "soon"), 2, "SCM_BUSY_TIMEOUT_MS", -1},
    {"Version", nullptr, {"--version"}, {}, 0, "scm 0.1.0", -1},
    {"AnUnknownCommand", nullptr, {"lst", kRegistry}, {}, 2, "unknown command \"lst\"", -1},
    {"ANegativeTop", nullptr, {"stats", kRegistry, "--top", "-1"}, {}, 2, "--top", -1},
};

void PrintTo(const HostileCase& hostile, std::ostream* out) { *out << hostile.label; }

INSTANTIATE_TEST_SUITE_P(Cases, ScmHostile, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.label); });


// Another program's SQLite database and a text file: every command refuses them and leaves
// their bytes as they were.
class ScmForeignFiles : public ::testing::Test, public ToolSandbox {};

TEST_F(ScmForeignFiles, EveryCommandRefusesThemAndChangesNothing) {
    SCM_SQLITE_ONLY("hands the tool files that are not registries");
    execSql(file("other.db"), "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('x')");
    vrex_test::writeBytes(file("notes.txt"), "hello\n");
    for (const std::string name : {"other.db", "notes.txt"}) {
        const std::string before = vrex_test::readBytes(file(name));
        for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
                 {"list", name}, {"show", name, "--checksum", "x"}, {"export", name}, {"stats", name},
                 {"check", name}, {"register", name, example("model_a.jsonl")}}) {
            const ToolRun run = scm(command);
            EXPECT_EQ(run.exitCode, 2) << command[0] << " " << name;
            EXPECT_TRUE(contains(run.err, "scm: cannot open the registry: \"" + name + "\" is ")) << run.err;
        }
        EXPECT_EQ(vrex_test::readBytes(file(name)), before) << name;
    }
}

}  // namespace

// The tool as a hostile or unlucky user meets it: every failure reaches the user with a message
// and exit 2, and a run is kept whole or, unless --keep-going says otherwise, not at all.
#include <gtest/gtest.h>
#include <sqlite3.h>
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
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i) lines.push_back(utilityLine("rt_u" + std::to_string(i)));
        writeManifest("utilities.jsonl", lines);
        ASSERT_EQ(scm({"register", kRegistry, "utilities.jsonl"}).exitCode, 0);
    }
    // Fills one leaf page of the utilities' table with bytes that are no page: a disk error or
    // a bad copy.
    void damageALeafPage() {
        registerUtilities(3000);
        sqlite3* db = nullptr;
        long page = 0;
        ASSERT_EQ(sqlite3_open(registry().c_str(), &db), SQLITE_OK);
        const auto takePage = [](void* found, int, char** row, char**) {
            *static_cast<long*>(found) = std::atol(row[0]);
            return 0;
        };
        sqlite3_exec(db, "SELECT pageno FROM dbstat WHERE name = 'SCM_UTILITIES' AND pagetype = 'leaf' "
                     "LIMIT 1 OFFSET 3", takePage, &page, nullptr);
        sqlite3_close(db);
        ASSERT_GT(page, 0);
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
    // This process holds the registry's write lock until the test ends (the tool runs in another).
    void holdWriteLock() {
        registerUtilities(1);
        ASSERT_EQ(sqlite3_open(registry().c_str(), &lockHolder_), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(lockHolder_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // Another program's SQLite database and a text file.
    void writeForeignFiles() {
        execSql(file("other.db"), "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('x')");
        vrex_test::writeBytes(file("notes.txt"), "hello\n");
        foreignBytes_ = vrex_test::readBytes(file("other.db")) + vrex_test::readBytes(file("notes.txt"));
    }
    void TearDown() override { sqlite3_close(lockHolder_); }

    sqlite3* lockHolder_ = nullptr;
    std::string foreignBytes_;
};

void writeGoodManifest(ScmHostile& test) {
    test.writeManifest("good.jsonl", {utilityLine("rt_a"), utilityLine("rt_b"), utilityLine("rt_c")});
}

// Three good lines among malformed and empty ones.
void writeMixedManifest(ScmHostile& test) {
    test.writeManifest("mixed.jsonl", {utilityLine("rt_one"), "{\"identity\": ", "", utilityLine("rt_two"),
                                       "[]", utilityLine("rt_three")});
}

// A registry whose utilities' table refuses the entry named rt_b.
void refuseOneEntry(ScmHostile& test) {
    test.registerUtilities(1);
    writeGoodManifest(test);
    execSql(test.registry(),
            "CREATE TRIGGER refuse_b BEFORE INSERT ON \"SCM_UTILITIES\" WHEN NEW.\"Name\" = 'rt_b' "
            "BEGIN SELECT RAISE(ABORT, 'refused by a test'); END");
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

void foreignFilesUnchanged(ScmHostile& test, const ToolRun&) {
    EXPECT_EQ(vrex_test::readBytes(test.file("other.db")) + vrex_test::readBytes(test.file("notes.txt")),
              test.foreignBytes_);
}

const RunSetup kUnprivileged{"/dev/null", "", {}, true};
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
        const ToolRun listed = scm({"list", kRegistry, "--names"});
        EXPECT_EQ(listed.exitCode == 0 ? static_cast<int>(countOf(listed.out, "\n")) : -1, hostile.entriesAfter);
    }
    if (hostile.verify) hostile.verify(*this, run);
}

const HostileCase kHostileCases[] = {
    {"AnErrorOutranksAClash", [](ScmHostile& t) {
         t.scm({"register", kRegistry, example("model_a.jsonl")});
         t.writeManifest("broken.jsonl", {"{"});
     },
     {"register", kRegistry, example("model_c.jsonl"), "broken.jsonl"}, {}, 2, "clashes 1, errors 1", -1},
    {"StandardInputKeepingGoingKeepsTheValidLines", writeMixedManifest,
     {"register", kRegistry, "-", "--keep-going"}, {"mixed.jsonl", "", {}, false}, 2,
     "<stdin>:2: error: at column 14: \"identity\" is not an object", 3, false,
     [](ScmHostile&, const ToolRun& run) {
         EXPECT_TRUE(contains(run.out, "<stdin>:5: error: at column 1: the line is not a JSON object\n")) << run.out;
         EXPECT_TRUE(contains(run.out, "registered 3, merged 0, unchanged 0, clashes 0, errors 2 (5 entries")) << run.out;
     }},
    {"NoManifestIsAUsageError", nullptr, {"register", kRegistry}, {}, 2, "manifests is required", -1},
    {"AStoreErrorStopsTheRunAndWritesNothing", refuseOneEntry,
     {"register", kRegistry, "good.jsonl"}, {}, 2, "the run stopped at the first entry", 1, true},
    // Each registration is a nested transaction of the run's one: a refused entry is undone alone.
    {"KeepGoingUndoesTheRefusedEntryAlone", refuseOneEntry,
     {"register", kRegistry, "good.jsonl", "--keep-going"}, {}, 2,
     "could not store the entry: cannot create an object", 3, true, [](ScmHostile&, const ToolRun& run) {
         EXPECT_TRUE(contains(run.out, "good.jsonl:2: error: SCM_UTILITIES key")) << run.out;
         EXPECT_TRUE(contains(run.out, "refused by a test")) << run.out;
         EXPECT_TRUE(contains(run.out, "registered 2, merged 0, unchanged 0, clashes 0, errors 1")) << run.out;
     }},
    {"AMissingManifestWritesNothing", writeGoodManifest,
     {"register", kRegistry, "good.jsonl", "absent.jsonl"}, {}, 2, "nothing was written", 0},
    {"ListOfADamagedPage", &ScmHostile::damageALeafPage, {"list", kRegistry}, {}, 2,
     "database disk image is malformed", -1, true},
    {"ExportToAFullDisk", [](ScmHostile& t) { t.registerUtilities(3); },
     {"export", kRegistry}, {"/dev/null", "/dev/full", {}, false}, 2, "No space left on device", 3},
    {"ListToAClosedOutput", [](ScmHostile& t) { t.registerUtilities(3); },
     {"list", kRegistry}, {"/dev/null", kClosedOutput, {}, false}, 2, "cannot write the output", 3},
    {"AVerboseRunIntoAClosedPipeIsKept", writeGoodManifest,
     {"register", kRegistry, "good.jsonl", "-v"}, {"/dev/null", kClosedPipe, {}, false}, 2,
     "(the run was committed)", 3},
    {"ReadOnlyRegistryLists", &ScmHostile::makeReadOnly, {"list", kRegistry, "--names"},
     kUnprivileged, 0, "rt_u1", 2, true, noSideFiles},
    {"ReadOnlyRegistryRefusesARunOnce", &ScmHostile::makeReadOnly,
     {"register", kRegistry, "utilities.jsonl"}, kUnprivileged, 2, "read-only for this process", 2, true,
     [](ScmHostile& test, const ToolRun& run) {
         EXPECT_EQ(countOf(run.out + run.err, "read-only"), 1u);
         noSideFiles(test, run);
     }},
    {"ReadOnlyRegistryRefusesForgetButDryRuns", &ScmHostile::makeReadOnly,
     {"forget", kRegistry, "--model", "m", "--prune"}, kUnprivileged, 2, "read-only for this process", 2, true,
     [](ScmHostile& test, const ToolRun& run) {
         noSideFiles(test, run);
         EXPECT_EQ(test.scm({"forget", kRegistry, "--model", "m"}, kUnprivileged).exitCode, 0);
     }},
    {"SinceTakesAUtcDateOrTime", nullptr, {"runs", kRegistry, "--since", "2026-11-24 13:00"}, {}, 2,
     "--since takes a UTC date or time", -1},
    {"ExplainTakesOneForm", nullptr, {"explain", kRegistry, "utilities"}, {}, 2,
     "explain takes either CATEGORY NAME or --checksum", -1},
    {"ALockHeldTooLong", &ScmHostile::holdWriteLock, {"register", kRegistry, "utilities.jsonl"},
     {"/dev/null", "", {{"SCM_BUSY_TIMEOUT_MS", "200"}}, false}, 2, "locked by another process", -1, true},
    {"ShowSaysAnEntryDoesNotDecode", spoilARecord,
     {"show", kRegistry, "--checksum", SCM::SCMBasicUtilityIdentity("rt_u0").getChecksum()}, {},
     1, "1 entry with the checksum", -1, true},
    {"CheckSaysAnEntryDoesNotDecode", spoilARecord, {"check", kRegistry}, {}, 1,
     "its Data does not decode", -1, true},
    {"ExportWarnsOfAnEntryThatDoesNotDecode", spoilARecord, {"export", kRegistry}, {}, 1,
     "1 of the 1 entries of SCM_UTILITIES do not decode", -1, true},
    // Files that are not registries are refused by reading and writing commands alike, unchanged.
    {"RegisterRefusesAForeignDatabase", &ScmHostile::writeForeignFiles,
     {"register", "other.db", "notes.txt"}, {}, 2, "scm: cannot open the registry: \"other.db\" is ", -1,
     true, foreignFilesUnchanged},
    {"ListRefusesATextFile", &ScmHostile::writeForeignFiles, {"list", "notes.txt"}, {}, 2,
     "scm: cannot open the registry: \"notes.txt\" is ", -1, true, foreignFilesUnchanged},
    {"ReadingNeverCreatesARegistry", nullptr, {"list", "absent.scm"}, {}, 2,
     "it is not a registry yet", -1, true,
     [](ScmHostile& test, const ToolRun&) { EXPECT_FALSE(std::filesystem::exists(test.file("absent.scm"))); }},
    {"PasswordsAreNotPrinted", nullptr, {"list", kSecretUri}, {}, 2,
     "\"postgresql://u:***@127.0.0.1:1/x?password=***\"", -1, false,
     [](ScmHostile&, const ToolRun& run) { EXPECT_FALSE(contains(run.out + run.err, "s3cret")); }},
    {"AnUnknownCommand", nullptr, {"lst", kRegistry}, {}, 2, "unknown command \"lst\"", -1},
    {"ANegativeTop", nullptr, {"stats", kRegistry, "--top", "-1"}, {}, 2, "--top", -1},
};

void PrintTo(const HostileCase& hostile, std::ostream* out) { *out << hostile.label; }

INSTANTIATE_TEST_SUITE_P(Cases, ScmHostile, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

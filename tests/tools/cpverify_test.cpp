// varnex-cpverify as the wizard runs the vendor's cpverify.exe: the digest line it prints
// for the two GOST hashes, a file read in blocks, and the exit codes of what goes wrong.
#include <gtest/gtest.h>
#include <rhash.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/tool_run.h"

namespace {

namespace fs = std::filesystem;
using Varnex::TestSupport::RunTool;
using Varnex::TestSupport::ToolRun;

constexpr char Gost2012[] = "GR3411_2012_256";
constexpr char Gost94[] = "GR3411";

// The standard of GOST R 34.11-2012 writes its example messages and digests as numbers,
// most significant byte first. The hash takes and produces bytes least significant first,
// and cpverify prints the digest's bytes in the order the hash produces them: so what it
// prints is the standard's number reversed byte by byte, and the message is the standard's
// number read the same way.
std::string ReversedBytes(const std::string& hex) {
    std::string reversed;
    for (std::size_t end = hex.size(); end >= 2; end -= 2) reversed += hex.substr(end - 2, 2);
    std::transform(reversed.begin(), reversed.end(), reversed.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return reversed;
}

std::string BytesOfNumber(const std::string& hex) {
    std::string bytes;
    for (std::size_t end = hex.size(); end >= 2; end -= 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(end - 2, 2), nullptr, 16));
    }
    return bytes;
}

// The standard's examples M1 and M2 (M2 is "Се ветри, Стрибожи внуци, веютъ с моря
// стрелами на храбрыя плъкы Игоревы" in Windows-1251) and their 256-bit digests.
const std::string M1 = "012345678901234567890123456789012345678901234567890123456789012";
const std::string M2 = BytesOfNumber(
    "fbe2e5f0eee3c820fbeafaebef20fffbf0e1e0f0f520e0ed20e8ece0ebe5f0f2f120fff0eeec20f120faf2fee5"
    "e2202ce8f6f3ede220e8e6eee1e8f0f2d1202ce8f0f2e5e220e5d1");
const std::string M1Printed =
    ReversedBytes("00557be5e584fd52a449b16b0251d05d27f94ab76cbaa6da890b59d8ef1e159d");
const std::string M2Printed =
    ReversedBytes("508f7e553c06501d749a66fc28c6cac0b005746d97537fa85d9e40904efed29d");

// The published GOST R 34.11-94 digests of the CryptoPro parameter set are written byte by
// byte already, as cpverify prints them.
constexpr char EmptyPrinted94[] =
    "981E5F3CA30C841487830F84FB433E13AC1101569B9C13584AC483234CD656C0";
constexpr char FoxPrinted94[] = "9004294A361A508C586FE53D1F1B02746765E71B765472786E4770D565830A76";

// The digest of `bytes` computed here, through librhash at once rather than by the tool.
std::string InProcessDigest(unsigned hash, const std::string& bytes) {
    unsigned char digest[64];
    EXPECT_EQ(rhash_msg(hash, bytes.data(), bytes.size(), digest), 0);
    std::string text(2 * rhash_get_digest_size(hash) + 1, '\0');
    text.resize(rhash_print_bytes(text.data(), digest, rhash_get_digest_size(hash),
                                  RHPR_HEX | RHPR_UPPERCASE));
    return text;
}

class CpVerifyTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        rhash_library_init();
        std::string pattern = (fs::temp_directory_path() / "varnex-cpverify-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    static void TearDownTestSuite() { fs::remove_all(folder); }

    static fs::path Write(const fs::path& name, const std::string& bytes) {
        const fs::path file = folder / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    static ToolRun Digest(const char* algorithm, const fs::path& file) {
        return RunTool(VARNEX_CPVERIFY_TOOL, {"-mk", "-alg", algorithm, file.string()}, folder);
    }

    static fs::path folder;
};

fs::path CpVerifyTest::folder;

TEST_F(CpVerifyTest, PrintsThePublishedDigestsOnTheFirstLineEndedByCrLf) {
    const struct {
        const char* name;
        const char* algorithm;
        std::string message;
        std::string printed;
    } cases[] = {
        {"M1", Gost2012, M1, M1Printed},
        {"M2", Gost2012, M2, M2Printed},
        {"empty", Gost94, "", EmptyPrinted94},
        {"fox", Gost94, "The quick brown fox jumps over the lazy dog", FoxPrinted94},
    };
    ASSERT_EQ(M2.size(), 72u);
    for (const auto& c : cases) {
        const ToolRun run = Digest(c.algorithm, Write(c.name, c.message));
        EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, c.printed + "\r\n") << c.name;
        EXPECT_EQ(run.err, "") << c.name;
    }
}

TEST_F(CpVerifyTest, AFileOfManyReadBlocksGivesTheDigestOfAllItsBytes) {
    // Not a whole number of blocks, and no period a lost or repeated block could hide in.
    std::string bytes(3 * 1024 * 1024 + 1001, '\0');
    std::mt19937 random(11);
    for (char& byte : bytes) byte = static_cast<char>(random());
    const fs::path file = Write("large.bin", bytes);
    for (const auto& [algorithm, hash] :
         {std::pair{Gost2012, RHASH_GOST12_256}, std::pair{Gost94, RHASH_GOST94_CRYPTOPRO}}) {
        const ToolRun run = Digest(algorithm, file);
        EXPECT_EQ(run.exitCode, 0) << algorithm << ": " << run.err;
        EXPECT_EQ(run.out, InProcessDigest(hash, bytes) + "\r\n") << algorithm;
    }
}

TEST_F(CpVerifyTest, APathWithBlanksAndCyrillicLettersIsReadAsGiven) {
    const fs::path file = Write("Загрузки КриптоПро/дистрибутив CSP 5.0.exe", M1);
    const ToolRun run = Digest(Gost2012, file);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, M1Printed + "\r\n");
}

TEST_F(CpVerifyTest, FailuresSayOneLineOnStandardErrorAndNothingOnStandardOutput) {
    const std::string file = Write("fox", "The quick brown fox jumps over the lazy dog").string();
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
    } cases[] = {
        {"no arguments", {}, 1},
        {"no file", {"-mk", "-alg", Gost2012}, 1},
        {"an argument too many", {"-mk", "-alg", Gost2012, file, file}, 1},
        {"the options out of their order", {"-alg", Gost2012, "-mk", file}, 1},
        {"an unknown algorithm", {"-mk", "-alg", "GR3411_2012_512", file}, 1},
        {"a missing file", {"-mk", "-alg", Gost2012, (folder / "missing.exe").string()}, 2},
        {"a folder", {"-mk", "-alg", Gost94, folder.string()}, 2},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool(VARNEX_CPVERIFY_TOOL, c.arguments, folder);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.name;
        // One line: some text, and the only line end last.
        EXPECT_TRUE(run.err.size() > 1 && run.err.find('\n') == run.err.size() - 1)
            << c.name << ": \"" << run.err << '"';
    }
}

}  // namespace

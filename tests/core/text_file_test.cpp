#include "core/text_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/text.h"
#include "tests/support/log_capture.h"

namespace Varnex::Core {
namespace {

TEST(TextFileTest, ReadsTheSameOnEverySystem) {
    const TestSupport::TempFolder folder;
    const std::filesystem::path path = Utf8Path(folder.Utf8()) / Utf8Path("Файл.json");
    const struct {
        const char* name;
        std::string bytes;
        std::uintmax_t limit;
        TextFileRead result;
        std::string text;
    } cases[] = {
        {"line ends joined", "{\r\n\"a\": 1\r\n}\r\n", 100, TextFileRead::Read, "{\n\"a\": 1\n}\n"},
        {"lone returns kept", "a\rb\n\r", 100, TextFileRead::Read, "a\rb\n\r"},
        {"a pair split by a return", "a\r\r\nb", 100, TextFileRead::Read, "a\r\nb"},
        {"end-of-file byte is text",
         "a\x1A"
         "b",
         100, TextFileRead::Read,
         "a\x1A"
         "b"},
        {"zero bytes kept", std::string("a\0b", 3), 100, TextFileRead::Read,
         std::string("a\0b", 3)},
        {"empty", "", 100, TextFileRead::Read, ""},
        {"exactly the limit", std::string(70000, 'x'), 70000, TextFileRead::Read,
         std::string(70000, 'x')},
        {"one byte above the limit", std::string(70001, 'x'), 70000, TextFileRead::TooLarge, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        std::string text = "left over";
        EXPECT_EQ(ReadTextFile(path, c.limit, text), c.result);
        EXPECT_EQ(text, c.text);
    }
}

TEST(TextFileTest, MissingFileAndFolderCannotBeOpened) {
    const TestSupport::TempFolder folder;
    std::string text;
    EXPECT_EQ(ReadTextFile(Utf8Path(folder.Utf8()) / "absent.json", 100, text),
              TextFileRead::CannotOpen);
    EXPECT_EQ(ReadTextFile(Utf8Path(folder.Utf8()), 100, text), TextFileRead::CannotOpen);
}

}  // namespace
}  // namespace Varnex::Core

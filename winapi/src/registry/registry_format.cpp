/*
 * Converts a whole registry hive to line-based text and back. Writing walks the key tree from the
 * root and puts out a section line for a key, then one line for each of its values. Reading takes
 * the text line by line, finds or creates the key that a section names and stores the values that
 * follow in it. The two directions must change together, because the reader has to restore
 * whatever the writer escapes or shortens. The first bad line ends reading with its number and a
 * reason, and no partial hive is returned.
 */
#include "winapi/src/registry/registry_format.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>

#include "winapi/src/registry/registry_name.h"
#include "winapi/src/text/utf8.h"

namespace Varnex::WinApi::RegistryFormat {
namespace {

// Parse compares the whole first line with this text, so changing it makes hives already written
// unreadable.
constexpr std::string_view Header = "Varnex Registry Hive 1";
// Both lines must start with ';', because that is what makes Parse skip them.
constexpr std::string_view Legend =
    "; Values: \"text\" expand:\"text\" multi:\"a\",\"b\" dword:0000002a "
    "qword:000000000000002a hex:01,ff hex(type):\n"
    "; Keys: [path] #identity; a key created again gets a new identity, never one used before";
// Parse recognises this line only before the first section; further down it would be read as a
// value and refused.
constexpr std::string_view NextKey = "next key ";

std::string IdentityText(KeyIdentity identity) { return '#' + std::to_string(identity); }

// "#12" -> 12; nothing for anything else, 0 included.
std::optional<KeyIdentity> ParseIdentity(std::string_view text) {
    if (text.empty() || text.front() != '#') return std::nullopt;
    KeyIdentity identity = 0;
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data() + 1, end, identity);
    // A bare '#' or a number too large for the type sets ec, and the pointer check refuses
    // trailing text such as "#12x". Zero is refused because it marks a key without an identity,
    // for which WriteKey writes none.
    if (parsed.ec != std::errc() || parsed.ptr != end || identity == 0) return std::nullopt;
    return identity;
}

// The parameter is unsigned because a negative char would be widened with its sign and no longer
// print as two digits.
std::string HexByte(unsigned char byte) {
    char text[3];
    std::snprintf(text, sizeof text, "%02x", byte);
    return text;
}

// Calls `plain` with each valid printable UTF-8 sequence and `special` with every other
// byte (control bytes, DEL, bytes of no valid sequence).
template <class Plain, class Special>
void ForEachPiece(std::string_view text, Plain plain, Special special) {
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const Utf8::Sequence sequence = Utf8::Decode(text, at);
        if (sequence.length == 0 || byte < 0x20 || byte == 0x7F) {
            // Only one byte is given up, so decoding resumes at the very next one and a valid
            // sequence after a stray byte stays whole.
            special(byte);
            ++at;
        } else {
            plain(text.substr(at, sequence.length));
            at += sequence.length;
        }
    }
}

// Escaping keeps each value on one line, which Parse relies on when it cuts the text at line
// breaks before looking at quotes. The letter a, a line feed and byte 1 become "a\n\x01".
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    ForEachPiece(
        text,
        [&](std::string_view piece) {
            if (piece == "\\" || piece == "\"") out += '\\';
            out += piece;
        },
        [&](unsigned char byte) {
            switch (byte) {
                case '\0':
                    out += "\\0";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                default:
                    out += "\\x" + HexByte(byte);
            }
        });
    return out + '"';
}

std::string SectionName(const std::vector<std::string>& path) {
    std::string out;
    // '%' introduces the escapes here, so it is itself written as %25, and a tab becomes %09. A
    // ']' is left as it is, which is why Parse looks for the last one.
    ForEachPiece(
        RegistryName::JoinPath(path),
        [&](std::string_view piece) { out += piece == "%" ? "%25" : std::string(piece); },
        [&](unsigned char byte) { out += '%' + HexByte(byte); });
    return '[' + out + ']';
}

std::string HexList(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        if (!out.empty()) out += ',';
        out += HexByte(static_cast<unsigned char>(c));
    }
    return out;
}

// Text that ends with its terminating zero, without it.
std::optional<std::string_view> Terminated(std::string_view data) {
    if (data.empty() || data.back() != '\0') return std::nullopt;
    return data.substr(0, data.size() - 1);
}

// The written form of text types shows the terminators; anything else (text without
// them, other types, odd sizes) is written as hex.
std::string ValueData(const RegistryValue& value) {
    // Room for the longest form: "qword:", 16 digits and the terminator take 23 characters.
    char number[24];
    const auto text = Terminated(value.data);
    switch (value.type) {
        case REG_SZ:
            // Without its final zero a string falls through to the hex form: a lone letter a
            // becomes hex(1):61, and reading that back adds no zero.
            if (text) return Quoted(*text);
            break;
        case REG_EXPAND_SZ:
            if (text) return "expand:" + Quoted(*text);
            break;
        case REG_MULTI_SZ: {
            // Each string ends with a zero, and the list with one more.
            if (!text || (!text->empty() && text->back() != '\0')) break;
            // The bytes a 0 b 0 0 become multi:"a","b", and an empty list, a single zero, becomes
            // multi: alone.
            std::string out = "multi:";
            for (std::size_t start = 0; start < text->size();) {
                // The search cannot fail: the text is not empty inside the loop and was checked
                // above to end with a zero.
                const std::size_t end = text->find('\0', start);
                out += (start > 0 ? "," : "") + Quoted(text->substr(start, end - start));
                start = end + 1;
            }
            return out;
        }
        case REG_DWORD:
            // Data of another size goes to hex, since the number form would be read back as
            // exactly four bytes.
            if (value.data.size() != 4) break;
            std::snprintf(number, sizeof number, "dword:%08llx",
                          static_cast<unsigned long long>(LittleEndianNumber(value.data)));
            return number;
        case REG_QWORD:
            if (value.data.size() != 8) break;
            std::snprintf(number, sizeof number, "qword:%016llx",
                          static_cast<unsigned long long>(LittleEndianNumber(value.data)));
            return number;
        case REG_BINARY:
            return "hex:" + HexList(value.data);
    }
    // Reached by each case that breaks and by types without a case; the type number is kept so
    // that reading restores it.
    std::snprintf(number, sizeof number, "hex(%x):", static_cast<unsigned>(value.type));
    return number + HexList(value.data);
}

void WriteKey(const RegistryNode& node, std::vector<std::string>& path, std::string& out) {
    // The root gets a section only when it holds values. Any other key gets one even without
    // values, or it could be lost on reading.
    if (!path.empty() || !node.Values().empty()) {
        out += '\n' + SectionName(path);
        if (node.Identity() != 0) out += ' ' + IdentityText(node.Identity());
        out += '\n';
        for (const RegistryValue& value : node.Values()) {
            // '@' stands for the empty name, which is the key's default value.
            out += (value.name.empty() ? std::string("@") : Quoted(value.name)) + '=' +
                   ValueData(value) + '\n';
        }
    }
    for (const RegistryNode& subKey : node.SubKeys()) {
        // One path vector serves the whole recursion, so each push needs its pop before the next
        // sibling is written.
        path.push_back(subKey.Name());
        WriteKey(subKey, path, out);
        path.pop_back();
    }
}

// Reads one line of a hive; every Read... consumes what it recognises and fails with a
// reason.
class LineReader {
public:
    // Only a view is kept, so the line's text must outlive the reader.
    explicit LineReader(std::string_view line) : rest(line) {}

    bool AtEnd() const { return rest.empty(); }
    const std::string& Error() const { return error; }

    bool Skip(std::string_view prefix) {
        if (rest.substr(0, prefix.size()) != prefix) return false;
        rest.remove_prefix(prefix.size());
        return true;
    }

    // The first reason wins, so a caller may add a general one without hiding the precise one:
    // "hex(zz" still reports that a hex number was expected.
    std::nullopt_t Fail(std::string reason) {
        if (error.empty()) error = std::move(reason);
        return std::nullopt;
    }

    // Stops after the closing quote and leaves the rest of the line to the caller. Unescaped bytes
    // are taken as they are, with no check that they form valid UTF-8.
    std::optional<std::string> ReadQuoted() {
        if (!Skip("\"")) return Fail("a quoted string expected");
        std::string text;
        while (!rest.empty()) {
            const char c = rest.front();
            rest.remove_prefix(1);
            if (c == '"') return text;
            if (c != '\\') {
                text += c;
                continue;
            }
            // A backslash at the very end of the line counts as an unterminated string.
            if (rest.empty()) break;
            const char escaped = rest.front();
            rest.remove_prefix(1);
            switch (escaped) {
                case '\\':
                    text += '\\';
                    break;
                case '"':
                    text += '"';
                    break;
                case '0':
                    text += '\0';
                    break;
                case 'n':
                    text += '\n';
                    break;
                case 'r':
                    text += '\r';
                    break;
                case 't':
                    text += '\t';
                    break;
                case 'x': {
                    // Exactly two digits belong to the escape, so \x414 is the letter A followed
                    // by the digit 4.
                    const auto byte = ReadHexByte();
                    if (!byte) return std::nullopt;
                    text += static_cast<char>(*byte);
                    break;
                }
                default:
                    return Fail("unknown escape \\" + std::string(1, escaped));
            }
        }
        return Fail("unterminated string");
    }

    std::optional<unsigned char> ReadHexByte() {
        unsigned value = 0;
        for (int i = 0; i < 2; ++i) {
            const auto digit = HexDigit();
            if (!digit) return Fail("two hex digits expected");
            value = value * 16 + *digit;
        }
        return static_cast<unsigned char>(value);
    }

    // 1 to `maxDigits` hex digits.
    std::optional<std::uint64_t> ReadHexNumber(std::size_t maxDigits) {
        std::uint64_t value = 0;
        std::size_t digits = 0;
        // Digits beyond the limit stay in the line: a ninth one after "dword:" makes Parse report
        // unexpected text. Fewer are accepted, so dword:2a equals dword:0000002a.
        while (digits < maxDigits) {
            const auto digit = HexDigit();
            if (!digit) break;
            value = value * 16 + *digit;
            ++digits;
        }
        if (digits == 0) return Fail("a hex number expected");
        return value;
    }

    // "01,ff,..." up to the end of the line; may be empty.
    std::optional<std::string> ReadHexList() {
        std::string bytes;
        while (!rest.empty()) {
            // Bytes already read mean that a comma must come next; a trailing comma then fails for
            // want of digits.
            if (!bytes.empty() && !Skip(",")) return Fail("',' expected");
            const auto byte = ReadHexByte();
            if (!byte) return std::nullopt;
            bytes += static_cast<char>(*byte);
        }
        return bytes;
    }

private:
    // Consumes nothing and sets no error when the next character is no digit, which lets
    // ReadHexNumber stop at the ')' of "hex(7):".
    std::optional<unsigned> HexDigit() {
        if (rest.empty()) return std::nullopt;
        const char c = rest.front();
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        rest.remove_prefix(1);
        return digit;
    }

    std::string_view rest;
    std::string error;
};

// Each failure leaves its reason in the reader. Text left over after a complete value is for the
// caller to check.
std::optional<RegistryValue> ParseValue(LineReader& line) {
    std::string name;
    if (!line.Skip("@")) {
        auto quoted = line.ReadQuoted();
        if (!quoted) return std::nullopt;
        name = std::move(*quoted);
    }
    if (!line.Skip("=")) return line.Fail("'=' expected");

    if (line.Skip("multi:")) {
        std::string data;
        while (!line.AtEnd()) {
            // Even an empty first string has added its zero, so data is empty only before the
            // first item.
            if (!data.empty() && !line.Skip(",")) return line.Fail("',' expected");
            const auto text = line.ReadQuoted();
            if (!text) return std::nullopt;
            data += *text + '\0';
        }
        // The last zero closes the list, so "multi:" with nothing after it gives a single zero.
        return RegistryValue{std::move(name), REG_MULTI_SZ, data + '\0'};
    }
    if (line.Skip("dword:")) {
        const auto number = line.ReadHexNumber(8);
        if (!number) return std::nullopt;
        return RegistryValue{std::move(name), REG_DWORD, LittleEndianBytes(*number, 4)};
    }
    if (line.Skip("qword:")) {
        const auto number = line.ReadHexNumber(16);
        if (!number) return std::nullopt;
        return RegistryValue{std::move(name), REG_QWORD, LittleEndianBytes(*number, 8)};
    }
    if (line.Skip("hex:")) {
        auto bytes = line.ReadHexList();
        if (!bytes) return std::nullopt;
        return RegistryValue{std::move(name), REG_BINARY, std::move(*bytes)};
    }
    if (line.Skip("hex(")) {
        const auto type = line.ReadHexNumber(8);
        if (!type || !line.Skip("):")) return line.Fail("hex(type): expected");
        auto bytes = line.ReadHexList();
        if (!bytes) return std::nullopt;
        return RegistryValue{std::move(name), static_cast<DWORD>(*type), std::move(*bytes)};
    }
    const DWORD type = line.Skip("expand:") ? REG_EXPAND_SZ : REG_SZ;
    auto text = line.ReadQuoted();
    if (!text) return std::nullopt;
    // Puts back the terminating zero that ValueData left out.
    return RegistryValue{std::move(name), type, *text + '\0'};
}

// A section name with its %HH escapes decoded.
std::optional<std::string> SectionPath(std::string_view escaped) {
    std::string path;
    for (std::size_t at = 0; at < escaped.size(); ++at) {
        if (escaped[at] != '%') {
            path += escaped[at];
            continue;
        }
        // Near the end of the name the view may hold fewer than two characters; ReadHexByte then
        // fails and the whole path is refused.
        LineReader digits(escaped.substr(at + 1, 2));
        const auto byte = digits.ReadHexByte();
        if (!byte) return std::nullopt;
        path += static_cast<char>(*byte);
        at += 2;
    }
    return path;
}

}  // namespace

std::string Write(const RegistryHive& hive) {
    std::string out = std::string(Header) + '\n' + std::string(Legend) + '\n' +
                      std::string(NextKey) + IdentityText(hive.nextIdentity) + '\n';
    std::vector<std::string> path;
    WriteKey(hive.root, path, out);
    return out;
}

std::optional<RegistryHive> Parse(std::string_view text, std::string& error) {
    RegistryHive hive;
    RegistryNode& root = hive.root;
    RegistryNode* section = nullptr;
    KeyIdentity nextKey = 0;
    bool headerSeen = false;
    for (std::size_t number = 1; !text.empty(); ++number) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without the npos case, end + 1 would wrap to 0 and the last line would be read forever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Lines ending in CR LF are accepted too.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        const auto fail = [&](const std::string& reason) {
            error = "line " + std::to_string(number) + ": " + reason;
            return std::nullopt;
        };
        if (!headerSeen) {
            if (line != Header) return fail("not a Varnex registry hive");
            headerSeen = true;
        } else if (line.empty() || line.front() == ';') {
            continue;
        } else if (!section && line.substr(0, NextKey.size()) == NextKey) {
            const auto identity = ParseIdentity(line.substr(NextKey.size()));
            if (!identity) return fail("'next key #number' expected");
            nextKey = *identity;
        } else if (line.front() == '[') {
            // A name may hold ']': the identity follows the last one.
            const std::size_t close = line.rfind(']');
            if (close == std::string_view::npos) return fail("']' expected");
            const auto path = SectionPath(line.substr(1, close - 1));
            const auto components = path ? RegistryName::SplitPath(*path) : std::nullopt;
            if (!components) return fail("invalid key path");
            bool created;
            // A section may appear again: its values go to the same key. Missing parent keys are
            // created without an identity until their own section supplies one.
            section = &root.FindOrCreate(*components, created);

            const std::string_view after = line.substr(close + 1);
            if (after.empty()) continue;
            const auto identity =
                after.front() == ' ' ? ParseIdentity(after.substr(1)) : std::nullopt;
            if (!identity) return fail("' #identity' or nothing expected after ']'");
            if (section == &root) return fail("the hive's root has no identity");
            // Refused because the next identity is worked out below as the highest one in use plus
            // one.
            if (*identity == NoIdentityLeft) {
                return fail(IdentityText(*identity) + " leaves no identity for a new key");
            }
            // A repeated section may give the same identity again or none, but not a different
            // one.
            if (section->Identity() != 0 && section->Identity() != *identity) {
                return fail("the key already has the identity " +
                            IdentityText(section->Identity()));
            }
            section->SetIdentity(*identity);
        } else {
            if (!section) return fail("a value outside any key");
            LineReader reader(line);
            auto value = ParseValue(reader);
            if (!value) return fail(reader.Error());
            if (!reader.AtEnd()) return fail("unexpected text after the value");
            section->SetValue(std::move(*value));
        }
    }
    // Empty text is no hive either: a file cut to nothing must not read as an empty hive.
    if (!headerSeen) {
        error = "line 1: not a Varnex registry hive";
        return std::nullopt;
    }
    // The larger of the two wins. With a key #7, "next key #9" gives 9, so a deleted #8 is not
    // used again, while "next key #5" or no such line gives 8.
    hive.nextIdentity = std::max(nextKey, root.HighestSubKeyIdentity() + 1);
    return hive;
}

}  // namespace Varnex::WinApi::RegistryFormat

// A strict reader of JSON texts (RFC 8259) for checking transcript lines:
// whitespace only where the grammar allows it, strings of well-formed UTF-8
// with no raw control characters, escapes of the standard forms only, \u
// surrogates only in pairs, numbers of the standard form, no duplicate keys,
// nothing after the value.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace json_check {

class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}   // keeps a copy

    // Reads the whole text as one JSON value; the members of a top-level
    // object are kept in `top` (strings decoded to UTF-8, other values as
    // written). Returns "" when the text is valid, else what is wrong and where.
    std::string Check() {
        Ws();
        if (!Value(0)) return Fail();
        Ws();
        if (i_ != s_.size()) return At("text after the value");
        return "";
    }
    std::map<std::string, std::string> top;

private:
    std::string At(const std::string& what) {
        if (err_.empty()) err_ = what + " at byte " + std::to_string(i_);
        return err_;
    }
    std::string Fail() { return err_.empty() ? At("bad value") : err_; }
    bool Bad(const std::string& what) {
        At(what);
        return false;
    }
    bool Peek(char c) const { return i_ < s_.size() && s_[i_] == c; }
    void Ws() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }
    bool Literal(std::string_view word, std::string* out) {
        if (s_.substr(i_, word.size()) != word) return Bad("bad literal");
        if (out) *out = std::string(word);
        i_ += word.size();
        return true;
    }
    bool Digits() {
        const std::size_t start = i_;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
        return i_ > start;
    }
    bool Number(std::string* out) {
        const std::size_t start = i_;
        if (Peek('-')) ++i_;
        if (Peek('0')) {
            ++i_;
        } else if (i_ < s_.size() && s_[i_] >= '1' && s_[i_] <= '9') {
            Digits();
        } else {
            return Bad("bad number");
        }
        if (Peek('.')) {
            ++i_;
            if (!Digits()) return Bad("bad fraction");
        }
        if (Peek('e') || Peek('E')) {
            ++i_;
            if (Peek('+') || Peek('-')) ++i_;
            if (!Digits()) return Bad("bad exponent");
        }
        if (out) *out = std::string(s_.substr(start, i_ - start));
        return true;
    }
    static void Put(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    bool Hex4(std::uint32_t& v) {
        if (i_ + 4 > s_.size()) return Bad("short \\u escape");
        v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s_[i_++];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') v |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= static_cast<std::uint32_t>(c - 'A' + 10);
            else return Bad("bad \\u escape");
        }
        return true;
    }
    // One raw UTF-8 character, checked byte by byte against the well-formed table.
    bool Utf8(std::string& out) {
        const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s_[i_ + k]); };
        const unsigned char c = b(0);
        std::size_t len;
        std::uint32_t cp;
        if (c < 0x80) {
            len = 1;
            cp = c;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return Bad("byte that cannot start UTF-8");
        }
        if (i_ + len > s_.size()) return Bad("UTF-8 cut short");
        for (std::size_t k = 1; k < len; ++k) {
            if ((b(k) & 0xC0) != 0x80) return Bad("UTF-8 cut short");
            cp = (cp << 6) | (b(k) & 0x3F);
        }
        static const std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len]) return Bad("overlong UTF-8");
        if (cp >= 0xD800 && cp <= 0xDFFF) return Bad("UTF-8 surrogate");
        if (cp > 0x10FFFF) return Bad("UTF-8 past U+10FFFF");
        out.append(s_.substr(i_, len));
        i_ += len;
        return true;
    }
    bool String(std::string& out) {
        if (!Peek('"')) return Bad("string expected");
        ++i_;
        for (;;) {
            if (i_ >= s_.size()) return Bad("unterminated string");
            const unsigned char c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') {
                ++i_;
                return true;
            }
            if (c < 0x20) return Bad("raw control character in string");
            if (c != '\\') {
                if (!Utf8(out)) return false;
                continue;
            }
            if (++i_ >= s_.size()) return Bad("unterminated escape");
            const char e = s_[i_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                std::uint32_t cp;
                if (!Hex4(cp)) return false;
                if (cp >= 0xDC00 && cp <= 0xDFFF) return Bad("lone low surrogate");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    std::uint32_t low;
                    if (s_.substr(i_, 2) != "\\u") return Bad("lone high surrogate");
                    i_ += 2;
                    if (!Hex4(low)) return false;
                    if (low < 0xDC00 || low > 0xDFFF) return Bad("lone high surrogate");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                Put(out, cp);
                break;
            }
            default: return Bad("unknown escape");
            }
        }
    }
    bool Value(int depth, std::string* out = nullptr) {
        if (depth > 64) return Bad("nested too deeply");
        if (i_ >= s_.size()) return Bad("value expected");
        switch (s_[i_]) {
        case '{': return Object(depth);
        case '[': return Array(depth);
        case '"': {
            std::string v;
            if (!String(v)) return false;
            if (out) *out = v;
            return true;
        }
        case 't': return Literal("true", out);
        case 'f': return Literal("false", out);
        case 'n': return Literal("null", out);
        default: return Number(out);
        }
    }
    bool Array(int depth) {
        ++i_;
        Ws();
        if (Peek(']')) {
            ++i_;
            return true;
        }
        for (;;) {
            Ws();
            if (!Value(depth + 1)) return false;
            Ws();
            if (Peek(']')) {
                ++i_;
                return true;
            }
            if (!Peek(',')) return Bad("',' or ']' expected");
            ++i_;
        }
    }
    bool Object(int depth) {
        ++i_;
        Ws();
        if (Peek('}')) {
            ++i_;
            return true;
        }
        std::map<std::string, std::string> members;
        for (;;) {
            Ws();
            std::string key, value;
            if (!String(key)) return false;
            if (members.count(key)) return Bad("duplicate key '" + key + "'");
            Ws();
            if (!Peek(':')) return Bad("':' expected");
            ++i_;
            Ws();
            if (!Value(depth + 1, &value)) return false;
            members[key] = value;
            Ws();
            if (Peek('}')) {
                ++i_;
                if (depth == 0) top = std::move(members);
                return true;
            }
            if (!Peek(',')) return Bad("',' or '}' expected");
            ++i_;
        }
    }

    std::string s_;
    std::size_t i_ = 0;
    std::string err_;
};

// "" when the text is one valid JSON value, else what is wrong and where.
inline std::string error(std::string_view text) { return Reader(text).Check(); }

}  // namespace json_check

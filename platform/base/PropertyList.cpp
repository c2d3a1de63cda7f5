/*
 * Turns the text form of a property list that is a single quoted string into a JSON string, and
 * gives null for anything else. QuotedStringReader walks the text once with a single position,
 * decoding C-like escapes, octal bytes and \U UTF-16 units into UTF-8. A high surrogate from \U is
 * held in its state until the next unit decides whether it forms a pair. A plain character,
 * another escape or the closing quote turns a held half into U+FFFD.
 */
#include "base/PropertyList.h"

#include "base/UTF8.h"

#include <cctype>
#include <optional>

namespace base {

namespace {

    bool isSpace(char c)
    {
        return std::isspace(static_cast<unsigned char>(c)) != 0;
    }

    class QuotedStringReader {
    public:
        explicit QuotedStringReader(std::string_view text)
            : m_text(text)
        {
        }

        // Accepts only white space, one quoted string, then white space to the end. An
        // unterminated string, a backslash as the last byte, a \U with no digit, or any trailing
        // text gives nothing.
        std::optional<std::string> read()
        {
            skipSpace();
            if (m_pos >= m_text.size() || m_text[m_pos] != '"')
                return std::nullopt;
            ++m_pos;
            std::string out;
            while (true) {
                if (m_pos >= m_text.size())
                    return std::nullopt;
                char c = m_text[m_pos++];
                if (c == '"')
                    break;
                if (c != '\\') {
                    flushSurrogate(out);
                    out += c;
                    continue;
                }
                if (m_pos >= m_text.size())
                    return std::nullopt;
                if (!readEscape(out))
                    return std::nullopt;
            }
            // A high half left just before the closing quote becomes U+FFFD here.
            flushSurrogate(out);
            skipSpace();
            if (m_pos != m_text.size())
                return std::nullopt;
            return out;
        }

    private:
        void skipSpace()
        {
            while (m_pos < m_text.size() && isSpace(m_text[m_pos]))
                ++m_pos;
        }

        bool readEscape(std::string& out)
        {
            char e = m_text[m_pos++];
            if (e == 'U') {
                char16_t unit = 0;
                int digits = 0;
                // Takes one to four hex digits, so "\U00e9" gives é and "\U41" gives A.
                while (digits < 4 && m_pos < m_text.size() && std::isxdigit(static_cast<unsigned char>(m_text[m_pos]))) {
                    char h = m_text[m_pos++];
                    unit = static_cast<char16_t>(unit * 16 + (std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10)));
                    ++digits;
                }
                if (!digits)
                    return false;
                addUnit(out, unit);
                return true;
            }
            flushSurrogate(out);
            // Takes up to three octal digits, keeps their low 8 bits and writes that value as a
            // code point. "\351" becomes U+00E9 (two UTF-8 bytes), and "\777" (511) becomes
            // U+00FF.
            if (e >= '0' && e <= '7') {
                unsigned value = static_cast<unsigned>(e - '0');
                for (int i = 0; i < 2 && m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '7'; ++i)
                    value = value * 8 + static_cast<unsigned>(m_text[m_pos++] - '0');
                appendUTF8(out, static_cast<char32_t>(value & 0xFF));
                return true;
            }
            switch (e) {
            case 'a':
                out += '\a';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'v':
                out += '\v';
                break;
            default:
                out += e;
                break; // \" \\ \' and any other character stand for themselves
            }
            return true;
        }

        // UTF-16 units from \U escapes: a high surrogate waits for its low half.
        void addUnit(std::string& out, char16_t unit)
        {
            // Example: \UD83D followed by \UDE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. A
            // high half followed by anything else becomes U+FFFD, and the new unit is then handled
            // on its own.
            if (m_highSurrogate) {
                char16_t high = *m_highSurrogate;
                m_highSurrogate.reset();
                if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    appendUTF8(out, 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (unit - 0xDC00));
                    return;
                }
                appendUTF8(out, 0xFFFD);
            }
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                m_highSurrogate = unit;
                return;
            }
            // A low half with no high half before it also becomes U+FFFD.
            appendUTF8(out, (unit >= 0xDC00 && unit <= 0xDFFF) ? char32_t { 0xFFFD } : char32_t { unit });
        }

        void flushSurrogate(std::string& out)
        {
            if (m_highSurrogate) {
                m_highSurrogate.reset();
                appendUTF8(out, 0xFFFD);
            }
        }

        std::string_view m_text;
        size_t m_pos { 0 };
        std::optional<char16_t> m_highSurrogate;
    };

} // namespace

Json PropertyListSerialization::propertyListFromString(std::string_view text)
{
    auto value = QuotedStringReader(text).read();
    // A text the reader refuses becomes a JSON null.
    return value ? Json(*value) : Json();
}

} // namespace base

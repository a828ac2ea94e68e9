/*
 * Reads a registry script in three passes: ApplyScriptReplacements expands %Name% in the raw text,
 * Tokenize splits text at white space, and Parser builds the key tree by recursive descent.
 * ParseRegistryScript covers just the last two, so the caller applies the replacements first.
 * Replaced text is tokenized like the rest and must already be escaped for the quotes it lands in.
 * Each token remembers whether it was quoted, which is what separates a name such as '{' from the
 * symbol. Syntax errors throw, so a caller gets a whole tree or none.
 */
#include "RegistryScript.h"

#include "base/Exceptions.h"
#include "base/TextComparison.h"
#include "base/TextConversion.h"

#include <cwctype>

namespace ComLib {

namespace {

// The registry's limits, in characters: each key of a path, and a value name.
constexpr std::size_t kLongestKeyName = 255;
constexpr std::size_t kLongestValueName = 16383;

[[noreturn]] void ThrowSyntaxError(const std::wstring& what)
{
    throw Util::InvalidDataException(Util::WideToUtf8(L"Registry script: " + what));
}

struct Token {
    std::wstring text;
    // Also set for '', whose text is empty: that token is still real and can be a value's empty
    // data or the name of the default value.
    bool quoted = false;
};

std::vector<Token> Tokenize(const std::wstring& script)
{
    std::vector<Token> tokens;
    std::size_t pos = 0;
    while (pos < script.size()) {
        if (std::iswspace(script[pos])) {
            ++pos;
            continue;
        }
        Token token;
        if (script[pos] == L'\'') {
            token.quoted = true;
            ++pos;
            // A quote followed by another quote adds one quote and skips both; a quote followed by
            // anything else closes the text. 'It''s' thus gives It's.
            for (;;) {
                if (pos >= script.size())
                    ThrowSyntaxError(L"text not closed: '" + token.text);
                if (script[pos] == L'\'') {
                    if (pos + 1 < script.size() && script[pos + 1] == L'\'') {
                        token.text += L'\'';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                token.text += script[pos++];
            }
            // Without this check 'a'b would silently become the two tokens a and b.
            if (pos < script.size() && !std::iswspace(script[pos]))
                ThrowSyntaxError(L"white space expected after '" + token.text + L"'");
        } else {
            // The first character is neither white space nor a quote here, so a bare token has at
            // least one character. Braces and = do not end a token: CLSID{ is one name, so symbols
            // need white space around them.
            while (pos < script.size() && !std::iswspace(script[pos])) {
                if (script[pos] == L'\'')
                    ThrowSyntaxError(L"quote inside a name: " + token.text);
                token.text += script[pos++];
            }
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    std::vector<RegistryScriptRoot> ParseScript()
    {
        std::vector<RegistryScriptRoot> roots;
        while (!AtEnd()) {
            RegistryScriptRoot root{RootKey(Next()), {}};
            Expect(L"{");
            // Peek throws at the end of the tokens, so a missing closing brace ends the loop with
            // an error.
            while (!IsSymbol(Peek(), L"}"))
                root.keys.push_back(ParseKey());
            Expect(L"}");
            roots.push_back(std::move(root));
        }
        return roots;
    }

private:
    // Reads one key with everything below it, calling itself for subkeys, and leaves m_next on the
    // token after the key. The parts have a fixed order: flag, name, default value, block. A key
    // with neither = nor { ends after its name, so A B inside a block is two sibling keys.
    RegistryScriptKey ParseKey()
    {
        RegistryScriptKey key;
        Token name = Next();
        if (IsKeyword(name, L"NoRemove") || IsKeyword(name, L"ForceRemove")) {
            key.removal = IsKeyword(name, L"NoRemove") ? RegistryScriptKey::Removal::NoRemove
                                                       : RegistryScriptKey::Removal::ForceRemove;
            name = Next();
        }
        key.name = KeyName(name);
        if (!AtEnd() && IsSymbol(Peek(), L"=")) {
            Next();
            key.values.push_back(ParseValueData(L""));
        }
        if (!AtEnd() && IsSymbol(Peek(), L"{")) {
            Next();
            while (!IsSymbol(Peek(), L"}")) {
                // Just a bare val starts a named value; a subkey of that name has to be written
                // 'val'.
                if (IsKeyword(Peek(), L"val")) {
                    Next();
                    const std::wstring valueName = ValueName(Next());
                    Expect(L"=");
                    key.values.push_back(ParseValueData(valueName));
                } else {
                    key.subkeys.push_back(ParseKey());
                }
            }
            Expect(L"}");
        }
        return key;
    }

    RegistryScriptValue ParseValueData(const std::wstring& name)
    {
        const Token kind = Next();
        const Token data = Next();
        // Insisting on quotes keeps a forgotten text from swallowing the next token, such as a
        // closing brace, as data.
        if (!data.quoted)
            ThrowSyntaxError(L"value data must be quoted: " + data.text);
        if (IsKeyword(kind, L"s"))
            return {name, REG_SZ, data.text, 0};
        if (IsKeyword(kind, L"d"))
            return {name, REG_DWORD, L"", Number(data.text)};
        ThrowSyntaxError(L"unknown value type: " + kind.text);
    }

    // Adds up in 64 bits and checks the range after each digit, so the value stays below 2^36 and
    // cannot wrap before it is refused. '0x1F' gives 1, then 1 * 16 + 15 = 31; '4294967296' is one
    // too large. A lone '0x' is too short to count as hexadecimal and fails at the x.
    static DWORD Number(const std::wstring& text)
    {
        const bool hex = text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X');
        const std::wstring digits = hex ? text.substr(2) : text;
        unsigned long long value = 0;
        for (wchar_t c : digits) {
            int digit;
            if (c >= L'0' && c <= L'9')
                digit = c - L'0';
            else if (hex && std::iswxdigit(c))
                digit = std::towlower(c) - L'a' + 10;
            else
                ThrowSyntaxError(L"not a number: " + text);
            value = value * (hex ? 16 : 10) + static_cast<unsigned>(digit);
            if (value > 0xFFFFFFFFull)
                ThrowSyntaxError(L"number too large: " + text);
        }
        if (digits.empty())
            ThrowSyntaxError(L"not a number: " + text);
        return static_cast<DWORD>(value);
    }

    static HKEY RootKey(const Token& token)
    {
        static const struct {
            const wchar_t* shortName;
            const wchar_t* longName;
            HKEY key;
        } roots[] = {
            {L"HKCR", L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
            {L"HKCU", L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
            {L"HKLM", L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
            {L"HKU", L"HKEY_USERS", HKEY_USERS},
        };
        for (const auto& root : roots) {
            // A quoted token matches no row, so a root key must be written bare.
            if (!token.quoted && (Util::EqualsIgnoringCase(token.text, root.shortName) ||
                                  Util::EqualsIgnoringCase(token.text, root.longName)))
                return root.key;
        }
        ThrowSyntaxError(L"unknown root key: " + token.text);
    }

    // A key or value name: anything but a bare symbol or keyword.
    static std::wstring Name(const Token& token)
    {
        // Refusing bare symbols and keywords here stops a misplaced brace or flag from becoming a
        // key; in quotes the same text is an ordinary name.
        if (!token.quoted &&
            (token.text == L"{" || token.text == L"}" || token.text == L"=" || IsKeyword(token, L"val") ||
             IsKeyword(token, L"NoRemove") || IsKeyword(token, L"ForceRemove")))
            ThrowSyntaxError(L"name expected instead of " + token.text);
        return token.text;
    }

    // A key name may be a path of keys (a\b). Names the registry would refuse are
    // refused here, before anything is written, so that a script is never registered in
    // part; an empty name would stand for the parent key itself, which a ForceRemove
    // would empty.
    static std::wstring KeyName(const Token& token)
    {
        const std::wstring name = Name(token);
        // The writer passes names to the registry as null-terminated strings, which would be cut
        // at an inner NUL and address another key.
        if (name.find(L'\0') != std::wstring::npos)
            ThrowSyntaxError(L"NUL in a key name");
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = name.find(L'\\', start);
            const std::size_t length = (end == std::wstring::npos ? name.size() : end) - start;
            if (length == 0 || length > kLongestKeyName)
                ThrowSyntaxError(L"not a key name: '" + name + L"'");
            if (end == std::wstring::npos)
                break;
            start = end + 1;
        }
        return name;
    }

    // An empty value name stands for the key's default value.
    static std::wstring ValueName(const Token& token)
    {
        const std::wstring name = Name(token);
        if (name.find(L'\0') != std::wstring::npos)
            ThrowSyntaxError(L"NUL in a value name");
        if (name.size() > kLongestValueName)
            ThrowSyntaxError(L"value name longer than 16,383 characters: '" + name.substr(0, 40) + L"...'");
        return name;
    }

    static bool IsSymbol(const Token& token, const wchar_t* symbol) { return !token.quoted && token.text == symbol; }
    static bool IsKeyword(const Token& token, const wchar_t* keyword)
    {
        return !token.quoted && Util::EqualsIgnoringCase(token.text, keyword);
    }

    bool AtEnd() const { return m_next >= m_tokens.size(); }
    const Token& Peek() const
    {
        if (AtEnd())
            ThrowSyntaxError(L"unexpected end");
        return m_tokens[m_next];
    }
    // Peek does the end check before the index moves, so reading past the last token throws and
    // leaves m_next in range.
    Token Next()
    {
        const Token& token = Peek();
        ++m_next;
        return token;
    }
    void Expect(const wchar_t* symbol)
    {
        const Token token = Next();
        if (!IsSymbol(token, symbol))
            ThrowSyntaxError(std::wstring(symbol) + L" expected instead of " + token.text);
    }

    std::vector<Token> m_tokens;
    // Index of the next unread token. It just moves forward, so the parser never goes back and an
    // instance can read its tokens once.
    std::size_t m_next = 0;
};

}  // namespace

std::wstring ApplyScriptReplacements(const std::wstring& script, const ScriptReplacements& replacements)
{
    // Copies the text between replacements unchanged. In a%Module%b the percent signs are at 1 and
    // 8, so the name is the 6 characters from 2, and reading resumes at 9. In %% the name is
    // empty, which yields one percent sign.
    std::wstring result;
    std::size_t pos = 0;
    while (pos < script.size()) {
        const std::size_t start = script.find(L'%', pos);
        if (start == std::wstring::npos) {
            result.append(script, pos, std::wstring::npos);
            break;
        }
        result.append(script, pos, start - pos);
        const std::size_t end = script.find(L'%', start + 1);
        if (end == std::wstring::npos)
            ThrowSyntaxError(L"replacement not closed: " + script.substr(start, 40));
        const std::wstring name = script.substr(start + 1, end - start - 1);
        if (name.empty()) {
            result += L'%';
        } else {
            const ScriptReplacement* found = nullptr;
            // The first match wins, so a name added earlier hides a later one that differs at most
            // in letter case.
            for (const ScriptReplacement& replacement : replacements) {
                if (Util::EqualsIgnoringCase(replacement.name, name.c_str())) {
                    found = &replacement;
                    break;
                }
            }
            if (!found)
                ThrowSyntaxError(L"no replacement for %" + name + L"%");
            // The value goes straight to the result and is not scanned again, so a percent sign in
            // a module path stays as it is.
            result += found->value;
        }
        pos = end + 1;
    }
    return result;
}

std::vector<RegistryScriptRoot> ParseRegistryScript(const std::wstring& script)
{
    return Parser(Tokenize(script)).ParseScript();
}

}  // namespace ComLib

#include "DialogTemplate.h"

#include <cstring>
#include <stdexcept>

namespace TestSupport {

namespace {

class TemplateReader {
public:
    explicit TemplateReader(const std::string& bytes) : m_bytes(bytes) {}

    template <typename T>
    T Read()
    {
        if (m_offset + sizeof(T) > m_bytes.size())
            throw std::runtime_error("the dialog template ends early");
        T value;
        std::memcpy(&value, m_bytes.data() + m_offset, sizeof(T));
        m_offset += sizeof(T);
        return value;
    }

    std::wstring ReadString()
    {
        std::wstring text;
        for (wchar_t c = Read<wchar_t>(); c != L'\0'; c = Read<wchar_t>())
            text.push_back(c);
        return text;
    }

    // A name or a number: 0xFFFF introduces a number.
    std::wstring ReadNameOrOrdinal()
    {
        const WORD first = Read<WORD>();
        if (first == 0xFFFF)
            return OrdinalName(Read<WORD>());
        m_offset -= sizeof(WORD);
        return ReadString();
    }

    RECT ReadRect()
    {
        const short x = Read<short>(), y = Read<short>(), cx = Read<short>(), cy = Read<short>();
        return {x, y, x + cx, y + cy};
    }

    void Skip(std::size_t count) { m_offset += count; }
    void AlignToDword() { m_offset = (m_offset + 3) & ~std::size_t{3}; }

private:
    static std::wstring OrdinalName(WORD ordinal)
    {
        switch (ordinal) {
        case 0x80: return L"Button";
        case 0x81: return L"Edit";
        case 0x82: return L"Static";
        case 0x83: return L"ListBox";
        case 0x84: return L"ScrollBar";
        case 0x85: return L"ComboBox";
        default: return L"#" + std::to_wstring(ordinal);
        }
    }

    const std::string& m_bytes;
    std::size_t m_offset = 0;
};

}  // namespace

DialogTemplate ParseDialogTemplate(const std::string& bytes)
{
    TemplateReader reader(bytes);
    if (reader.Read<WORD>() != 1 || reader.Read<WORD>() != 0xFFFF)
        throw std::runtime_error("not an extended dialog template");
    DialogTemplate dialog{};
    reader.Read<DWORD>();  // help id
    dialog.exStyle = reader.Read<DWORD>();
    dialog.style = reader.Read<DWORD>();
    const WORD itemCount = reader.Read<WORD>();
    dialog.rect = reader.ReadRect();
    reader.ReadNameOrOrdinal();  // menu
    reader.ReadNameOrOrdinal();  // window class
    dialog.caption = reader.ReadString();
    if (dialog.style & (DS_SETFONT | DS_SHELLFONT)) {
        dialog.pointSize = reader.Read<WORD>();
        reader.Read<WORD>();  // weight
        reader.Read<BYTE>();  // italic
        reader.Read<BYTE>();  // character set
        dialog.fontName = reader.ReadString();
    }
    for (WORD i = 0; i < itemCount; ++i) {
        reader.AlignToDword();
        DialogItemTemplate item{};
        reader.Read<DWORD>();  // help id
        item.exStyle = reader.Read<DWORD>();
        item.style = reader.Read<DWORD>();
        item.rect = reader.ReadRect();
        item.id = static_cast<int>(reader.Read<DWORD>());
        item.className = reader.ReadNameOrOrdinal();
        item.text = reader.ReadNameOrOrdinal();
        reader.Skip(reader.Read<WORD>());  // creation data
        dialog.items.push_back(item);
    }
    return dialog;
}

}  // namespace TestSupport

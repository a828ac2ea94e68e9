#include "ErrorServerAddressInFile.h"

#include "base/TextConversion.h"
#include "reporting/ErrorServerAddress.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace TestSupport {

std::string ConfiguredErrorServerUrl()
{
    const std::string hex = EXPECTED_ERROR_SERVER_URL_HEX;
    std::string text;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        text.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return text;
}

ErrorServerAddressInFile FindErrorServerAddress(const std::wstring& path)
{
    std::ifstream file(path.c_str(), std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(file), {});
    if (bytes.empty())
        throw std::runtime_error("cannot read " + Util::WideToUtf8(path));
    const std::string url = ConfiguredErrorServerUrl();
    std::string shifted;
    for (const char c : url)
        shifted.push_back(static_cast<char>(static_cast<unsigned char>(c) + VtUI::kErrorServerAddressShift));
    return {bytes.find(url) != std::string::npos, bytes.find(shifted) != std::string::npos};
}

}  // namespace TestSupport

// A row of a parameterised test's table that carries its own name, as its first field:
//   struct SizeCase : TestSupport::NamedRow {
//       int size;
//   };
//   const SizeCase kSizes[] = {{"Empty", 0}, {"OnePage", 4096}};
//   INSTANTIATE_TEST_SUITE_P(Buffer, BufferSize, testing::ValuesIn(kSizes), TestSupport::RowName());
// Each instance is then Buffer/BufferSize.Case/Empty, and GoogleTest prints the row (in a
// failure, in --gtest_list_tests) as its name rather than as the bytes of the row.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace TestSupport {

struct NamedRow {
    const char* name;

    // A stream operator, not a PrintTo: a PrintTo that takes the base loses to GoogleTest's
    // own PrintTo template, which takes the derived row as it is and prints its bytes.
    friend std::ostream& operator<<(std::ostream& os, const NamedRow& row) { return os << row.name; }
};

// `text` as a test instance's name: GoogleTest takes only ASCII letters, digits and '_',
// so every other byte becomes '_'.
std::string TestInstanceName(const char* text);

// Names each instance of a parameterised test after its row's name.
struct RowName {
    template <typename Row>
    std::string operator()(const testing::TestParamInfo<Row>& info) const
    {
        return TestInstanceName(info.param.name);
    }
};

}  // namespace TestSupport

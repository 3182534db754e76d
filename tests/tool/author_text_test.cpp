// Author text holds whatever bytes were typed; every JSON and TMX file the
// tool writes of it must still be valid, and say the same text.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "model/map_file_fixture.h"
#include "model/project.h"
#include "tool/tool_run.h"

namespace {

using tool_test::run_command;
using tool_test::run_tool;
using tool_test::shell_word;

// The C library's own converter, as the independent reading of the bytes.
std::string iconv_latin1_to_utf8(const std::string& in) {
  iconv_t cd = iconv_open("UTF-8", "ISO-8859-1");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string out(in.size() * 2, '\0');
  char* src = const_cast<char*>(in.data());
  char* dst = out.data();
  size_t src_left = in.size(), dst_left = out.size();
  EXPECT_NE(iconv(cd, &src, &src_left, &dst, &dst_left), static_cast<size_t>(-1));
  iconv_close(cd);
  out.resize(out.size() - dst_left);
  return out;
}

// XML 1.0 holds tab, line feed and carriage return of the C0 controls.
std::string without_xml_controls(const std::string& in) {
  std::string out;
  for (const char c : in)
    if (static_cast<uint8_t>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += c;
  return out;
}

class AuthorText : public ::testing::Test {
 protected:
  void SetUp() override {
    map_test::make_sample_project();
    // Every byte from 1 to 255 once, over the four fields of 64 characters.
    char* const fields[] = {project.author_name, project.project_info_1, project.project_info_2,
                            project.project_info_3};
    for (int f = 0; f < 4; ++f) {
      std::string s;
      for (int b = 1 + 64 * f; b <= std::min(64 * (f + 1), 255); ++b) s += static_cast<char>(b);
      std::strcpy(fields[f], s.c_str());
      bytes_[f] = s;
    }
    map_ = dir_ / "text.fmp";
    map_test::save_to(map_);
  }
  void TearDown() override {
    reset_project();
    project.error_code = 0;
  }
  map_test::ScratchDir dir_;
  std::string map_;
  std::string bytes_[4];
};

constexpr const char* kJsonFields[] = {"name", "info1", "info2", "info3"};
constexpr const char* kTiledFields[] = {"author", "info1", "info2", "info3"};

TEST_F(AuthorText, InfoJsonSaysEveryByteAsItsLatin1Character) {
  const tool_test::Run r = run_tool("info --json " + shell_word(map_));
  ASSERT_EQ(r.status, 0) << r.out;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  for (int f = 0; f < 4; ++f)
    EXPECT_EQ(j["author"][kJsonFields[f]], iconv_latin1_to_utf8(bytes_[f])) << kJsonFields[f];
}

TEST_F(AuthorText, TiledJsonKeepsEveryCharacter) {
  const std::string out = dir_ / "text.json";
  const tool_test::Run r = run_tool("to-json " + shell_word(map_) + " " + shell_word(out));
  ASSERT_EQ(r.status, 0) << r.out;
  const map_test::Bytes b = map_test::read_file(out);
  const nlohmann::json j = nlohmann::json::parse(b.begin(), b.end());
  for (int f = 0; f < 4; ++f) EXPECT_EQ(j["properties"][f]["name"], kTiledFields[f]);
  for (int f = 0; f < 4; ++f)
    EXPECT_EQ(j["properties"][f]["value"], iconv_latin1_to_utf8(bytes_[f])) << kTiledFields[f];
}

// The TMX is well-formed XML to xmllint, and holds all but the control
// characters XML cannot carry.
TEST_F(AuthorText, TmxIsValidXmlWithoutTheControlsXmlCannotHold) {
  const std::string out = dir_ / "text.tmx";
  const tool_test::Run r = run_tool("to-tmx " + shell_word(map_) + " " + shell_word(out));
  ASSERT_EQ(r.status, 0) << r.out;
  const tool_test::Run lint = run_command("xmllint --noout " + shell_word(out));
  EXPECT_EQ(lint.status, 0) << lint.out;
  EXPECT_EQ(lint.out, "");

  for (int f = 0; f < 4; ++f) {
    tool_test::Run value =
        run_command("xmllint --xpath " +
                    shell_word(std::string("string(/map/properties/property[@name='") +
                               kTiledFields[f] + "']/@value)") +
                    " " + shell_word(out));
    ASSERT_EQ(value.status, 0) << value.out;
    ASSERT_EQ(value.out.back(), '\n');  // xmllint ends what it prints with a line feed
    value.out.pop_back();
    EXPECT_EQ(value.out, iconv_latin1_to_utf8(without_xml_controls(bytes_[f]))) << kTiledFields[f];
  }
}

}  // namespace

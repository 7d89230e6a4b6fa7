/*
 * Tests auto_login by replaying server output as a list of steps and collecting the answers it
 * returns. Each case arms the object with a name and password, applies text, hidden-input and
 * block-end steps in order, and compares the collected answers with the expected list. Only the
 * results of hidden_input and block_end can become answers; text steps just feed the object.
 */
#include "worlds/auto_login.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// What the server sends, block by block, and what the client answers.
struct step {
  // Only text steps use bytes; hide and end steps ignore them, so the tables pass an empty string.
  enum kind { text, hide, end } what;
  std::string bytes;
};

// Steps are applied strictly in order, and an empty optional adds nothing, so the result lists
// only real answers in the order they came.
std::vector<std::string> answers(auto_login& login, const std::vector<step>& steps) {
  std::vector<std::string> out;
  for (const step& s : steps) {
    std::optional<std::string> a;
    if (s.what == step::text) login.text(s.bytes);
    if (s.what == step::hide) a = login.hidden_input();
    if (s.what == step::end) a = login.block_end();
    if (a) out.push_back(*a);
  }
  return out;
}

}  // namespace

TEST(auto_login, AnswersTheNameThenThePasswordOnceEach) {
  struct row {
    const char* why;
    std::vector<step> steps;
    std::vector<std::string> expected;
  };
  // The split-prompt row expects one answer from two block ends, and the repeat row expects each
  // credential once although each is asked twice.
  const std::vector<row> rows = {
      {"the demo world's dialogue",
       {{step::text, "Welcome\nBy what name do you wish to be known? "}, {step::end, ""},
        {step::text, "Welcome, Aldric.\nPassword: "}, {step::hide, ""}, {step::end, ""}},
       {"Aldric", "s3cret"}},
      {"a prompt split across blocks is answered once it is whole",
       {{step::text, "Your NA"}, {step::end, ""}, {step::text, "ME: "}, {step::end, ""}},
       {"Aldric"}},
      {"a name mentioned on a finished line is no prompt",
       {{step::text, "Your name must be letters.\n"}, {step::end, ""}},
       {}},
      {"the password is never given before the name",
       {{step::text, "Password: "}, {step::hide, ""}, {step::end, ""}},
       {}},
      {"asked twice, answered once",
       {{step::text, "Name: "}, {step::end, ""}, {step::text, "Bad name.\nName: "}, {step::end, ""},
        {step::text, "Password: "}, {step::end, ""}, {step::text, "Wrong.\nPassword: "}, {step::hide, ""},
        {step::end, ""}},
       {"Aldric", "s3cret"}},
      {"a password prompt without hiding the input",
       {{step::text, "login name: "}, {step::end, ""}, {step::text, "password: "}, {step::end, ""}},
       {"Aldric", "s3cret"}},
  };
  // A new object per row keeps state, such as a name already given, from leaking into the next
  // row.
  for (const row& r : rows) {
    auto_login login;
    login.arm("Aldric", "s3cret");
    EXPECT_EQ(answers(login, r.steps), r.expected) << r.why;
  }
}

TEST(auto_login, NothingIsAnsweredUnarmedOrAfterDisarm) {
  auto_login login;
  EXPECT_TRUE(answers(login, {{step::text, "Name: "}, {step::end, ""}}).empty()) << "never armed";
  login.arm("Aldric", "s3cret");
  EXPECT_EQ(answers(login, {{step::text, "Name: "}, {step::end, ""}}), std::vector<std::string>{"Aldric"});
  // After disarm even a hidden password prompt gets no answer, while arming again answers the name
  // anew.
  login.disarm();
  EXPECT_TRUE(answers(login, {{step::text, "Password: "}, {step::hide, ""}, {step::end, ""}}).empty())
      << "the connection ended";
  login.arm("Aldric", "s3cret");
  EXPECT_EQ(answers(login, {{step::text, "Name: "}, {step::end, ""}}), std::vector<std::string>{"Aldric"})
      << "a new connection is answered again";
}

// Texts from the model reach SQL statements between quotes. A lone UTF-16 surrogate in them
// must not take the closing quote with it and let the rest of the text be read as SQL.
#include <gtest/gtest.h>

#include "dm_sm_fixture.h"

namespace kqtest {
namespace {

class DmSmSurrogateTest : public DmSmFixture {};

TEST_F(DmSmSurrogateTest, ALoneSurrogateBeforeAQuoteStaysInsideTheLiteral) {
  const auto before = rows();
  std::map<ustring, element_t> elements;
  for (const char16_t* guid : {u"A\xD800", u"OR", u"OR 1); DELETE FROM statuses WHERE grp <> 1; --"})
    elements[guid] = {guid, u"", u""};
  EXPECT_TRUE(dm->restore_group_rows(1, elements));
  // Only group 1's deleted rows of those GUIDs could come back; none has them, so nothing
  // changed, and the other groups' rows are all there.
  EXPECT_EQ(changes(before, rows()), std::vector<std::string>{});
  EXPECT_TRUE(fake.boxes.empty());

  // A GUID with a lone surrogate is stored with U+FFFD in its place.
  EXPECT_TRUE(dm->insert_group_rows(7, {{u"B\xDC00", {u"B\xDC00", u"IfcWall", u"x'\xD800"}}}));
  EXPECT_EQ(raw->rows("SELECT guid || '|' || name FROM statuses WHERE grp = 7"),
            std::vector<std::string>{"B\xEF\xBF\xBD|x'\xEF\xBF\xBD"});
}

// A NUL in a GUID ends the statement's text inside the literal: the revival of a group's rows is
// refused and reported, inside an action (which then rolls back) as outside one.
TEST_F(DmSmSurrogateTest, ANulInAGuidRefusesTheRevivalInsideAnActionAsOutside) {
  ASSERT_TRUE(dm->delete_group_rows(1));
  const auto before = rows();
  std::map<ustring, element_t> elements;
  for (const ustring& guid : {ustring(u"a"), ustring(u"b\0c", 3)})
    elements[guid] = {guid, u"", u""};
  EXPECT_FALSE(dm->restore_group_rows(1, elements));
  ASSERT_EQ(fake.boxes.size(), 1u);
  {
    Tdm_sm::action_t action(*dm);
    EXPECT_FALSE(dm->restore_group_rows(1, elements));
    EXPECT_FALSE(action.commit());
  }
  EXPECT_EQ(fake.boxes.size(), 2u);
  EXPECT_EQ(fake.boxes[1].text, fake.boxes[0].text);
  EXPECT_EQ(changes(before, rows()), std::vector<std::string>{});
}

}  // namespace
}  // namespace kqtest

// The core's template delete and restore with the status database open: the rows' statement runs
// before the list changes, so a statement the database refuses leaves the list, the flags and the
// rows as they were, after one box.
#include <gtest/gtest.h>

#include <functional>

#include "core_model_fixture.h"

namespace kqtest {
namespace {

class CoreTemplateRowsTest : public CoreModelFixture {
 protected:
  // Template ids in list order.
  std::vector<int32_t> ids() const {
    std::vector<int32_t> out;
    for (const template_t& t : core.templates) out.push_back(t.id);
    return out;
  }

  void refuse_updates() const {
    raw->exec(
        "CREATE TRIGGER refuse BEFORE UPDATE ON statuses BEGIN SELECT RAISE(ABORT, 'refused'); "
        "END;");
  }
};

TEST_F(CoreTemplateRowsTest, ARefusedStatementLeavesListFlagsAndRowsWithOneBox) {
  const template_t check = core.templates[1];
  struct Case {
    const char* what;
    std::function<bool()> act;
    std::vector<int32_t> ids_before;
    const char* statement;
  };
  const Case cases[] = {
      {"delete",
       [&] { return core.delete_template(1); },
       {2, 4},
       "UPDATE statuses SET tpl = 0, deleted = tpl WHERE tpl = 4 AND deleted = 0;"},
      {"restore",
       [&] { return core.restore_template(1, check); },
       {2},
       "UPDATE statuses SET tpl = 4, deleted = CASE WHEN deleted > 0 THEN 0 ELSE -1 END WHERE "
       "deleted = 4 OR deleted = -5;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    raw->exec("DROP TRIGGER IF EXISTS refuse;");
    core.templates = {core.templates[0], check};
    if (c.ids_before.size() == 1) {
      ASSERT_TRUE(core.delete_template(1));
    }
    ASSERT_EQ(ids(), c.ids_before);
    core.templates_changed = 0;
    const int32_t highest = core.highest_template_id;
    const auto before = rows();
    fake.boxes.clear();
    refuse_updates();

    EXPECT_FALSE(c.act());
    EXPECT_EQ(ids(), c.ids_before);
    EXPECT_EQ(core.templates_changed, 0);
    EXPECT_EQ(core.highest_template_id, highest);
    EXPECT_EQ(changes(before, rows()), Lines{});
    EXPECT_EQ(box_texts(), Lines{std::string("<trelvane.warning> | <trelvane.sqlerror>") +
                                 c.statement + "\nrefused | 48"});
  }
}

}  // namespace
}  // namespace kqtest

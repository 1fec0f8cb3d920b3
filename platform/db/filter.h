// db::filter_expr: a dataset's filter text, compiled once and evaluated per row. The language is
// the small subset the class library's filters are used with here:
//   expr    := and ("OR" and)*
//   and     := unary ("AND" unary)*
//   unary   := "NOT" unary | "(" expr ")" | field op literal | field "IS" ["NOT"] "NULL"
//   op      := "=" | "<>" | "!=" | "<" | "<=" | ">" | ">="
//   literal := integer | decimal | 'text' (a quote inside doubled)
// Field names are bare words, [bracketed] or "quoted", matched without regard to ASCII case.
// A null field compares false. A number literal compares numerically with a value that is a
// number; otherwise both sides compare as texts, code unit by code unit.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "db/result.h"
#include "db/row_store.h"

namespace db {

class filter_expr {
 public:
  filter_expr();
  ~filter_expr();
  filter_expr(filter_expr&&) noexcept;
  filter_expr& operator=(filter_expr&&) noexcept;

  // Compiles `text`; `column_of` gives the column of a field name, -1 when there is none. An empty
  // text compiles to a filter that passes every row.
  result compile(platform::ustring_view text,
                 const std::function<int(platform::ustring_view)>& column_of);

  bool empty() const;
  // Whether row `row` of the store passes.
  bool passes(const row_store& store, uint32_t row) const;

  struct node;

 private:
  std::unique_ptr<node> root_;
};

}  // namespace db

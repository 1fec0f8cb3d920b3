/*
 * Compiles a filter text into a tree of nodes by recursive descent and evaluates that tree against
 * one row of a row_store at a time. Field names are resolved to column numbers during compilation,
 * so an unknown field fails compile and evaluation only ever sees valid columns. filter_expr owns
 * the root node; an empty root means every row passes.
 */
#include "db/filter.h"

#include <cmath>

#include "db/sqlite_util.h"
#include "db/value.h"

namespace db {

// One tree node: op_or and op_and use left and right, op_not uses only left, and the leaf kinds
// use column together with the literal fields.
struct filter_expr::node {
  enum class kind { op_or, op_and, op_not, compare, is_null, is_not_null } type = kind::compare;
  enum class cmp { eq, ne, lt, le, gt, ge } op = cmp::eq;
  std::unique_ptr<node> left, right;
  int column = -1;
  bool number = false;  // the literal is a number
  double number_value = 0;
  // For a number, the parsed value serves numeric comparison; the text is used when the cell's
  // value is not a number.
  platform::ustring text;  // the literal as written (numbers) or unquoted (texts)
};

namespace {

using node = filter_expr::node;

class parser {
 public:
  // Keeps a view of the text and a reference to column_of, so both must outlive the parser, as
  // they do inside compile.
  parser(platform::ustring_view text, const std::function<int(platform::ustring_view)>& column_of)
      : text_(text), column_of_(column_of) {}

  result parse(std::unique_ptr<node>& out) {
    skip_blanks();
    if (!parse_or(out)) return fail();
    skip_blanks();
    // Text left after a complete expression is an error, reported 1-based: in "a=1 b=2" the error
    // is at position 5.
    if (pos_ != text_.size()) {
      error_ =
          u"unexpected text at position " + platform::int_to_text(static_cast<int64_t>(pos_ + 1));
      return fail();
    }
    return result::success();
  }

 private:
  result fail() const {
    return result::failure(platform::ustring(text_), u"Invalid filter: " + error_);
  }

  void skip_blanks() {
    while (pos_ < text_.size() && (text_[pos_] == u' ' || text_[pos_] == u'\t' ||
                                   text_[pos_] == u'\r' || text_[pos_] == u'\n'))
      ++pos_;
  }

  static bool is_word_char(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
  }

  // Consumes the keyword when it stands next as a whole word.
  bool keyword(platform::ustring_view word) {
    // Blanks are skipped even when the keyword does not match, which leaves pos_ on the next token
    // either way.
    skip_blanks();
    if (text_.size() - pos_ < word.size()) return false;
    if (!detail::equal_ignore_ascii_case(text_.substr(pos_, word.size()), word)) return false;
    // A match must end at a word boundary, so "ORDER" is not read as OR followed by "DER".
    if (pos_ + word.size() < text_.size() && is_word_char(text_[pos_ + word.size()])) return false;
    pos_ += word.size();
    return true;
  }

  // Precedence rises from OR through AND to NOT, and each chain folds to the left: "a=1 OR b=2 AND
  // c=3" becomes OR(a=1, AND(b=2, c=3)).
  bool parse_or(std::unique_ptr<node>& out) {
    if (!parse_and(out)) return false;
    while (keyword(u"OR")) {
      auto n = std::make_unique<node>();
      n->type = node::kind::op_or;
      n->left = std::move(out);
      if (!parse_and(n->right)) return false;
      out = std::move(n);
    }
    return true;
  }

  bool parse_and(std::unique_ptr<node>& out) {
    if (!parse_unary(out)) return false;
    while (keyword(u"AND")) {
      auto n = std::make_unique<node>();
      n->type = node::kind::op_and;
      n->left = std::move(out);
      if (!parse_unary(n->right)) return false;
      out = std::move(n);
    }
    return true;
  }

  bool parse_unary(std::unique_ptr<node>& out) {
    if (keyword(u"NOT")) {
      auto n = std::make_unique<node>();
      n->type = node::kind::op_not;
      if (!parse_unary(n->left)) return false;
      out = std::move(n);
      return true;
    }
    skip_blanks();
    if (pos_ < text_.size() && text_[pos_] == u'(') {
      ++pos_;
      if (!parse_or(out)) return false;
      skip_blanks();
      if (pos_ >= text_.size() || text_[pos_] != u')') {
        error_ = u"missing \")\"";
        return false;
      }
      ++pos_;
      return true;
    }
    return parse_comparison(out);
  }

  bool parse_field(platform::ustring& name) {
    skip_blanks();
    if (pos_ >= text_.size()) {
      error_ = u"a field name is missing";
      return false;
    }
    const char16_t open = text_[pos_];
    if (open == u'[' || open == u'"') {
      const char16_t close = open == u'[' ? u']' : u'"';
      // The name runs to the first closing character, with no escaping: "[a b]" names "a b".
      const size_t end = text_.find(close, pos_ + 1);
      if (end == platform::ustring_view::npos) {
        error_ = u"an unterminated field name";
        return false;
      }
      name = platform::ustring(text_.substr(pos_ + 1, end - pos_ - 1));
      pos_ = end + 1;
      return true;
    }
    const size_t start = pos_;
    while (pos_ < text_.size() && is_word_char(text_[pos_])) ++pos_;
    if (pos_ == start) {
      error_ = u"a field name is missing";
      return false;
    }
    name = platform::ustring(text_.substr(start, pos_ - start));
    return true;
  }

  bool parse_comparison(std::unique_ptr<node>& out) {
    platform::ustring name;
    if (!parse_field(name)) return false;
    auto n = std::make_unique<node>();
    // Resolving the name here means a bad field name fails compile rather than every evaluation.
    n->column = column_of_(name);
    if (n->column < 0) {
      error_ = u"field '" + name + u"' not found";
      return false;
    }
    if (keyword(u"IS")) {
      const bool negated = keyword(u"NOT");
      if (!keyword(u"NULL")) {
        error_ = u"NULL expected after IS";
        return false;
      }
      n->type = negated ? node::kind::is_not_null : node::kind::is_null;
      out = std::move(n);
      return true;
    }
    skip_blanks();
    const platform::ustring_view rest = text_.substr(pos_);
    struct op_text {
      platform::ustring_view text;
      node::cmp op;
    };
    // Two-character operators come before their one-character prefixes; otherwise "<=" would match
    // "<" and leave "=" to be read as the literal.
    static const op_text ops[] = {{u"<>", node::cmp::ne}, {u"!=", node::cmp::ne},
                                  {u"<=", node::cmp::le}, {u">=", node::cmp::ge},
                                  {u"=", node::cmp::eq},  {u"<", node::cmp::lt},
                                  {u">", node::cmp::gt}};
    bool found = false;
    for (const op_text& o : ops) {
      if (rest.substr(0, o.text.size()) == o.text) {
        n->op = o.op;
        pos_ += o.text.size();
        found = true;
        break;
      }
    }
    if (!found) {
      error_ = u"a comparison is missing after '" + name + u"'";
      return false;
    }
    if (!parse_literal(*n)) return false;
    n->type = node::kind::compare;
    out = std::move(n);
    return true;
  }

  bool parse_literal(node& n) {
    skip_blanks();
    if (pos_ < text_.size() && text_[pos_] == u'\'') {
      ++pos_;
      platform::ustring value;
      while (true) {
        if (pos_ >= text_.size()) {
          error_ = u"an unterminated text";
          return false;
        }
        if (text_[pos_] == u'\'') {
          // A doubled quote adds a single quote and continues: 'it''s' yields it's.
          if (pos_ + 1 < text_.size() && text_[pos_ + 1] == u'\'') {
            value.push_back(u'\'');
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        value.push_back(text_[pos_++]);
      }
      n.text = std::move(value);
      return true;
    }
    const size_t start = pos_;
    // A number literal is collected from letters, digits, '.', '-' and '+', then must parse as a
    // whole; "abc" or a missing value fails here.
    while (pos_ < text_.size() && (is_word_char(text_[pos_]) || text_[pos_] == u'.' ||
                                   text_[pos_] == u'-' || text_[pos_] == u'+'))
      ++pos_;
    const platform::ustring_view literal = text_.substr(start, pos_ - start);
    const auto number = parse_real(literal);
    if (!number) {
      error_ = u"a value is missing or invalid";
      return false;
    }
    n.number = true;
    n.number_value = *number;
    n.text = platform::ustring(literal);
    return true;
  }

  platform::ustring_view text_;
  const std::function<int(platform::ustring_view)>& column_of_;
  size_t pos_ = 0;
  platform::ustring error_;
};

// Shared by the numeric comparison on doubles and the text comparison on views, where views
// compare code unit by code unit.
template <typename T>
bool compare(const T& a, const T& b, node::cmp op) {
  switch (op) {
    case node::cmp::eq:
      return a == b;
    case node::cmp::ne:
      return a != b;
    case node::cmp::lt:
      return a < b;
    case node::cmp::le:
      return a <= b;
    case node::cmp::gt:
      return a > b;
    case node::cmp::ge:
      return a >= b;
  }
  return false;
}

template <class Cell>
bool evaluate(const node& n, const Cell& cell) {
  switch (n.type) {
    case node::kind::op_or:
      return evaluate(*n.left, cell) || evaluate(*n.right, cell);
    case node::kind::op_and:
      return evaluate(*n.left, cell) && evaluate(*n.right, cell);
    case node::kind::op_not:
      return !evaluate(*n.left, cell);
    case node::kind::is_null:
      return cell(n.column).kind == TValueKind::vkNull;
    case node::kind::is_not_null:
      return cell(n.column).kind != TValueKind::vkNull;
    case node::kind::compare:
      break;
  }
  const row_store::cell_view v = cell(n.column);
  // A null cell fails every comparison, including <>, so only IS NULL matches it.
  if (v.kind == TValueKind::vkNull) return false;
  if (n.number) {
    std::optional<double> x;
    if (v.kind == TValueKind::vkInteger) x = static_cast<double>(v.integer);
    if (v.kind == TValueKind::vkReal) x = v.real;
    if (v.kind == TValueKind::vkText) x = parse_real(v.text);
    // A text cell that parses as a number compares numerically: "10" > 9 holds, whereas as texts
    // "10" sorts before "9".
    if (x) return compare(*x, n.number_value, n.op);
  }
  // Reached for a text literal, or for a number literal against a cell whose value is not a
  // number.
  const platform::ustring text = v.to_value().AsString();
  return compare(platform::ustring_view(text), platform::ustring_view(n.text), n.op);
}

}  // namespace

// Defined here because node is complete only in this file, and unique_ptr<node> needs the complete
// type wherever it is destroyed or moved.
filter_expr::filter_expr() = default;
filter_expr::~filter_expr() = default;
filter_expr::filter_expr(filter_expr&&) noexcept = default;
filter_expr& filter_expr::operator=(filter_expr&&) noexcept = default;

result filter_expr::compile(platform::ustring_view text,
                            const std::function<int(platform::ustring_view)>& column_of) {
  // Cleared first, so a failed compile leaves an empty filter that passes every row.
  root_.reset();
  bool blank = true;
  for (char16_t c : text)
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') blank = false;
  if (blank) return result::success();
  std::unique_ptr<node> root;
  parser p(text, column_of);
  result r = p.parse(root);
  if (r) root_ = std::move(root);
  return r;
}

bool filter_expr::empty() const {
  return root_ == nullptr;
}

bool filter_expr::passes(const row_store& store, uint32_t row) const {
  return root_ == nullptr ||
         evaluate(*root_, [&store, row](int column) { return store.cell(row, column); });
}

}  // namespace db

// The xBase expression language used by tag keys, tag filters and queries: parsed once against a
// table's columns, then evaluated per row.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/rqsdb/schema.h"

namespace vx::rqsdb {

enum class ValueType { Char, Num, Date, Logic };

struct Value {
  ValueType type = ValueType::Logic;
  std::string str;   // Char
  double num = 0;    // Num; Date holds its day number here (0 = blank)
  bool logic = false;
};

// A parse or type error, with the position in the text where it was found.
class ExprError : public std::runtime_error {
 public:
  ExprError(const std::string& what, size_t pos) : std::runtime_error(what), pos_(pos) {}
  size_t pos() const { return pos_; }

 private:
  size_t pos_;
};

// What one evaluation looks at: a record buffer and its place in the table. DATE() and TIME() are
// read once per context, so one pass over many rows sees one instant.
struct RowContext {
  const Schema* schema = nullptr;
  const char* record = nullptr;  // schema->record_len bytes
  int32_t recno = 0;
  std::string date_picture = "MM/DD/YY";
  mutable std::optional<int32_t> today;
  mutable std::optional<std::string> now_time;
};

struct Node;

class Expression {
 public:
  // Throws ExprError on a parse or type error.
  static Expression Parse(std::string_view text, const Schema& schema);
  Expression(Expression&&) noexcept;
  Expression& operator=(Expression&&) noexcept;
  ~Expression();

  ValueType type() const;
  const std::string& text() const { return text_; }
  Value Evaluate(const RowContext& row) const;
  bool IsTrue(const RowContext& row) const;  // Logic result; false for other types

 private:
  Expression() = default;
  std::string text_;
  std::unique_ptr<Node> root_;
};

// Compares two texts as xBase does without exact matching: a left side longer than the right is
// compared over the right side's length.
int CompareText(std::string_view left, std::string_view right);

}  // namespace vx::rqsdb

/*
 * Compiles xBase expression text into a tree of typed nodes and evaluates that tree against a
 * table record. The Lexer yields tokens, the Parser turns them into nodes by recursive descent
 * with one token of lookahead, and Eval walks the result. Types are settled and checked during
 * parsing, so Eval reads the matching member of a Value without checking again. Errors in the text
 * surface as ExprError with a position while parsing. Date and time are kept in the RowContext
 * once read, so evaluations that share a context agree on them.
 */
#include "platform/rqsdb/expr.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/rqsdb/dates.h"
#include "platform/rqsdb/numtext.h"

namespace vx::rqsdb {

// Names the operation and not its spelling: TRIM and RTRIM share Rtrim, and #, <> and != share Ne.
enum class Op {
  Const, Field, Or, And, Not, Eq, ExactEq, Ne, Lt, Le, Gt, Ge, Contains, Add, Sub, Mul, Div, Neg,
  Deleted, Date, Time, Dtos, Dtoc, Ctod, Str, Upper, Rtrim, Ltrim, Alltrim, Substr, Left, Right,
  Replicate, Space, Val, Iif, Recno
};

// `constant` matters only for Op::Const, and `field`, an index into the schema's columns, only for
// Op::Field. `kids` holds operands or arguments in written order, and Eval relies on their number
// matching the operation.
struct Node {
  Op op = Op::Const;
  ValueType type = ValueType::Logic;
  Value constant;
  int field = -1;
  std::vector<std::unique_ptr<Node>> kids;
};

namespace {

using NodePtr = std::unique_ptr<Node>;

// Works byte by byte, so the length never changes. It serves both the lexer's case-insensitive
// names and the UPPER() function.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

const char* TypeName(ValueType t) {
  switch (t) {
    case ValueType::Char: return "character";
    case ValueType::Num: return "numeric";
    case ValueType::Date: return "date";
    case ValueType::Logic: return "logical";
  }
  return "?";
}

// Dot covers the logical operators and the logical constants alike; the parser tells them apart by
// their text.
enum class Tok { End, Number, String, Ident, LParen, RParen, Comma, Op, Dot };

struct Token {
  Tok kind = Tok::End;
  std::string text;  // operators and dot-words upper-cased
  double number = 0;
  size_t pos = 0;
};

// Holds only a view, so the text must outlive the lexer. At the end of the text Next() keeps
// returning End.
class Lexer {
 public:
  explicit Lexer(std::string_view s) : s_(s) {}

  Token Next() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) ++i_;
    Token t;
    t.pos = i_;
    if (i_ >= s_.size()) return t;
    char c = s_[i_];
    // A dot starts a number only when a digit follows, which separates .5 from .T. and .AND.
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && i_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_ + 1])))) {
      size_t start = i_;
      while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.')) ++i_;
      std::string num(s_.substr(start, i_ - start));
      char* end = nullptr;
      // The scan above takes any run of digits and dots, so 1.2.3 arrives here whole; strtod stops
      // at the second dot and the leftover marks it as malformed.
      t.number = std::strtod(num.c_str(), &end);
      if (end != num.c_str() + num.size()) throw ExprError("malformed number", start);
      t.kind = Tok::Number;
      return t;
    }
    if (c == '"' || c == '\'' || c == '[') {
      // There is no escape character, so a text that contains one kind of quote has to be written
      // with another, or in brackets.
      char close = c == '[' ? ']' : c;
      size_t end = s_.find(close, i_ + 1);
      if (end == std::string_view::npos) throw ExprError("unterminated text", i_);
      t.kind = Tok::String;
      t.text = std::string(s_.substr(i_ + 1, end - i_ - 1));
      i_ = end + 1;
      return t;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t start = i_;
      while (i_ < s_.size() &&
             (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_'))
        ++i_;
      t.kind = Tok::Ident;
      // Upper-cased so that field and function names match in any case; quoted text keeps its own.
      t.text = Upper(s_.substr(start, i_ - start));
      return t;
    }
    if (c == '.') {
      // .AND. .OR. .NOT. .T. .F. and the like
      size_t end = s_.find('.', i_ + 1);
      if (end == std::string_view::npos) throw ExprError("stray '.'", i_);
      std::string word = Upper(s_.substr(i_ + 1, end - i_ - 1));
      if (word != "AND" && word != "OR" && word != "NOT" && word != "T" && word != "F" &&
          word != "Y" && word != "N")
        throw ExprError("unknown operator ." + word + ".", i_);
      i_ = end + 1;
      t.kind = Tok::Dot;
      t.text = word;
      return t;
    }
    // Steps past the character first, so the two-character operators below can look at the next
    // one through `i_`.
    ++i_;
    switch (c) {
      case '(': t.kind = Tok::LParen; return t;
      case ')': t.kind = Tok::RParen; return t;
      case ',': t.kind = Tok::Comma; return t;
      case '<':
        t.kind = Tok::Op;
        if (i_ < s_.size() && (s_[i_] == '=' || s_[i_] == '>')) {
          t.text = std::string("<") + s_[i_++];
        } else {
          t.text = "<";
        }
        return t;
      case '>':
      case '=':
      case '!':
        t.kind = Tok::Op;
        t.text = std::string(1, c);
        // Forms >=, == and !=. A lone ! stays a separate operator, which ParseNot reads as .NOT.
        if (i_ < s_.size() && s_[i_] == '=') t.text += s_[i_++];
        return t;
      case '#': case '$': case '+': case '-': case '*': case '/':
        t.kind = Tok::Op;
        t.text = std::string(1, c);
        return t;
      default:
        throw ExprError(std::string("unexpected character '") + c + "'", t.pos);
    }
  }

 private:
  std::string_view s_;
  size_t i_ = 0;
};

NodePtr MakeConst(Value v) {
  auto n = std::make_unique<Node>();
  n->op = Op::Const;
  // The type has to be copied before the value is moved away on the next line.
  n->type = v.type;
  n->constant = std::move(v);
  return n;
}

// There is one method per precedence level, each calling the next tighter one: or, and, not,
// comparison, sum, product, sign, single value. `tok_` is the next unread token, and every method
// leaves it on the first token it did not use. The schema is held by reference and is needed only
// while parsing.
class Parser {
 public:
  Parser(std::string_view text, const Schema& schema) : lex_(text), schema_(schema) { Advance(); }

  NodePtr ParseAll() {
    NodePtr n = ParseOr();
    // Without this check, "1 2" would parse as 1 and silently drop the rest.
    if (tok_.kind != Tok::End) throw ExprError("unexpected text after the expression", tok_.pos);
    return n;
  }

 private:
  void Advance() { tok_ = lex_.Next(); }
  bool IsDot(const char* w) const { return tok_.kind == Tok::Dot && tok_.text == w; }
  bool IsOp(const char* o) const { return tok_.kind == Tok::Op && tok_.text == o; }

  static void Expect(const Node& n, ValueType t, size_t pos, const char* what) {
    if (n.type != t)
      throw ExprError(std::string(what) + " needs a " + TypeName(t) + " value, not " +
                          TypeName(n.type),
                      pos);
  }

  NodePtr Binary(Op op, ValueType type, NodePtr a, NodePtr b) {
    auto n = std::make_unique<Node>();
    n->op = op;
    n->type = type;
    n->kids.push_back(std::move(a));
    n->kids.push_back(std::move(b));
    return n;
  }

  // Looping instead of recursing makes operators of one level group from the left. The position is
  // saved before Advance() so that a type error points at the operator and not at what follows it.
  NodePtr ParseOr() {
    NodePtr left = ParseAnd();
    while (IsDot("OR")) {
      size_t pos = tok_.pos;
      Advance();
      NodePtr right = ParseAnd();
      Expect(*left, ValueType::Logic, pos, ".OR.");
      Expect(*right, ValueType::Logic, pos, ".OR.");
      left = Binary(Op::Or, ValueType::Logic, std::move(left), std::move(right));
    }
    return left;
  }

  NodePtr ParseAnd() {
    NodePtr left = ParseNot();
    while (IsDot("AND")) {
      size_t pos = tok_.pos;
      Advance();
      NodePtr right = ParseNot();
      Expect(*left, ValueType::Logic, pos, ".AND.");
      Expect(*right, ValueType::Logic, pos, ".AND.");
      left = Binary(Op::And, ValueType::Logic, std::move(left), std::move(right));
    }
    return left;
  }

  // Looser than comparison and tighter than .AND., so .NOT. A = 1 .AND. B negates only A = 1.
  NodePtr ParseNot() {
    if (IsDot("NOT") || IsOp("!")) {
      size_t pos = tok_.pos;
      Advance();
      if (++depth_ > kMaxDepth) throw ExprError("expression nested too deeply", pos);
      NodePtr inner = ParseNot();
      --depth_;
      Expect(*inner, ValueType::Logic, pos, ".NOT.");
      auto n = std::make_unique<Node>();
      n->op = Op::Not;
      n->type = ValueType::Logic;
      n->kids.push_back(std::move(inner));
      return n;
    }
    return ParseRelation();
  }

  // Takes at most one comparison. In A = B = C the second = is left unread, and the caller rejects
  // it as unexpected text.
  NodePtr ParseRelation() {
    NodePtr left = ParseAdditive();
    if (tok_.kind != Tok::Op) return left;
    static const struct { const char* text; Op op; } kOps[] = {
        {"=", Op::Eq}, {"==", Op::ExactEq}, {"#", Op::Ne}, {"<>", Op::Ne}, {"!=", Op::Ne},
        {"<", Op::Lt}, {"<=", Op::Le}, {">", Op::Gt}, {">=", Op::Ge}, {"$", Op::Contains}};
    for (const auto& o : kOps) {
      // An operator missing from the table, such as a lone !, falls through the loop and is left
      // for the caller.
      if (tok_.text != o.text) continue;
      size_t pos = tok_.pos;
      Advance();
      NodePtr right = ParseAdditive();
      if (left->type != right->type)
        throw ExprError(std::string("cannot compare ") + TypeName(left->type) + " with " +
                            TypeName(right->type),
                        pos);
      // The types are already known to be equal, so checking the left side covers both.
      if (o.op == Op::Contains) Expect(*left, ValueType::Char, pos, "$");
      if (left->type == ValueType::Logic && o.op != Op::Eq && o.op != Op::ExactEq &&
          o.op != Op::Ne)
        throw ExprError("logical values compare only for equality", pos);
      return Binary(o.op, ValueType::Logic, std::move(left), std::move(right));
    }
    return left;
  }

  NodePtr ParseAdditive() {
    NodePtr left = ParseMultiplicative();
    while (IsOp("+") || IsOp("-")) {
      bool plus = tok_.text == "+";
      size_t pos = tok_.pos;
      Advance();
      NodePtr right = ParseMultiplicative();
      // A date plus or minus a number is a date, in either order for plus, and a date minus a date
      // is a number of days. A number minus a date, or two dates added, is refused.
      ValueType a = left->type, b = right->type;
      ValueType result;
      if (a == ValueType::Char && b == ValueType::Char) {
        result = ValueType::Char;
      } else if (a == ValueType::Num && b == ValueType::Num) {
        result = ValueType::Num;
      } else if (a == ValueType::Date && b == ValueType::Num) {
        result = ValueType::Date;
      } else if (plus && a == ValueType::Num && b == ValueType::Date) {
        result = ValueType::Date;
      } else if (!plus && a == ValueType::Date && b == ValueType::Date) {
        result = ValueType::Num;
      } else {
        throw ExprError(std::string("cannot ") + (plus ? "add " : "subtract ") + TypeName(b) +
                            (plus ? " to " : " from ") + TypeName(a),
                        pos);
      }
      left = Binary(plus ? Op::Add : Op::Sub, result, std::move(left), std::move(right));
    }
    return left;
  }

  NodePtr ParseMultiplicative() {
    NodePtr left = ParseUnary();
    while (IsOp("*") || IsOp("/")) {
      Op op = tok_.text == "*" ? Op::Mul : Op::Div;
      size_t pos = tok_.pos;
      Advance();
      NodePtr right = ParseUnary();
      Expect(*left, ValueType::Num, pos, "* and /");
      Expect(*right, ValueType::Num, pos, "* and /");
      left = Binary(op, ValueType::Num, std::move(left), std::move(right));
    }
    return left;
  }

  // Signs bind tighter than * and /, so -2 * 3 is (-2) * 3. A plus sign is type-checked but adds
  // no node.
  NodePtr ParseUnary() {
    if (IsOp("-") || IsOp("+")) {
      bool minus = tok_.text == "-";
      size_t pos = tok_.pos;
      Advance();
      if (++depth_ > kMaxDepth) throw ExprError("expression nested too deeply", pos);
      NodePtr inner = ParseUnary();
      --depth_;
      Expect(*inner, ValueType::Num, pos, "a sign");
      if (!minus) return inner;
      auto n = std::make_unique<Node>();
      n->op = Op::Neg;
      n->type = ValueType::Num;
      n->kids.push_back(std::move(inner));
      return n;
    }
    return ParsePrimary();
  }

  NodePtr ParsePrimary() {
    // A copy, because Advance() replaces `tok_` while the text and position are still needed.
    Token t = tok_;
    switch (t.kind) {
      case Tok::Number: {
        Advance();
        Value v;
        v.type = ValueType::Num;
        v.num = t.number;
        return MakeConst(std::move(v));
      }
      case Tok::String: {
        Advance();
        Value v;
        v.type = ValueType::Char;
        v.str = t.text;
        return MakeConst(std::move(v));
      }
      case Tok::Dot: {
        // The operator words share this token kind; one standing where a value belongs ends in
        // "value expected".
        if (t.text != "T" && t.text != "F" && t.text != "Y" && t.text != "N") break;
        Advance();
        Value v;
        v.type = ValueType::Logic;
        v.logic = t.text == "T" || t.text == "Y";
        return MakeConst(std::move(v));
      }
      case Tok::LParen: {
        Advance();
        if (++depth_ > kMaxDepth) throw ExprError("expression nested too deeply", t.pos);
        // Parentheses start again at the loosest level, so any expression may stand inside them.
        NodePtr inner = ParseOr();
        --depth_;
        if (tok_.kind != Tok::RParen) throw ExprError("')' expected", tok_.pos);
        Advance();
        return inner;
      }
      case Tok::Ident: {
        Advance();
        // Only the parenthesis makes a name a function, so a column named LEFT can still be used
        // as a field.
        if (tok_.kind == Tok::LParen) return ParseCall(t);
        int f = schema_.Find(t.text);
        if (f < 0) throw ExprError("unknown field " + t.text, t.pos);
        auto n = std::make_unique<Node>();
        n->op = Op::Field;
        n->field = f;
        switch (schema_.fields[size_t(f)].type) {
          case 'C': n->type = ValueType::Char; break;
          case 'N': case 'F': n->type = ValueType::Num; break;
          case 'D': n->type = ValueType::Date; break;
          case 'L': n->type = ValueType::Logic; break;
          default: throw ExprError("memo field " + t.text + " cannot be used in an expression", t.pos);
        }
        return n;
      }
      default:
        break;
    }
    if (t.kind == Tok::End) throw ExprError("expression ends too early", t.pos);
    throw ExprError("value expected", t.pos);
  }

  // Entered with `tok_` on the opening parenthesis. Arguments are parsed before the name is looked
  // up, so a mistake inside them is reported ahead of an unknown function.
  NodePtr ParseCall(const Token& name) {
    Advance();  // '('
    if (++depth_ > kMaxDepth) throw ExprError("expression nested too deeply", name.pos);
    std::vector<NodePtr> args;
    if (tok_.kind != Tok::RParen) {
      for (;;) {
        // After a comma another argument is required, so a call such as VAL("1",) fails here on
        // the closing parenthesis.
        args.push_back(ParseOr());
        if (tok_.kind == Tok::Comma) {
          Advance();
          continue;
        }
        break;
      }
    }
    if (tok_.kind != Tok::RParen) throw ExprError("')' expected", tok_.pos);
    Advance();
    --depth_;

    struct Fn { const char* name; Op op; int min_args; int max_args; };
    static const Fn kFns[] = {
        {"DELETED", Op::Deleted, 0, 0}, {"DATE", Op::Date, 0, 0},   {"TIME", Op::Time, 0, 0},
        {"DTOS", Op::Dtos, 1, 1},       {"DTOC", Op::Dtoc, 1, 1},   {"CTOD", Op::Ctod, 1, 1},
        {"STR", Op::Str, 1, 3},         {"UPPER", Op::Upper, 1, 1}, {"TRIM", Op::Rtrim, 1, 1},
        {"RTRIM", Op::Rtrim, 1, 1},     {"LTRIM", Op::Ltrim, 1, 1}, {"ALLTRIM", Op::Alltrim, 1, 1},
        {"SUBSTR", Op::Substr, 2, 3},   {"VAL", Op::Val, 1, 1},     {"IIF", Op::Iif, 3, 3},
        {"RECNO", Op::Recno, 0, 0},     {"LEFT", Op::Left, 2, 2},   {"RIGHT", Op::Right, 2, 2},
        {"REPLICATE", Op::Replicate, 2, 2}, {"SPACE", Op::Space, 1, 1}};
    const Fn* fn = nullptr;
    for (const auto& f : kFns)
      if (name.text == f.name) fn = &f;
    if (!fn) throw ExprError("unknown function " + name.text + "()", name.pos);
    // Has to precede the type checks, which index `args` on the strength of these limits.
    if (int(args.size()) < fn->min_args || int(args.size()) > fn->max_args)
      throw ExprError("wrong number of arguments to " + name.text + "()", name.pos);

    auto n = std::make_unique<Node>();
    n->op = fn->op;
    auto need = [&](size_t i, ValueType t) { Expect(*args[i], t, name.pos, fn->name); };
    switch (fn->op) {
      case Op::Deleted: n->type = ValueType::Logic; break;
      case Op::Date: n->type = ValueType::Date; break;
      case Op::Time: n->type = ValueType::Char; break;
      case Op::Dtos: case Op::Dtoc: need(0, ValueType::Date); n->type = ValueType::Char; break;
      case Op::Ctod: need(0, ValueType::Char); n->type = ValueType::Date; break;
      case Op::Str:
        for (size_t i = 0; i < args.size(); ++i) need(i, ValueType::Num);
        n->type = ValueType::Char;
        break;
      case Op::Upper: case Op::Rtrim: case Op::Ltrim: case Op::Alltrim:
        need(0, ValueType::Char);
        n->type = ValueType::Char;
        break;
      case Op::Substr: case Op::Left: case Op::Right: case Op::Replicate:
        need(0, ValueType::Char);
        for (size_t i = 1; i < args.size(); ++i) need(i, ValueType::Num);
        n->type = ValueType::Char;
        break;
      case Op::Space: need(0, ValueType::Num); n->type = ValueType::Char; break;
      case Op::Val: need(0, ValueType::Char); n->type = ValueType::Num; break;
      case Op::Iif:
        need(0, ValueType::Logic);
        // The node carries a single type, fixed before it is known which branch a row will take.
        if (args[1]->type != args[2]->type)
          throw ExprError("IIF() needs two values of one type", name.pos);
        n->type = args[1]->type;
        break;
      case Op::Recno: n->type = ValueType::Num; break;
      default: break;
    }
    n->kids = std::move(args);
    return n;
  }

  // Bounds the parser's own recursion through parentheses, calls, signs and .NOT. An error leaves
  // `depth_` raised, which does not matter because the exception also ends the parser.
  static constexpr int kMaxDepth = 200;
  Lexer lex_;
  const Schema& schema_;
  Token tok_;
  int depth_ = 0;
};

std::string RightTrim(std::string s) {
  size_t end = s.find_last_not_of(' ');
  // Text of blanks only finds no last character and is erased completely.
  s.erase(end == std::string::npos ? 0 : end + 1);
  return s;
}

std::string LeftTrim(std::string s) {
  size_t start = s.find_first_not_of(' ');
  s.erase(0, start == std::string::npos ? s.size() : start);
  return s;
}

Value Eval(const Node& n, const RowContext& row);

// Texts an expression builds (REPLICATE(), SPACE(), "+") stop at this length, so a damaged index or
// a hostile filter cannot ask for gigabytes.
constexpr size_t kMaxText = 65535;

// A count or position argument as a whole number in 0..most. Numbers come from fields, index files
// and filter texts, so NaN, infinities and values beyond any integer type are expected here and are
// clamped before they are converted.
size_t CountOf(double v, size_t most) {
  if (!(v >= 1)) return 0;  // NaN, negatives and fractions below one
  if (v >= double(most)) return most;
  return size_t(v);
}

// The last day a stored date ("CCYYMMDD") can hold.
int32_t LastDay() {
  // Worked out once, on first use; the value is 5373484.
  static const int32_t last = DayNumber(9999, 12, 31);
  return last;
}

// Looks only at the type of `a`, relying on the parser having refused operands of different types.
int Compare(const Value& a, const Value& b) {
  switch (a.type) {
    case ValueType::Char: return CompareText(a.str, b.str);
    case ValueType::Num:
    case ValueType::Date: return a.num < b.num ? -1 : (a.num > b.num ? 1 : 0);
    case ValueType::Logic: return int(a.logic) - int(b.logic);
  }
  return 0;
}

Value Logic(bool b) {
  Value v;
  v.type = ValueType::Logic;
  v.logic = b;
  return v;
}

Value Number(double d) {
  Value v;
  v.type = ValueType::Num;
  v.num = d;
  return v;
}

Value Text(std::string s) {
  Value v;
  v.type = ValueType::Char;
  v.str = std::move(s);
  return v;
}

// Date arithmetic can leave the calendar (or reach NaN); such a date is blank, as a stored date
// that cannot be read is.
Value DateValue(double day) {
  // Written as a negated range because comparisons with NaN are false, which sends NaN to 0 along
  // with the days out of range.
  if (!(day >= 1 && day <= LastDay())) day = 0;
  Value v;
  v.type = ValueType::Date;
  v.num = day;
  return v;
}

// The first call fills the context, so rows evaluated with the same context see one date even if
// midnight passes meanwhile.
int32_t Today(const RowContext& row) {
  if (!row.today) row.today = TodayDayNumber();
  return *row.today;
}

// `record` must point at the deletion flag, since column offsets count from there. The node stores
// just a column index, so the row's schema must have the same columns in the same order as the one
// used for parsing.
Value FieldValue(const Node& n, const RowContext& row) {
  const FieldDef& f = row.schema->fields[size_t(n.field)];
  const char* p = row.record + f.offset;
  switch (f.type) {
    // The full column width is kept, trailing blanks included, which matters for == and for
    // joining texts.
    case 'C': return Text(std::string(p, size_t(f.len)));
    case 'N': case 'F': return Number(NumberOfText(std::string_view(p, size_t(f.len))));
    case 'D': return DateValue(DayNumberOfStored(std::string_view(p, size_t(f.len))));
    // Anything else, such as a blank, counts as false.
    case 'L': return Logic(*p == 'T' || *p == 't' || *p == 'Y' || *p == 'y');
    default: return Text(std::string());
  }
}

Value Eval(const Node& n, const RowContext& row) {
  // Evaluates a child only when called. That is what lets .AND. and .OR. stop early and IIF() skip
  // the branch it does not choose.
  auto kid = [&](size_t i) { return Eval(*n.kids[i], row); };
  switch (n.op) {
    case Op::Const: return n.constant;
    case Op::Field: return FieldValue(n, row);
    case Op::Or: return Logic(kid(0).logic || kid(1).logic);
    case Op::And: return Logic(kid(0).logic && kid(1).logic);
    case Op::Not: return Logic(!kid(0).logic);
    // For texts, = accepts a right side that is a prefix of the left: "SMITH" = "SM" is true, "SM"
    // = "SMITH" is false. The other comparisons follow the same rule, so "SMITH" > "SM" is false.
    case Op::Eq: return Logic(Compare(kid(0), kid(1)) == 0);
    case Op::ExactEq: {
      Value a = kid(0), b = kid(1);
      // Here length counts too, so "AB" == "AB " is false.
      if (a.type == ValueType::Char) return Logic(a.str == b.str);
      return Logic(Compare(a, b) == 0);
    }
    case Op::Ne: return Logic(Compare(kid(0), kid(1)) != 0);
    case Op::Lt: return Logic(Compare(kid(0), kid(1)) < 0);
    case Op::Le: return Logic(Compare(kid(0), kid(1)) <= 0);
    case Op::Gt: return Logic(Compare(kid(0), kid(1)) > 0);
    case Op::Ge: return Logic(Compare(kid(0), kid(1)) >= 0);
    // Children are used in reverse because A $ B asks whether A occurs in B. An empty A is found
    // in any text.
    case Op::Contains: return Logic(kid(1).str.find(kid(0).str) != std::string::npos);
    case Op::Add: {
      Value a = kid(0), b = kid(1);
      if (n.type == ValueType::Char) return Text((a.str + b.str).substr(0, kMaxText));
      if (n.type == ValueType::Date) {
        // The date may be on either side, so its type decides which operand to test. A blank date
        // stays blank instead of turning the number itself into a day.
        if (a.type == ValueType::Date ? a.num == 0 : b.num == 0) return DateValue(0);
        return DateValue(a.num + b.num);
      }
      return Number(a.num + b.num);
    }
    case Op::Sub: {
      Value a = kid(0), b = kid(1);
      if (n.type == ValueType::Char) {
        // xBase's "-" moves the left side's trailing blanks to the end.
        std::string left = RightTrim(a.str);
        // "AB  " - "CD" gives "ABCD  ": two blanks are taken from the left text and put back at
        // the end.
        size_t blanks = a.str.size() - left.size();
        return Text((left + b.str + std::string(blanks, ' ')).substr(0, kMaxText));
      }
      if (n.type == ValueType::Date) return a.num == 0 ? DateValue(0) : DateValue(a.num - b.num);
      return Number(a.num - b.num);
    }
    case Op::Mul: return Number(kid(0).num * kid(1).num);
    case Op::Div: {
      // The divisor is evaluated first, and a zero gives 0 instead of an infinity.
      double d = kid(1).num;
      return Number(d == 0 ? 0 : kid(0).num / d);
    }
    case Op::Neg: return Number(-kid(0).num);
    // Byte 0 of the record holds * for a deleted row; without a record the answer is false.
    case Op::Deleted: return Logic(row.record && row.record[0] == '*');
    case Op::Date: return DateValue(Today(row));
    case Op::Time:
      // Kept in the context like the date, so rows sharing it see one time.
      if (!row.now_time) row.now_time = TimeOfDayText();
      return Text(*row.now_time);
    case Op::Dtos: return Text(StoredOfDayNumber(WholeNumber(kid(0).num)));
    case Op::Dtoc:
      // Goes through the stored form, so a blank date comes out as the picture with blanks in
      // place of its digits.
      return Text(PictureFromStored(StoredOfDayNumber(WholeNumber(kid(0).num)), row.date_picture));
    case Op::Ctod:
      return DateValue(DayNumberFromPicture(kid(0).str, row.date_picture));
    case Op::Str: {
      // The width defaults to 10, is capped at 255, and becomes 1 when zero or negative.
      size_t width = n.kids.size() > 1 ? CountOf(kid(1).num, 255) : 10;
      if (width == 0) width = 1;
      // Decimals leave room for a digit and the point.
      size_t dec = n.kids.size() > 2 ? CountOf(kid(2).num, 15) : 0;
      // STR(x, 5, 9) is cut to 3 decimals, and a width of 1 leaves none.
      if (dec + 2 > width) dec = width < 2 ? 0 : width - 2;
      return Text(NumberText(kid(0).num, int(width), int(dec)));
    }
    case Op::Upper: return Text(Upper(kid(0).str));
    case Op::Rtrim: return Text(RightTrim(kid(0).str));
    case Op::Ltrim: return Text(LeftTrim(kid(0).str));
    case Op::Alltrim: return Text(LeftTrim(RightTrim(kid(0).str)));
    case Op::Substr: {
      std::string s = kid(0).str;
      // Clamped to one past the end, not to the end, so a start beyond the text is still
      // recognised below and gives an empty result. Positions count from 1: SUBSTR("ABCDEF", 3, 2)
      // is CD.
      size_t start = CountOf(kid(1).num, s.size() + 1);
      size_t count = n.kids.size() > 2 ? CountOf(kid(2).num, s.size()) : s.size();
      if (start == 0 || start > s.size()) return Text(std::string());
      return Text(s.substr(start - 1, count));
    }
    case Op::Left: {
      std::string s = kid(0).str;
      return Text(s.substr(0, CountOf(kid(1).num, s.size())));
    }
    case Op::Right: {
      std::string s = kid(0).str;
      // The clamp to the text's size keeps this subtraction from wrapping; RIGHT("ABCDE", 2)
      // starts at index 3 and gives DE.
      return Text(s.substr(s.size() - CountOf(kid(1).num, s.size())));
    }
    case Op::Replicate: {
      std::string s = kid(0).str;
      // The test for empty text also avoids dividing by zero. The limit is on the result's length,
      // so a 10-character text repeats at most 6553 times.
      size_t times = s.empty() ? 0 : CountOf(kid(1).num, kMaxText / s.size());
      std::string out;
      out.reserve(s.size() * times);
      for (size_t i = 0; i < times; ++i) out += s;
      return Text(std::move(out));
    }
    case Op::Space: return Text(std::string(CountOf(kid(0).num, kMaxText), ' '));
    case Op::Val: return Number(NumberOfText(kid(0).str));
    case Op::Iif: return kid(0).logic ? kid(1) : kid(2);
    case Op::Recno: return Number(row.recno);
  }
  return Logic(false);
}

}  // namespace

// Not symmetric: when one text is a prefix of the other, a longer `a` counts as equal but a
// shorter `a` sorts first. ("SMITH", "SM") gives 0 and ("SM", "SMITH") gives -1, so swapping the
// arguments is not the same as flipping the sign, and this is no ordering for a general sort.
int CompareText(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  // Bytes compare as unsigned values. The length test avoids handing memcmp the null pointer an
  // empty view may have.
  int r = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (r != 0) return r < 0 ? -1 : 1;
  if (a.size() >= b.size()) return 0;
  return -1;
}

// Keeps its own copy of the text, and the nodes hold copies and column indexes, so neither the
// caller's text nor the schema has to outlive this call. An ExprError passes straight through to
// the caller, and no half-built expression is returned.
Expression Expression::Parse(std::string_view text, const Schema& schema) {
  Expression e;
  e.text_ = std::string(text);
  Parser p(text, schema);
  e.root_ = p.ParseAll();
  return e;
}

// Defined here, where Node is a complete type.
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;
Expression::~Expression() = default;

ValueType Expression::type() const { return root_->type; }

Value Expression::Evaluate(const RowContext& row) const { return Eval(*root_, row); }

// An expression of another type counts as false instead of raising an error, so a caller that
// wants to refuse it has to look at type().
bool Expression::IsTrue(const RowContext& row) const {
  Value v = Eval(*root_, row);
  return v.type == ValueType::Logic && v.logic;
}

}  // namespace vx::rqsdb

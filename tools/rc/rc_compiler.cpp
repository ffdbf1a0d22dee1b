/*
 * Turns a resource script into a bundle of binary resources by recursive descent over a token
 * list. The constructor preprocesses the script into tokens_; Run then takes one statement after
 * another. The handlers read their fields through the shared position pos_, put the bytes
 * together, often with a Build function, and store them through Add, which refuses duplicates.
 * Strings are the exception: they gather in strings_ and are written after the last statement,
 * because one block can be filled from several tables. A syntax error ends the compilation with an
 * Error that names the place in the script.
 */
#include "tools/rc/rc_compiler.h"

#include <array>
#include <fstream>
#include <iterator>

#include "tools/rc/rc_constants.h"
#include "tools/rc/rc_layouts.h"
#include "tools/rc/rc_lexer.h"

namespace vx::rc {
namespace {

// Resource type ids.
constexpr uint16_t kRtCursor = 1, kRtBitmap = 2, kRtIcon = 3, kRtMenu = 4, kRtDialog = 5,
                   kRtString = 6, kRtAccelerator = 9, kRtRcdata = 10, kRtGroupCursor = 12,
                   kRtGroupIcon = 14, kRtVersion = 16, kRtHtml = 23, kRtManifest = 24,
                   kRtDlgInit = 240, kRtToolbar = 241;  // the last two: the class framework's

constexpr uint32_t kWsChild = 0x40000000, kWsVisible = 0x10000000, kWsTabstop = 0x00010000,
                   kWsGroup = 0x00020000, kWsBorder = 0x00800000, kWsCaption = 0x00C00000,
                   kDsSetFont = 0x40;
constexpr uint32_t kDialogDefaultStyle = 0x80880000;  // popup, border, system menu

// These words are accepted after a resource's type and dropped; they leave no trace in the bundle.
bool IsMemoryOption(const std::string& s) {
  return s == "PRELOAD" || s == "LOADONCALL" || s == "FIXED" || s == "MOVEABLE" ||
         s == "DISCARDABLE" || s == "PURE" || s == "IMPURE" || s == "SHARED" || s == "NONSHARED";
}

// What a short control statement such as LTEXT stands for. The style is added to child and
// visible; has_text tells whether a text comes before the id, as in LTEXT, or the id comes first,
// as in EDITTEXT.
struct ControlKind {
  const char* keyword;
  uint16_t atom;  // 0x80 button, 0x81 edit, 0x82 static, 0x83 list box, 0x84 scroll bar, 0x85 combo
  uint32_t style;
  bool has_text;
};

const ControlKind kControlKinds[] = {
    {"LTEXT", 0x82, 0x0 | kWsGroup, true},
    {"RTEXT", 0x82, 0x2 | kWsGroup, true},
    {"CTEXT", 0x82, 0x1 | kWsGroup, true},
    {"PUSHBUTTON", 0x80, 0x0 | kWsTabstop, true},
    {"DEFPUSHBUTTON", 0x80, 0x1 | kWsTabstop, true},
    {"PUSHBOX", 0x80, 0xA | kWsTabstop, true},
    {"CHECKBOX", 0x80, 0x2 | kWsTabstop, true},
    {"AUTOCHECKBOX", 0x80, 0x3 | kWsTabstop, true},
    {"RADIOBUTTON", 0x80, 0x4 | kWsTabstop, true},
    {"STATE3", 0x80, 0x5 | kWsTabstop, true},
    {"AUTO3STATE", 0x80, 0x6 | kWsTabstop, true},
    {"GROUPBOX", 0x80, 0x7, true},
    {"AUTORADIOBUTTON", 0x80, 0x9 | kWsTabstop, true},
    {"ICON", 0x82, 0x3, true},
    {"EDITTEXT", 0x81, 0x0 | kWsBorder | kWsTabstop, false},
    {"LISTBOX", 0x83, 0x1 | kWsBorder, false},
    {"COMBOBOX", 0x85, 0x1 | kWsTabstop, false},
    {"SCROLLBAR", 0x84, 0x0, false},
};

// Predefined window classes a CONTROL statement may name; stored as their atoms.
bool PredefinedClassAtom(const std::string& name, uint16_t* atom) {
  static const std::pair<const char*, uint16_t> kClasses[] = {
      {"BUTTON", 0x80}, {"EDIT", 0x81}, {"STATIC", 0x82},
      {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};
  std::string upper;
  // The cast matters: toupper is undefined for a negative char, which a byte of UTF-8 text can be.
  for (char c : name) upper += char(std::toupper(static_cast<unsigned char>(c)));
  for (const auto& [n, a] : kClasses) {
    if (upper == n) {
      *atom = a;
      return true;
    }
  }
  return false;
}

// Serves for one script: Run moves the result out, so a second call would have nothing to give.
class Compiler {
 public:
  Compiler(const std::string& path, const CompileOptions& options)
      : options_(options), pre_(PreprocessOptions{options.search_dirs, options.defines}),
        language_(options.default_language) {
    tokens_ = pre_.Run(path);
    // These are the files the preprocessor read; ReadNamedFile adds images and data files later,
    // so a dependency file lists both.
    result_.files_read = pre_.FilesRead();
  }

  CompileResult Run() {
    while (Peek().kind != Token::kEnd) Statement();
    // Has to wait for the last statement, since a later STRINGTABLE may still fill free slots of a
    // block begun earlier.
    EmitStringTables();
    return std::move(result_);
  }

 private:
  // ---- token helpers ----
  const Token& Peek(size_t ahead = 0) const {
    // Looking past the end gives the last token again, so callers need no bounds check; Run relies
    // on that token being kEnd.
    size_t i = pos_ + ahead;
    return i < tokens_.size() ? tokens_[i] : tokens_.back();
  }
  // Never steps beyond the last token. The reference stays valid after the step, as tokens_ is
  // filled only in the constructor; handlers use this to keep a token for later error messages.
  const Token& Next() {
    const Token& t = Peek();
    if (pos_ + 1 < tokens_.size()) ++pos_;
    return t;
  }
  [[noreturn]] void Fail(const std::string& what) const { throw Error(Peek().Where() + ": " + what); }
  // For errors noticed after reading on: it names the place of a token kept earlier, while Fail
  // names the current one.
  [[noreturn]] void FailAt(const Token& t, const std::string& what) const {
    throw Error(t.Where() + ": " + what);
  }
  bool IsIdent(const char* word, size_t ahead = 0) const {
    const Token& t = Peek(ahead);
    return t.kind == Token::kIdent && t.text == word;
  }
  bool IsPunct(const char* p) const { return Peek().kind == Token::kPunct && Peek().text == p; }
  bool AcceptPunct(const char* p) {
    if (!IsPunct(p)) return false;
    Next();
    return true;
  }
  void ExpectComma() {
    if (!AcceptPunct(",")) Fail("',' expected" + Found());
  }
  std::string Found() const {
    const Token& t = Peek();
    if (t.kind == Token::kEnd) return " at end of input";
    return ", found '" + t.text + "'";
  }
  bool IsBegin() const { return IsIdent("BEGIN") || IsPunct("{"); }
  bool IsEnd() const { return IsIdent("END") || IsPunct("}"); }
  void ExpectBegin() {
    if (!IsBegin()) Fail("BEGIN expected" + Found());
    Next();
  }
  // Consumes the END when there is one. Failing at the end of input is what stops the loops that
  // run until AcceptEnd, since Next no longer moves there.
  bool AcceptEnd() {
    if (Peek().kind == Token::kEnd) Fail("END expected at end of input");
    if (!IsEnd()) return false;
    Next();
    return true;
  }
  // An identifier counts only when it is a known constant. Name depends on this to tell a numeric
  // id from a textual name.
  bool StartsExpression() const {
    const Token& t = Peek();
    if (t.kind == Token::kNumber) return true;
    if (t.kind == Token::kPunct) return t.text == "(" || t.text == "-" || t.text == "~" || t.text == "+" || t.text == "!";
    uint32_t v;
    return t.kind == Token::kIdent && LookupConstant(t.text, &v);
  }
  uint32_t Expression() {
    return EvaluateExpression(tokens_, pos_, [](const std::string& name, uint32_t* v) {
      return LookupConstant(name, v);
    });
  }
  int16_t Coordinate() {
    const Token& at = Peek();
    // Expressions are unsigned, so -5 arrives as 0xFFFFFFFB; the cast makes it -5 again before the
    // range check.
    const int32_t v = int32_t(Expression());
    if (v < -32768 || v > 32767) FailAt(at, "coordinate out of range");
    return int16_t(v);
  }
  uint16_t Word(const char* what) {
    const Token& at = Peek();
    // Accepted are 0 to 0xFFFF and the 32-bit forms of -32768 to -1. So -1, 0xFFFFFFFF, becomes
    // 0xFFFF, while -32769, 0xFFFF7FFF, is refused.
    const uint32_t v = Expression();
    // Negative ids such as -1 (no control) are kept as their 16-bit form.
    if (v > 0xFFFF && v < 0xFFFF8000u) FailAt(at, std::string(what) + " does not fit in 16 bits");
    return uint16_t(v);
  }
  std::string String(const char* what) {
    if (Peek().kind != Token::kString) Fail(std::string(what) + " expected" + Found());
    std::string s = Next().text;
    while (Peek().kind == Token::kString) s += Next().text;  // adjacent literals join
    return s;
  }
  // A style: terms joined by '|', each optionally preceded by NOT (which clears its bits).
  uint32_t Style(uint32_t base) {
    // Starting from base lets a script take default bits away. With base 0x50010000, NOT
    // 0x10000000 | 0x2 first clears the visible bit and then sets 2, giving 0x40010002.
    uint32_t value = base;
    for (;;) {
      bool clear = false;
      if (IsIdent("NOT")) {
        Next();
        clear = true;
      }
      // A full expression would take in the '|' and what follows, and NOT would then clear the
      // bits of all those terms.
      const uint32_t term = EvaluateExpressionTerm();
      value = clear ? (value & ~term) : (value | term);
      if (!AcceptPunct("|")) return value;
    }
  }
  // One operand of a style: an expression that stops at a '|' outside parentheses.
  uint32_t EvaluateExpressionTerm() {
    return EvaluateExpression(
        tokens_, pos_, [](const std::string& name, uint32_t* v) { return LookupConstant(name, v); },
        kAbovePipe);
  }

  // A resource name or type: an integer (expression) or a text.
  ResourceId Name(const char* what) {
    // Numbers are tried first, so a name that is also a known constant becomes that constant's
    // 16-bit id, not a text.
    if (StartsExpression()) return ResourceId(Word(what));
    const Token& t = Next();
    if (t.kind == Token::kIdent || t.kind == Token::kString) {
      if (t.text.empty()) FailAt(t, std::string(what) + " is empty");
      return ResourceId(t.text);
    }
    FailAt(t, std::string(what) + " expected, found '" + t.text + "'");
  }
  // An optional "LANGUAGE l, s" / CHARACTERISTICS / VERSION list after a resource's header.
  uint16_t ResourceOptions(bool allow_statements) {
    // A LANGUAGE read here holds for this one resource; language_, the default for the following
    // ones, stays as it is.
    uint16_t lang = language_;
    for (;;) {
      if (Peek().kind == Token::kIdent && IsMemoryOption(Peek().text)) {
        Next();
        continue;
      }
      // Callers pass false when LANGUAGE and the like must be left unread: dialogs and version
      // resources take them in their own loops, and images expect a file name next.
      if (!allow_statements) return lang;
      if (IsIdent("LANGUAGE")) {
        Next();
        lang = LanguageValue();
      } else if (IsIdent("CHARACTERISTICS") || IsIdent("VERSION")) {
        Next();
        // The value has to be read to get past it, but is not kept.
        Expression();
      } else {
        return lang;
      }
    }
  }
  uint16_t LanguageValue() {
    const uint32_t primary = Expression();
    ExpectComma();
    const uint32_t sub = Expression();
    // The language takes the low 10 bits and the sublanguage the 6 above. LANGUAGE 9, 1 gives (1
    // << 10) | 9, which is 0x0409.
    if (primary > 0x3FF || sub > 0x3F) Fail("language id out of range");
    return uint16_t((sub << 10) | primary);
  }

  Bytes ReadNamedFile(const Token& name_token) {
    // The lookup also gets the file in which the name was written, which may be an included one
    // and not the main script.
    const std::string found = pre_.Resolve(name_token.text, name_token.file);
    if (found.empty()) FailAt(name_token, "cannot find file '" + name_token.text + "'");
    std::ifstream in(found, std::ios::binary);
    if (!in) FailAt(name_token, "cannot read file '" + found + "'");
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    result_.files_read.insert(found);
    return bytes;
  }
  const Token& FileNameToken() {
    if (Peek().kind != Token::kString && Peek().kind != Token::kIdent) Fail("file name expected" + Found());
    return Next();
  }

  void Add(const Token& at, const ResourceId& type, const ResourceId& name, uint16_t lang, Bytes data) {
    // Type, name and language together form the key, so the same dialog may appear once per
    // language. The first resource stays and the second is an error.
    for (const auto& [t, n, l] : added_) {
      if (t == type && n == name && l == lang)
        FailAt(at, "duplicate resource " + type.ToString() + " " + name.ToString());
    }
    added_.emplace_back(type, name, lang);
    result_.bundle.Add(type, name, lang, std::move(data));
  }
  // Icon and cursor images are numbered separately, each from 1. Numbers that the script has
  // already used for a resource of that type are passed over, whatever its language.
  uint16_t NextImageId(uint16_t type) {
    uint16_t& next = type == kRtIcon ? next_icon_id_ : next_cursor_id_;
    for (;;) {
      const uint16_t id = next++;
      // next has wrapped from 65535 to 0. Stopping here keeps 0 and repeated numbers from being
      // handed out; 65535 itself is not used either.
      if (next == 0) Fail("too many icon or cursor images");
      bool used = false;
      for (const auto& [t, n, l] : added_) used = used || (t == ResourceId(type) && n == ResourceId(id));
      if (!used) return id;
    }
  }

  // ---- statements ----
  void Statement() {
    const Token& first = Peek();
    // LANGUAGE and STRINGTABLE come before the name is read because these two statements have
    // none. A LANGUAGE here changes the default for all resources after it.
    if (IsIdent("LANGUAGE")) {
      Next();
      language_ = LanguageValue();
      return;
    }
    if (IsIdent("STRINGTABLE")) {
      Next();
      StringTable();
      return;
    }
    const ResourceId name = Name("resource name");
    const Token& type_token = Peek();
    // A quoted type skips the keywords: only a bare word such as MENU picks a handler, and "MENU"
    // in quotes is a type of that name with raw data.
    if (type_token.kind == Token::kIdent) {
      const std::string& k = type_token.text;
      if (k == "DIALOG" || k == "DIALOGEX") { Next(); DialogResource(first, name, k == "DIALOGEX"); return; }
      if (k == "MENU" || k == "MENUEX") { Next(); MenuResource(first, name, k == "MENUEX"); return; }
      if (k == "ACCELERATORS") { Next(); AcceleratorResource(first, name); return; }
      if (k == "VERSIONINFO") { Next(); VersionResource(first, name); return; }
      if (k == "BITMAP") {
        Next();
        const uint16_t lang = ResourceOptions(false);
        const Token& file = FileNameToken();
        Add(first, kRtBitmap, name, lang, BitmapFromFile(ReadNamedFile(file), file.Where()));
        return;
      }
      if (k == "ICON" || k == "CURSOR") { Next(); IconResource(first, name, k == "CURSOR"); return; }
      if (k == "RCDATA") { Next(); DataResource(first, name, ResourceId(kRtRcdata)); return; }
      if (k == "HTML") { Next(); DataResource(first, name, ResourceId(kRtHtml)); return; }
      if (k == "MANIFEST") { Next(); DataResource(first, name, ResourceId(kRtManifest)); return; }
      if (k == "DLGINIT") { Next(); DataResource(first, name, ResourceId(kRtDlgInit)); return; }
      if (k == "TOOLBAR") { Next(); ToolbarResource(first, name); return; }
    }
    // A type of its own, by name (FAX_SCRIPT) or number.
    const ResourceId type = Name("resource type");
    DataResource(first, name, type);
  }

  void StringTable() {
    const uint16_t lang = ResourceOptions(true);
    ExpectBegin();
    while (!AcceptEnd()) {
      const Token& at = Peek();
      const uint16_t id = Word("string id");
      // The comma between id and text is optional.
      AcceptPunct(",");
      const std::u16string text = ToUtf16Checked(at, String("string text"));
      // Sixteen strings share a block, and blocks are numbered from 1. Id 100 goes to block (100
      // >> 4) + 1 = 7, slot 100 & 15 = 4. Tables of the same language fill the same blocks.
      auto& block = strings_[lang][uint16_t((id >> 4) + 1)];
      auto& slot = block[id & 15];
      // An empty string also fills its slot, so defining the id again is an error even then.
      if (slot.has_value()) FailAt(at, "duplicate string id " + std::to_string(id));
      slot = text;
    }
  }
  // Adds the script position to a conversion error. Several callers ignore the result and call it
  // only so that bad text is reported at its own statement.
  std::u16string ToUtf16Checked(const Token& at, const std::string& s) {
    try {
      return ToUtf16(s);
    } catch (const Error& e) {
      FailAt(at, e.what());
    }
  }
  void EmitStringTables() {
    for (const auto& [lang, blocks] : strings_) {
      for (const auto& [block, entries] : blocks) {
        std::array<std::u16string, 16> texts;
        // A block holds exactly 16 entries, so ids the script leaves out become empty strings.
        // Reading them back cannot tell them from strings defined as empty.
        for (size_t i = 0; i < 16; ++i) texts[i] = entries[i].value_or(std::u16string());
        result_.bundle.Add(ResourceId(kRtString), ResourceId(block), lang, BuildStringBlock(texts));
      }
    }
  }

  void DialogResource(const Token& at, const ResourceId& name, bool extended) {
    Dialog d;
    d.extended = extended;
    // Stops before LANGUAGE and the other statements, because the position and size come first and
    // the loop below reads those.
    uint16_t lang = ResourceOptions(false);
    d.x = Coordinate(); ExpectComma();
    d.y = Coordinate(); ExpectComma();
    d.cx = Coordinate(); ExpectComma();
    d.cy = Coordinate();
    if (extended && AcceptPunct(",")) d.help_id = Expression();
    bool has_style = false, has_caption = false, has_font = false;
    uint32_t style = 0;
    for (;;) {
      if (IsIdent("STYLE")) {
        Next();
        // Starts from 0, so a STYLE statement replaces the default style and a second one replaces
        // the first.
        style = Style(0);
        has_style = true;
      } else if (IsIdent("EXSTYLE")) {
        Next();
        d.ex_style = Style(0);
      } else if (IsIdent("CAPTION")) {
        Next();
        d.caption = String("caption");
        ToUtf16Checked(at, d.caption);
        has_caption = true;
      } else if (IsIdent("FONT")) {
        Next();
        d.point_size = Word("font size");
        ExpectComma();
        d.face = String("font face");
        // The extra font fields are nested: the character set can be given only after the italic
        // flag, and that only after the weight.
        if (extended && AcceptPunct(",")) {
          d.weight = Word("font weight");
          if (AcceptPunct(",")) {
            d.italic = uint8_t(Expression() != 0);
            if (AcceptPunct(",")) d.charset = uint8_t(Expression());
          }
        }
        has_font = true;
      } else if (IsIdent("MENU")) {
        Next();
        d.has_menu = true;
        d.menu = Name("menu name");
      } else if (IsIdent("CLASS")) {
        Next();
        d.has_class = true;
        d.cls = Name("class name");
      } else if (IsIdent("LANGUAGE")) {
        Next();
        lang = LanguageValue();
      } else if (IsIdent("CHARACTERISTICS") || IsIdent("VERSION")) {
        Next();
        Expression();
      } else {
        break;
      }
    }
    // The flag and not the value decides, so STYLE 0 stays 0. Without STYLE, a dialog with caption
    // and font gets 0x80880000 | 0x00C00000 | 0x40 = 0x80C80040.
    d.style = has_style ? style : kDialogDefaultStyle;
    if (has_caption) d.style |= kWsCaption;
    // The font bit tells readers of the template that font fields follow, so it must be set
    // whenever FONT was given.
    if (has_font) d.style |= kDsSetFont;
    ExpectBegin();
    while (!AcceptEnd()) d.controls.push_back(Control(extended));
    Add(at, kRtDialog, name, lang, BuildDialog(d));
  }

  DialogControl Control(bool extended) {
    const Token& kw = Peek();
    if (kw.kind != Token::kIdent) Fail("control statement expected" + Found());
    Next();
    DialogControl c;
    const uint32_t base = kWsChild | kWsVisible;
    // Reads the end of a short control statement. Every field after the size may be missing, but a
    // later one can be given only when the commas before it are there.
    auto tail = [&](bool sized) {
      // [, cx, cy] for ICON; then [, style [, exstyle [, helpid]]].
      if (sized) {
        c.x = Coordinate(); ExpectComma();
        c.y = Coordinate(); ExpectComma();
        c.cx = Coordinate(); ExpectComma();
        c.cy = Coordinate();
      }
      if (AcceptPunct(",")) {
        if (!IsPunct(",")) c.style = Style(c.style);  // an empty field keeps the default
        if (AcceptPunct(",")) {
          c.ex_style = Style(0);
          if (extended && AcceptPunct(",")) c.help_id = Expression();
        }
      }
    };
    if (kw.text == "CONTROL") {
      c.text = ControlText();
      ExpectComma();
      c.id = Expression();
      ExpectComma();
      c.cls = ControlClass();
      ExpectComma();
      // Unlike in the short forms, the style is required here. It still begins with child and
      // visible, so NOT is needed to make a control hidden.
      c.style = Style(base);
      ExpectComma();
      c.x = Coordinate(); ExpectComma();
      c.y = Coordinate(); ExpectComma();
      c.cx = Coordinate(); ExpectComma();
      c.cy = Coordinate();
      if (AcceptPunct(",")) {
        c.ex_style = Style(0);
        if (extended && AcceptPunct(",")) c.help_id = Expression();
      }
    } else {
      const ControlKind* kind = nullptr;
      for (const ControlKind& k : kControlKinds) {
        if (kw.text == k.keyword) kind = &k;
      }
      if (!kind) FailAt(kw, "unknown control statement '" + kw.text + "'");
      c.cls = ResourceId(kind->atom);
      // DEFPUSHBUTTON, for example, becomes 0x50000000 | 0x00010001 = 0x50010001; tail can still
      // add or clear bits.
      c.style = base | kind->style;
      if (kind->has_text) {
        c.text = ControlText();
        ExpectComma();
      } else {
        c.text = ResourceId(std::string());
      }
      c.id = Expression();
      ExpectComma();
      // ICON stands apart because its size is optional: after x and y the statement may end, and
      // cx and cy then keep their defaults.
      if (kw.text == "ICON") {
        // ICON name, id, x, y [, cx, cy [, style [, exstyle]]]
        c.x = Coordinate(); ExpectComma();
        c.y = Coordinate();
        if (AcceptPunct(",")) {
          c.cx = Coordinate(); ExpectComma();
          c.cy = Coordinate();
          tail(false);
        }
      } else {
        tail(true);
      }
    }
    // Only the extended template takes 32-bit ids. In a plain one -1, which is 0xFFFFFFFF, passes
    // this check and is cut to 0xFFFF on the next line.
    if (!extended && c.id > 0xFFFF && c.id < 0xFFFF8000u) FailAt(kw, "control id does not fit in 16 bits");
    if (!extended) c.id &= 0xFFFF;
    // The data block takes its own END, so the END after it still closes the dialog.
    if (extended && IsBegin()) c.creation_data = RawData();
    return c;
  }
  ResourceId ControlText() {
    if (Peek().kind == Token::kString) {
      const Token& at = Peek();
      std::string s = String("control text");
      ToUtf16Checked(at, s);
      return ResourceId(std::move(s));
    }
    // A number here refers to a resource, such as an icon, and is stored as an id rather than as
    // the text of its digits.
    if (StartsExpression()) return ResourceId(Word("control text id"));
    // An unquoted name (an icon's name).
    const Token& t = Next();
    if (t.kind != Token::kIdent) FailAt(t, "control text expected");
    return ResourceId(t.text);
  }
  ResourceId ControlClass() {
    const Token& t = Peek();
    // Names are tested before expressions, so a bare word is a class name here even when it is
    // also a known constant. Only a number or an operator leads to Word.
    if (t.kind == Token::kString || t.kind == Token::kIdent) {
      Next();
      uint16_t atom;
      if (PredefinedClassAtom(t.text, &atom)) return ResourceId(atom);
      if (t.text.empty()) FailAt(t, "class name is empty");
      return ResourceId(t.text);
    }
    return ResourceId(Word("class atom"));
  }

  void MenuResource(const Token& at, const ResourceId& name, bool extended) {
    const uint16_t lang = ResourceOptions(true);
    ExpectBegin();
    std::vector<MenuItem> items = MenuItems(extended);
    if (items.empty()) FailAt(at, "menu has no items");
    // The script has no place for a menu-wide help id; it is 0.
    Add(at, kRtMenu, name, lang, extended ? BuildMenuEx(items, 0) : BuildMenu(items));
  }
  // Option words of plain menu items.
  bool MenuOption(uint32_t* flags) {
    static const std::pair<const char*, uint32_t> kOptions[] = {
        {"GRAYED", 0x1}, {"INACTIVE", 0x2}, {"CHECKED", 0x8}, {"MENUBARBREAK", 0x20},
        {"MENUBREAK", 0x40}, {"HELP", 0x4000}};
    for (const auto& [word, bit] : kOptions) {
      if (IsIdent(word)) {
        Next();
        *flags |= bit;
        return true;
      }
    }
    return false;
  }
  // Commas are skipped wherever they stand, so options may be separated by commas or just by
  // spaces. The first word that is no option ends the list.
  void MenuOptions(uint32_t* flags) {
    for (;;) {
      if (IsPunct(",")) {
        Next();
        continue;
      }
      if (!MenuOption(flags)) return;
    }
  }
  // An optional field of an extended menu item: absent (next is not a comma) or empty.
  bool OptionalField(uint32_t* out) {
    // True means that the comma was there, even if no value followed; the field then keeps its
    // default. In MENUITEM "Open", 101, , 3 the id is 101, the type is left alone and the state is
    // 3.
    if (!AcceptPunct(",")) return false;
    if (IsPunct(",") || IsBegin() || IsEnd() || !StartsExpression()) return true;
    *out = Expression();
    return true;
  }
  std::vector<MenuItem> MenuItems(bool extended) {
    std::vector<MenuItem> items;
    while (!AcceptEnd()) {
      const Token& kw = Peek();
      MenuItem m;
      if (IsIdent("MENUITEM")) {
        Next();
        if (IsIdent("SEPARATOR")) {
          Next();
          m.separator = true;
        } else {
          m.text = String("menu item text");
          ToUtf16Checked(kw, m.text);
          if (extended) {
            // The && stops at the first missing comma, so later fields are not looked for.
            if (OptionalField(&m.id) && OptionalField(&m.type)) OptionalField(&m.state);
          } else {
            ExpectComma();
            m.id = Word("menu item id");
            MenuOptions(&m.type);
          }
        }
      } else if (IsIdent("POPUP")) {
        Next();
        m.popup = true;
        m.text = String("popup text");
        ToUtf16Checked(kw, m.text);
        if (extended) {
          if (OptionalField(&m.id) && OptionalField(&m.type) && OptionalField(&m.state))
            OptionalField(&m.help_id);
        } else {
          MenuOptions(&m.type);
        }
        ExpectBegin();
        // The inner call reads up to and including the popup's END, so this loop goes on with the
        // item after the popup.
        m.children = MenuItems(extended);
        if (m.children.empty()) FailAt(kw, "popup menu has no items");
      } else {
        Fail("MENUITEM or POPUP expected" + Found());
      }
      items.push_back(std::move(m));
    }
    return items;
  }

  void AcceleratorResource(const Token& at, const ResourceId& name) {
    const uint16_t lang = ResourceOptions(true);
    ExpectBegin();
    std::vector<Accelerator> table;
    while (!AcceptEnd()) {
      const Token& event = Peek();
      Accelerator a;
      bool from_string = false, control_char = false;
      uint32_t key = 0;
      if (event.kind == Token::kString) {
        Next();
        const std::u16string s = ToUtf16Checked(event, event.text);
        if (s.size() == 2 && s[0] == u'^') {
          const char16_t c = s[1];
          if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            FailAt(event, "'^' must be followed by a letter");
          // Clearing 0x20 turns a lower-case letter into its capital, so ^c and ^C both give 'C' -
          // 'A' + 1 = 3, the control character.
          key = uint32_t((c & ~0x20) - u'A' + 1);
          control_char = true;
        } else if (s.size() == 1) {
          key = s[0];
        } else {
          FailAt(event, "accelerator key must be one character or ^letter");
        }
        from_string = true;
      } else {
        key = Expression();
      }
      // Only a numeric key can fail here, negative ones included, since they arrive as large
      // unsigned values.
      if (key > 0xFFFF) FailAt(event, "accelerator key out of range");
      ExpectComma();
      a.id = Word("accelerator id");
      bool virtkey = false, ascii = false;
      // Options may come in any order, so their combinations are checked only after the loop.
      while (AcceptPunct(",")) {
        const Token& opt = Peek();
        if (opt.kind != Token::kIdent) FailAt(opt, "accelerator option expected");
        Next();
        if (opt.text == "VIRTKEY") virtkey = true;
        else if (opt.text == "ASCII") ascii = true;
        else if (opt.text == "NOINVERT") a.flags |= 0x02;
        else if (opt.text == "SHIFT") a.flags |= 0x04;
        else if (opt.text == "CONTROL") a.flags |= 0x08;
        else if (opt.text == "ALT") a.flags |= 0x10;
        else FailAt(opt, "unknown accelerator option '" + opt.text + "'");
      }
      if (virtkey && ascii) FailAt(event, "accelerator cannot be both VIRTKEY and ASCII");
      if (virtkey && control_char) FailAt(event, "'^' keys are ASCII accelerators");
      // 0x0C covers SHIFT and CONTROL; ALT, 0x10, is allowed with character keys too.
      if (!virtkey && (a.flags & 0x0C)) FailAt(event, "SHIFT and CONTROL need VIRTKEY");
      // Only keys written as strings are raised to capitals. A number in the same range must stay:
      // 0x70 is VK_F1, and taking off 0x20 would make it 0x50, the P key.
      if (virtkey) {
        a.flags |= 0x01;
        // Virtual keys of letters are the upper-case letters.
        if (from_string && key >= 'a' && key <= 'z') key -= 0x20;
      }
      a.key = uint16_t(key);
      table.push_back(a);
    }
    if (table.empty()) FailAt(at, "accelerator table is empty");
    Add(at, kRtAccelerator, name, lang, BuildAccelerators(table));
  }

  void IconResource(const Token& at, const ResourceId& name, bool cursor) {
    const uint16_t lang = ResourceOptions(false);
    const Token& file = FileNameToken();
    const std::vector<IconImage> images = ParseIconFile(ReadNamedFile(file), cursor, file.Where());
    const uint16_t image_type = cursor ? kRtCursor : kRtIcon;
    std::vector<uint16_t> ids;
    // Each image becomes a resource with a number of its own. Adding it at once matters:
    // NextImageId looks in added_ for numbers in use. ids stays in step with images for the group.
    for (const IconImage& img : images) {
      const uint16_t id = NextImageId(image_type);
      ids.push_back(id);
      Add(at, image_type, id, lang, cursor ? BuildCursorImage(img) : img.data);
    }
    // The name from the script belongs to the group, which lists the images by their numbers.
    Add(at, cursor ? kRtGroupCursor : kRtGroupIcon, name, lang, BuildIconGroup(images, ids, cursor));
  }

  // Inline data: strings (narrow as UTF-8 bytes, L"..." as UTF-16, no terminator) and numbers
  // (16-bit, or 32-bit with an L suffix), separated by commas.
  Bytes RawData() {
    ExpectBegin();
    Bytes b;
    while (!AcceptEnd()) {
      const Token& t = Peek();
      if (t.kind == Token::kString) {
        Next();
        if (t.wide) {
          for (char16_t c : ToUtf16Checked(t, t.text)) {
            b.push_back(uint8_t(c));
            b.push_back(uint8_t(c >> 8));
          }
        } else {
          b.insert(b.end(), t.text.begin(), t.text.end());
        }
      } else {
        // Read before Expression moves on: the L on the first token of the value decides between 4
        // and 2 bytes.
        const bool is_long = t.is_long;
        const uint32_t v = Expression();
        const int n = is_long ? 4 : 2;
        if (!is_long && v > 0xFFFF && v < 0xFFFF8000u) FailAt(t, "value does not fit in 16 bits (add L)");
        // Low byte first: 0x1234 gives 34 12, and with an L suffix 34 12 00 00.
        for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
      }
      AcceptPunct(",");
    }
    return b;
  }

  void DataResource(const Token& at, const ResourceId& name, const ResourceId& type) {
    const uint16_t lang = ResourceOptions(true);
    Bytes data;
    // Only BEGIN or { starts inline data; a string directly after the type is a file name, and
    // that file's bytes are taken unchanged.
    if (IsBegin()) {
      data = RawData();
    } else {
      const Token& file = FileNameToken();
      data = ReadNamedFile(file);
    }
    Add(at, type, name, lang, std::move(data));
  }

  // A tool bar: button size, then its buttons' command ids in order (0 for a separator), as
  // u16 version 1, width, height, count, ids.
  void ToolbarResource(const Token& at, const ResourceId& name) {
    const uint16_t lang = ResourceOptions(true);
    const uint16_t width = Word("button width");
    ExpectComma();
    const uint16_t height = Word("button height");
    ResourceOptions(true);
    ExpectBegin();
    std::vector<uint16_t> ids;
    while (!AcceptEnd()) {
      if (IsIdent("BUTTON")) {
        Next();
        ids.push_back(Word("button id"));
      } else if (IsIdent("SEPARATOR")) {
        Next();
        ids.push_back(0);
      } else {
        Fail("BUTTON or SEPARATOR expected" + Found());
      }
    }
    Bytes b;
    // All values are written low byte first. A 16 by 15 bar with button 100, a separator and
    // button 101 gives 01 00 10 00 0F 00 03 00, then 64 00 00 00 65 00; the separator is counted.
    for (uint16_t v : {uint16_t(1), width, height, uint16_t(ids.size())}) {
      b.push_back(uint8_t(v));
      b.push_back(uint8_t(v >> 8));
    }
    for (uint16_t id : ids) {
      b.push_back(uint8_t(id));
      b.push_back(uint8_t(id >> 8));
    }
    Add(at, kRtToolbar, name, lang, std::move(b));
  }

  void VersionResource(const Token& at, const ResourceId& name) {
    FixedFileInfo f;
    uint16_t lang = ResourceOptions(false);
    auto version = [&](uint32_t* ms, uint32_t* ls) {
      // Parts left out stay 0: FILEVERSION 1,2 gives 0x00010002 in the high half and 0 in the low
      // one.
      uint32_t parts[4] = {0, 0, 0, 0};
      for (int i = 0; i < 4; ++i) {
        parts[i] = Word("version part");
        if (i < 3 && !AcceptPunct(",")) break;
      }
      *ms = (parts[0] << 16) | parts[1];
      *ls = (parts[2] << 16) | parts[3];
    };
    // The fixed fields may come in any order, and a repeated one overrides the earlier value.
    for (;;) {
      if (IsIdent("FILEVERSION")) { Next(); version(&f.file_version_ms, &f.file_version_ls); }
      else if (IsIdent("PRODUCTVERSION")) { Next(); version(&f.product_version_ms, &f.product_version_ls); }
      else if (IsIdent("FILEFLAGSMASK")) { Next(); f.flags_mask = Expression(); }
      else if (IsIdent("FILEFLAGS")) { Next(); f.flags = Expression(); }
      else if (IsIdent("FILEOS")) { Next(); f.os = Expression(); }
      else if (IsIdent("FILETYPE")) { Next(); f.type = Expression(); }
      else if (IsIdent("FILESUBTYPE")) { Next(); f.subtype = Expression(); }
      else if (IsIdent("LANGUAGE")) { Next(); lang = LanguageValue(); }
      else break;
    }
    ExpectBegin();
    const std::vector<VersionNode> children = VersionBlock();
    Add(at, kRtVersion, name, lang, BuildVersionInfo(f, children));
  }
  std::vector<VersionNode> VersionBlock() {
    std::vector<VersionNode> nodes;
    while (!AcceptEnd()) {
      const Token& kw = Peek();
      VersionNode n;
      if (IsIdent("BLOCK")) {
        Next();
        n.key = String("block name");
        ExpectBegin();
        // Blocks nest to any depth; each call takes the END that belongs to its own block.
        n.children = VersionBlock();
      } else if (IsIdent("VALUE")) {
        Next();
        n.key = String("value name");
        // Set even when no comma follows, so a VALUE with only a name is still a value and not a
        // block.
        n.has_value = true;
        if (AcceptPunct(",")) {
          if (Peek().kind == Token::kString) {
            n.text = ToUtf16Checked(kw, String("value text"));
          } else {
            // Numbers make the value binary, low byte first. VALUE "Translation", 0x409, 1200
            // stores 09 04 B0 04.
            n.is_text = false;
            for (;;) {
              const bool is_long = Peek().is_long;
              const uint32_t v = Expression();
              for (int i = 0; i < (is_long ? 4 : 2); ++i) n.binary.push_back(uint8_t(v >> (8 * i)));
              if (!AcceptPunct(",")) break;
            }
          }
        }
      } else {
        Fail("BLOCK or VALUE expected" + Found());
      }
      nodes.push_back(std::move(n));
    }
    return nodes;
  }

  CompileOptions options_;
  Preprocessor pre_;
  std::vector<Token> tokens_;
  // Index of the next token to read. It stays below tokens_.size(), as Next stops at the last
  // token.
  size_t pos_ = 0;
  uint16_t language_;
  CompileResult result_;
  // The keys of what Add has stored, for its duplicate check and for the choice of image numbers.
  std::vector<std::tuple<ResourceId, ResourceId, uint16_t>> added_;
  // Language, then block number, then 16 slots. An empty optional is an id not seen yet, which an
  // empty string could not express.
  std::map<uint16_t, std::map<uint16_t, std::array<std::optional<std::u16string>, 16>>> strings_;
  uint16_t next_icon_id_ = 1;
  uint16_t next_cursor_id_ = 1;
};

}  // namespace

// Each call builds a fresh Compiler, so neither the language nor the image numbers carry over
// between scripts. On an error the exception leaves no partial result.
CompileResult CompileScript(const std::string& path, const CompileOptions& options) {
  Compiler compiler(path, options);
  return compiler.Run();
}

}  // namespace vx::rc

/*
 * Fills the {} places of a pattern with typed arguments. FormatList copies the plain text and
 * hands the inside of each pair of braces to the next argument's AppendTo, which parses it into a
 * Spec, writes numbers into a local buffer and lets AppendPadded bring the result to its width.
 * Nothing here reports an error: a pattern that cannot be followed further is copied as it stands.
 */
#include "standin/title/text.h"

#include <charconv>
#include <system_error>

namespace sample {
namespace {

struct Spec {
  bool zero_pad = false;
  int width = 0;
  int precision = -1;
  char type = 0;
};

// "08X" gives zero_pad, width 8 and type X; ".1f" gives precision 1 and type f.
Spec ParseSpec(std::string_view text) {
  Spec spec;
  if (!text.empty() && text.front() == '0') {
    spec.zero_pad = true;
    text.remove_prefix(1);
  }
  const auto number = [&text](int& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Without digits nothing is consumed and the default stays, so a precision of -1 means that
    // none was given.
    if (error == std::errc()) text.remove_prefix(end - text.data());
  };
  number(spec.width);
  if (!text.empty() && text.front() == '.') {
    text.remove_prefix(1);
    number(spec.precision);
  }
  if (!text.empty()) spec.type = text.front();
  return spec;
}

void AppendPadded(std::string& out, std::string_view digits, const Spec& spec) {
  const bool negative = !digits.empty() && digits.front() == '-';
  const size_t padding =
      spec.width > static_cast<int>(digits.size()) ? spec.width - digits.size() : 0;
  // The sign goes before the zeros: -42 with "06" becomes "-00042". With spaces it stays next to
  // its digits.
  if (spec.zero_pad && negative) {
    out += '-';
    digits.remove_prefix(1);
  }
  out.append(padding, spec.zero_pad ? '0' : ' ');
  out += digits;
}

}  // namespace

void FormatArgument::AppendTo(std::string& out, std::string_view spec_text) const {
  const Spec spec = ParseSpec(spec_text);
  char digits[64];
  std::to_chars_result result{digits, std::errc()};
  switch (kind_) {
    case Kind::kText:
      return AppendPadded(out, text_, spec);
    case Kind::kBool:
      return AppendPadded(out, integer_ ? "true" : "false", spec);
    case Kind::kSigned:
    case Kind::kUnsigned: {
      const int base = spec.type == 'x' || spec.type == 'X' ? 16 : 10;
      // The cast brings back the sign, so a negative number in hexadecimal is a minus and its
      // magnitude, not two's complement.
      result = kind_ == Kind::kSigned
                   ? std::to_chars(digits, std::end(digits), static_cast<int64_t>(integer_), base)
                   : std::to_chars(digits, std::end(digits), integer_, base);
      if (spec.type == 'X') {
        for (char* c = digits; c != result.ptr; ++c) {
          if (*c >= 'a' && *c <= 'f') *c = static_cast<char>(*c - 'a' + 'A');
        }
      }
      break;
    }
    case Kind::kFloat:
    case Kind::kDouble:
      if (spec.precision >= 0) {
        result = std::to_chars(digits, std::end(digits), real_, std::chars_format::fixed,
                               spec.precision);
      } else if (kind_ == Kind::kFloat) {
        // Narrowed again because the shortest digits depend on the type: 0.1f gives "0.1", but as
        // a double it would give "0.10000000149011612".
        result = std::to_chars(digits, std::end(digits), static_cast<float>(real_));
      } else {
        result = std::to_chars(digits, std::end(digits), real_);
      }
      break;
  }
  AppendPadded(out, std::string_view(digits, result.ptr), spec);
}

std::string FormatList(std::string_view pattern, std::initializer_list<FormatArgument> arguments) {
  std::string out;
  const FormatArgument* next = arguments.begin();
  while (!pattern.empty()) {
    const size_t open = pattern.find('{');
    const size_t close = pattern.find('}', open);
    // An unclosed brace or a lack of arguments ends the work, and the rest is copied with its
    // braces. Surplus arguments are ignored.
    if (open == pattern.npos || close == pattern.npos || next == arguments.end()) {
      out += pattern;
      break;
    }
    out += pattern.substr(0, open);
    std::string_view spec = pattern.substr(open + 1, close - open - 1);
    if (!spec.empty() && spec.front() == ':') spec.remove_prefix(1);
    (next++)->AppendTo(out, spec);
    pattern.remove_prefix(close + 1);
  }
  return out;
}

}  // namespace sample

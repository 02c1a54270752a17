// Token scanner and the conversion of the encoded expression into a postfix program with an
// operator stack. Numbers and pi become ready-made values here, so evaluation never sees text.
#include <cstddef>
#include <string_view>
#include <vector>

#include "expression.h"
#include "number_text.h"

namespace graph3d {
namespace {

constexpr int kMaxProgramItems = kProgramSize - 1;  // the last item stays an end marker

bool IsDigitOrPoint(char c) {
  return (c >= '0' && c <= '9') || c == '.';
}

// The unary minus is tested apart from these codes, because it binds more loosely than a function.
bool IsFunctionCode(std::uint8_t op) {
  return op >= kCodeSin && op <= kCodeFactorial;
}

bool IsBinaryOperator(std::uint8_t op) {
  return op == '+' || op == '-' || op == '*' || op == '/' || op == '^';
}

// Whether an incoming operator releases the stacked one. '(' is never released here.
bool Releases(std::uint8_t incoming, std::uint8_t top) {
  // Operators of equal precedence release each other, so they group from the left: in X-Y-Z the
  // second '-' sends the first into the program before it is stacked.
  switch (incoming) {
    case '+':
    case '-':
      return IsBinaryOperator(top) || top == kCodeUnaryMinus || IsFunctionCode(top);
    case '*':
    case '/':
      // A stacked unary minus is not released here, so -X*Y becomes X, Y, '*', minus: the product
      // is negated as a whole. '+' and '-' do release it, which makes -X+Y the sum of -X and Y.
      return top == '*' || top == '/' || top == '^' || IsFunctionCode(top);
    case '^':
      // Powers group from the left too: 2^3^2 becomes 2 3 ^ 2 ^, which is 64 and not 512.
      return top == '^' || IsFunctionCode(top);
    case kCodeUnaryMinus:
      return IsBinaryOperator(top) || IsFunctionCode(top);
    default:  // a function
      return IsFunctionCode(top);
  }
}

constexpr char kWhyTooLong[] = "more items than a program holds";

class Converter {
 public:
  Converter(TPostfixProgram& program, TPostfixPlaces& places, const std::vector<TextPlace>& sources)
      : program_(program), places_(places), sources_(sources) {
    // Run appends no end item, so whatever it leaves unwritten must already hold the default.
    program_.fill({});
    places_.fill({});
  }

  // Null on success, otherwise the error text; then errorPlace() says where.
  const char* Run(const std::string& encoded) {
    // Operands go straight to the program while operators wait on the stack. 2*(X+1) stacks '*',
    // '(' and '+'; the ')' moves '+' out and the end moves '*', giving 2 X 1 + *.
    int position = 1;
    double value = 0.0;
    std::uint8_t kind = 0;
    int length = 0;
    while (ReadToken(encoded, position, value, kind, length)) {
      // ReadToken sets length only for numbers; for other tokens it still holds an earlier
      // number's length, so 1 is used instead.
      const TextPlace place = Source(position, kind == '$' || kind == '#' ? length : 1);
      switch (kind) {
        case '$':
          if (!Append('$', value, place)) return kErrorTooLong;
          position += length;
          // The whole number has been stepped over, so the increment below the switch must be
          // skipped.
          continue;
        case '#':
          return Fail(kErrorBadNumber, place, "a number with more than one decimal point");
        case 'P':
          if (!Append('$', kPi, place)) return kErrorTooLong;
          break;
        case 'K':
        case 'N':
        case 'R':
        case 'S':
        case 'T':
        case 'X':
        case 'Y':
        case 'Z':
          if (!Append(kind, 0.0, place)) return kErrorTooLong;
          break;
        case '(':
          if (!Push('(', place)) return kErrorTooLong;
          break;
        case ')':
          // Everything stacked since the matching '(' belongs inside the parentheses and has to
          // run before any operator outside them.
          while (stackSize_ > 0 && stack_[stackSize_ - 1] != '(') {
            if (!Pop()) return kErrorTooLong;
          }
          if (stackSize_ == 0) return Fail(kErrorBadExpression, place, "a ')' without its '('");
          // The '(' is dropped here and never becomes a program item.
          --stackSize_;
          break;
        default:
          if (!IsBinaryOperator(kind) && kind != kCodeUnaryMinus && !IsFunctionCode(kind)) {
            // not a byte of an encoded expression
            return Fail(kErrorBadExpression, place, "a character the language does not know");
          }
          // Releasing comes before pushing, so that operators to the left which bind as tightly or
          // tighter are applied first.
          while (stackSize_ > 0 && Releases(kind, stack_[stackSize_ - 1])) {
            if (!Pop()) return kErrorTooLong;
          }
          if (!Push(kind, place)) return kErrorTooLong;
          break;
      }
      ++position;
    }
    // At the end all waiting operators move out, the latest first; a '(' that stops the loop had
    // no ')'.
    while (stackSize_ > 0 && stack_[stackSize_ - 1] != '(') {
      if (!Pop()) return kErrorTooLong;
    }
    if (stackSize_ == 0) return nullptr;
    return Fail(kErrorBadExpression, stackPlaces_[stackSize_ - 1], "a '(' that is never closed");
  }

  const ErrorPlace& errorPlace() const { return errorPlace_; }

 private:
  // The typed characters of the token at the 1-based position of the encoded expression.
  TextPlace Source(int position, int length) const {
    const std::size_t first = static_cast<std::size_t>(position) - 1;
    const std::size_t last = first + static_cast<std::size_t>(length) - 1;
    // Since length is at least 1, this test covers first as well.
    if (last >= sources_.size()) return {};
    const TextPlace& end = sources_[last];
    // The span runs from the start of the first character to the end of the last: characters at 4,
    // 5 and 6, each of length 1, give start 4 and length 3.
    return {sources_[first].Start, end.Start + end.Length - sources_[first].Start};
  }

  const char* Fail(const char* text, TextPlace place, const char* why) {
    errorPlace_ = {place, why};
    return text;
  }

  // A full program or stack names the item that did not fit.
  bool Append(std::uint8_t op, double value, TextPlace place) {
    if (output_ >= kMaxProgramItems) {
      Fail(kErrorTooLong, place, kWhyTooLong);
      return false;
    }
    // An item and its place share one index, so both are written before output_ advances.
    places_[output_] = place;
    program_[output_++] = {op, value};
    return true;
  }

  bool Push(std::uint8_t op, TextPlace place) {
    if (stackSize_ >= kOperatorStackSize) {
      Fail(kErrorTooLong, place, "more operators and parentheses waiting than the stack holds");
      return false;
    }
    stackPlaces_[stackSize_] = place;
    stack_[stackSize_++] = op;
    return true;
  }

  // Moves the top entry into the program; on a full program it stays on the stack.
  bool Pop() {
    if (!Append(stack_[stackSize_ - 1], 0.0, stackPlaces_[stackSize_ - 1])) return false;
    --stackSize_;
    return true;
  }

  TPostfixProgram& program_;
  TPostfixPlaces& places_;
  const std::vector<TextPlace>& sources_;
  ErrorPlace errorPlace_;
  int output_ = 0;
  // Holds only operators, function codes and '('; stackPlaces_ runs parallel to it.
  std::uint8_t stack_[kOperatorStackSize] = {};
  TextPlace stackPlaces_[kOperatorStackSize] = {};
  int stackSize_ = 0;
};

}  // namespace

bool ReadToken(const std::string& encoded, int position, double& value, std::uint8_t& kind,
               int& length) {
  // Position is checked for being below 1 before the conversion to an unsigned type, where a
  // negative value would turn huge.
  if (position < 1 || static_cast<std::size_t>(position) > encoded.size()) return false;
  const std::size_t start = static_cast<std::size_t>(position) - 1;
  if (!IsDigitOrPoint(encoded[start])) {
    kind = static_cast<std::uint8_t>(encoded[start]);
    return true;
  }
  std::size_t end = start;
  // Takes the longest run of digits and points, so 1.2.3 is a single token and ParseNumber decides
  // whether it is valid.
  while (end < encoded.size() && IsDigitOrPoint(encoded[end]))
    ++end;
  const ParsedNumber number = ParseNumber(std::string_view(encoded).substr(start, end - start));
  kind = number.ErrorPos == 0 ? '$' : '#';
  value = number.Value;
  length = static_cast<int>(end - start);
  return true;
}

void BuildPostfix(const TDraw3D& draw, const std::string& text, std::string& errorText,
                  TPostfixProgram& program) {
  TPostfixPlaces places;
  ErrorPlace errorPlace;
  BuildPostfix(draw, text, errorText, program, places, errorPlace);
}

void BuildPostfix(const TDraw3D& /*draw*/, const std::string& text, std::string& errorText,
                  TPostfixProgram& program, TPostfixPlaces& places, ErrorPlace& errorPlace) {
  std::vector<TextPlace> sources;
  const std::string encoded = EncodeExpression(text, &sources, errorPlace);
  // The encoder reports failure by returning the error text itself. Program and places then keep
  // their former contents, as only the Converter clears them.
  if (encoded == kErrorBadExpression || encoded == kErrorBadNumber) {
    errorText = encoded;
    return;
  }
  Converter converter(program, places, sources);
  const char* error = converter.Run(encoded);
  // Success clears any earlier error text and place; after a failure the program still holds the
  // items written so far.
  errorText = error != nullptr ? error : "";
  errorPlace = error != nullptr ? converter.errorPlace() : ErrorPlace{};
}

}  // namespace graph3d

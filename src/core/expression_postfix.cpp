// Token scanner and the conversion of the encoded expression into a postfix program with an
// operator stack. Numbers and pi become ready-made values here, so evaluation never sees text.
#include <cstddef>
#include <string_view>

#include "expression.h"
#include "number_text.h"

namespace graph3d {
namespace {

constexpr int kMaxProgramItems = kProgramSize - 1;  // the last item stays an end marker

bool IsDigitOrPoint(char c) {
  return (c >= '0' && c <= '9') || c == '.';
}

// Every function code must lie between kCodeSin and kCodeFactorial; one placed outside would be
// refused by Converter::Run.
bool IsFunctionCode(std::uint8_t op) {
  return op >= kCodeSin && op <= kCodeFactorial;
}

bool IsBinaryOperator(std::uint8_t op) {
  return op == '+' || op == '-' || op == '*' || op == '/' || op == '^';
}

// Whether an incoming operator releases the stacked one. '(' is never released here.
bool Releases(std::uint8_t incoming, std::uint8_t top) {
  switch (incoming) {
    case '+':
    case '-':
      return IsBinaryOperator(top) || top == kCodeUnaryMinus || IsFunctionCode(top);
    // A waiting unary minus is not released here, so -X*Y becomes X Y * and then the minus. An
    // incoming '+' does release it: -X+Y negates X alone.
    case '*':
    case '/':
      return top == '*' || top == '/' || top == '^' || IsFunctionCode(top);
    // A power sign releases another one, so powers group from the left: 2^3^2 becomes 2 3 ^ 2 ^,
    // which is 64 and not 512.
    case '^':
      return top == '^' || IsFunctionCode(top);
    case kCodeUnaryMinus:
      return IsBinaryOperator(top) || IsFunctionCode(top);
    default:  // a function
      return IsFunctionCode(top);
  }
}

// Operands go to the program at once; operators and functions wait on the stack until an operator
// that releases them, a ')' or the end arrives. X+Y*Z gives X Y Z * +, since '*' leaves '+'
// waiting. Run resets neither counter, so a converter serves one conversion. Operands are not
// counted: X+ converts without error, and evaluation reports the missing one.
class Converter {
 public:
  explicit Converter(TPostfixProgram& program) : program_(program) { program_.fill({}); }

  // Null on success, otherwise the error text.
  const char* Run(const std::string& encoded) {
    int position = 1;
    double value = 0.0;
    std::uint8_t kind = 0;
    int length = 0;
    while (ReadToken(encoded, position, value, kind, length)) {
      switch (kind) {
        case '$':
          if (!Append('$', value)) return kErrorTooLong;
          // A number moves on by its own length and skips the one-byte step below: in 12.5+X the
          // '+' is read at position 1 + 4 = 5.
          position += length;
          continue;
        case '#':
          return kErrorBadNumber;
        case 'P':
          if (!Append('$', kPi)) return kErrorTooLong;
          break;
        case 'K':
        case 'N':
        case 'R':
        case 'S':
        case 'T':
        case 'X':
        case 'Y':
        case 'Z':
          if (!Append(kind, 0.0)) return kErrorTooLong;
          break;
        case '(':
          if (!Push('(')) return kErrorTooLong;
          break;
        case ')':
          while (stackSize_ > 0 && stack_[stackSize_ - 1] != '(') {
            if (!Pop()) return kErrorTooLong;
          }
          // An expression such as )X( passes the count test of EncodeExpression; the empty stack
          // catches it here.
          if (stackSize_ == 0) return kErrorBadExpression;
          --stackSize_;
          break;
        default:
          if (!IsBinaryOperator(kind) && kind != kCodeUnaryMinus && !IsFunctionCode(kind)) {
            return kErrorBadExpression;  // not a byte of an encoded expression
          }
          while (stackSize_ > 0 && Releases(kind, stack_[stackSize_ - 1])) {
            if (!Pop()) return kErrorTooLong;
          }
          if (!Push(kind)) return kErrorTooLong;
          break;
      }
      ++position;
    }
    while (stackSize_ > 0 && stack_[stackSize_ - 1] != '(') {
      if (!Pop()) return kErrorTooLong;
    }
    return stackSize_ == 0 ? nullptr : kErrorBadExpression;
  }

 private:
  bool Append(std::uint8_t op, double value) {
    if (output_ >= kMaxProgramItems) return false;
    program_[output_++] = {op, value};
    return true;
  }

  bool Push(std::uint8_t op) {
    if (stackSize_ >= kOperatorStackSize) return false;
    stack_[stackSize_++] = op;
    return true;
  }

  // Moves the top entry into the program; on a full program it stays on the stack.
  bool Pop() {
    if (!Append(stack_[stackSize_ - 1], 0.0)) return false;
    --stackSize_;
    return true;
  }

  TPostfixProgram& program_;
  int output_ = 0;
  std::uint8_t stack_[kOperatorStackSize] = {};
  int stackSize_ = 0;
};

}  // namespace

// Position counts from 1, and false means that no token is left. A one-byte token leaves value and
// length unwritten, so they are meaningful only for a number.
bool ReadToken(const std::string& encoded, int position, double& value, std::uint8_t& kind,
               int& length) {
  if (position < 1 || static_cast<std::size_t>(position) > encoded.size()) return false;
  const std::size_t start = static_cast<std::size_t>(position) - 1;
  if (!IsDigitOrPoint(encoded[start])) {
    kind = static_cast<std::uint8_t>(encoded[start]);
    return true;
  }
  std::size_t end = start;
  while (end < encoded.size() && IsDigitOrPoint(encoded[end]))
    ++end;
  const ParsedNumber number = ParseNumber(std::string_view(encoded).substr(start, end - start));
  kind = number.ErrorPos == 0 ? '$' : '#';
  value = number.Value;
  length = static_cast<int>(end - start);
  return true;
}

void BuildPostfix(const TDraw3D& /*draw*/, const std::string& text, std::string& errorText,
                  TPostfixProgram& program) {
  const std::string encoded = EncodeExpression(text);
  // EncodeExpression reports failure through the returned string itself, so the comparison must
  // precede the conversion. On this path program keeps its former items, while a failed conversion
  // leaves the items appended so far.
  if (encoded == kErrorBadExpression || encoded == kErrorBadNumber) {
    errorText = encoded;
    return;
  }
  Converter converter(program);
  const char* error = converter.Run(encoded);
  errorText = error != nullptr ? error : "";
}

}  // namespace graph3d

// A program made ready for evaluation point after point.
//
// The steps work on a stack whose top value stays in a register. A number or variable is held
// back while the conversion reads on, and handed to the operator that takes it as an immediate
// operand; one waiting under another is pushed first, in program order, so every variable's check
// comes where the program has it. Numbers meeting an operator or function are computed at once
// by the very arithmetic the walk uses, unless that fails: then the failing step is kept, and
// fails at every point at its item as before.
//
// Where the processor has fused multiply-adds, products and quotients are taken in double and
// checked against their exact errors, which nearly always show that the long double's result is
// the same; only the rest go to the x87.
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "expression.h"
#include "float_fault.h"
#include "postfix_operations.h"
#include "processor.h"

namespace graph3d {

using namespace postfix;

enum class PostfixCode::Code : std::uint8_t {
  kPushNumber,
  kPushVariable,
  // The right operand popped from the stack.
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kPower,
  // The right operand a number.
  kAddNumber,
  kSubtractNumber,
  kMultiplyNumber,
  kDivideNumber,
  kPowerNumber,
  kSquare,
  kWholePower,  // a whole exponent other than 2, in Value
  // The right operand a variable.
  kAddVariable,
  kSubtractVariable,
  kMultiplyVariable,
  kDivideVariable,
  kPowerVariable,
  // Functions of the top value.
  kNegate,
  kSin,
  kCos,
  kExp,
  kLn,
  kArctan,
  kTan,
  kSqr,
  kSqrt,
  kAbs,
  kArcsin,
  kArccos,
  kFactorial,
  kEnd,
};

namespace {

using Code = PostfixCode::Code;
using Load = PostfixCode::Load;
using Step = PostfixCode::Step;

static_assert(static_cast<int>(Code::kFactorial) - static_cast<int>(Code::kNegate) ==
                  kCodeFactorial - kCodeUnaryMinus,
              "the function steps follow the function codes");

int BinaryIndex(std::uint8_t op) {
  switch (op) {
    case '+':
      return 0;
    case '-':
      return 1;
    case '*':
      return 2;
    case '/':
      return 3;
    case '^':
      return 4;
    default:
      return -1;
  }
}

constexpr Code kStackOperators[] = {Code::kAdd, Code::kSubtract, Code::kMultiply, Code::kDivide,
                                    Code::kPower};
constexpr Code kNumberOperators[] = {Code::kAddNumber, Code::kSubtractNumber, Code::kMultiplyNumber,
                                     Code::kDivideNumber, Code::kPowerNumber};
constexpr Code kVariableOperators[] = {Code::kAddVariable, Code::kSubtractVariable,
                                       Code::kMultiplyVariable, Code::kDivideVariable,
                                       Code::kPowerVariable};

bool IsFunction(std::uint8_t op) {
  return op >= kCodeUnaryMinus && op <= kCodeFactorial;
}

Code FunctionStep(std::uint8_t op) {
  return static_cast<Code>(static_cast<int>(Code::kNegate) + (op - kCodeUnaryMinus));
}

// An entry of the stack as the conversion sees it: a value already on the run's stack, or a
// number or variable not yet pushed.
struct Entry {
  enum Kind { kPushed, kNumber, kVariable } Is = kPushed;
  double Value = 0.0;
  double TDraw3D::*Variable = nullptr;
  int Item = 0;
};

// The result of the walk's own arithmetic on numbers, or false when it gives an error or fault.
template <class Work>
bool Computed(Work&& work) {
  try {
    return work() == nullptr;
  } catch (const FloatFault&) {
    return false;
  }
}

const char* ApplyFunction(std::uint8_t op, double& x) {
  switch (op) {
    case kCodeUnaryMinus:
      return Function<kCodeUnaryMinus>(x);
    case kCodeSin:
      return Function<kCodeSin>(x);
    case kCodeCos:
      return Function<kCodeCos>(x);
    case kCodeExp:
      return Function<kCodeExp>(x);
    case kCodeLn:
      return Function<kCodeLn>(x);
    case kCodeArctan:
      return Function<kCodeArctan>(x);
    case kCodeTan:
      return Function<kCodeTan>(x);
    case kCodeSqr:
      return Function<kCodeSqr>(x);
    case kCodeSqrt:
      return Function<kCodeSqrt>(x);
    case kCodeAbs:
      return Function<kCodeAbs>(x);
    case kCodeArcsin:
      return Function<kCodeArcsin>(x);
    case kCodeArccos:
      return Function<kCodeArccos>(x);
    default:
      return Function<kCodeFactorial>(x);
  }
}

// A power of two whose reciprocal is a double too: dividing by it and multiplying by the
// reciprocal are both exact in long double.
bool IsExactReciprocal(double factor) {
  if (!std::isnormal(factor)) return false;
  int exponent;
  return std::fabs(std::frexp(factor, &exponent)) == 0.5;
}

class Converter {
 public:
  // False when the program could fail for want of operands, holds a byte no conversion
  // produces or a number that is not finite, or does not end with one value.
  bool Convert(const TPostfixProgram& program) {
    for (int at = 0; at < kProgramSize; ++at) {
      const TPostfixItem& item = program[at];
      const std::uint8_t op = item.Op;
      if (op == '%') return Finish(at);
      if (op == '$') {
        if (!std::isfinite(item.Value)) return false;
        stack_.push_back({.Is = Entry::kNumber, .Value = item.Value, .Item = at});
      } else if (double TDraw3D::*variable = VariableOf(op)) {
        stack_.push_back({.Is = Entry::kVariable, .Variable = variable, .Item = at});
      } else if (IsFunction(op)) {
        if (stack_.empty()) return false;
        Unary(op, at);
      } else if (const int binary = BinaryIndex(op); binary >= 0) {
        if (stack_.size() < 2) return false;
        Binary(op, binary, at);
      } else {
        return false;
      }
    }
    return Finish(kProgramSize - 1);
  }

  std::vector<Step> Steps() { return std::move(steps_); }

 private:
  bool Finish(int at) {
    if (stack_.size() != 1) return false;
    PushWaiting();
    Emit({.Work = Code::kEnd, .Item = static_cast<std::uint8_t>(at)});
    return true;
  }

  // Pushes the waiting entries, in program order.
  void PushWaiting() {
    for (std::size_t i = pushed_; i < stack_.size(); ++i) {
      Entry& entry = stack_[i];
      if (entry.Is == Entry::kNumber) {
        Add(Code::kPushNumber, entry.Item, entry.Value);
      } else if (entry.Is == Entry::kVariable) {
        Emit({.Work = Code::kPushVariable,
              .Item = static_cast<std::uint8_t>(entry.Item),
              .Variable = entry.Variable});
      }
      entry.Is = Entry::kPushed;
    }
    pushed_ = stack_.size();
  }

  void Add(Code work, int item, double value = 0.0) {
    Emit({.Work = work, .Item = static_cast<std::uint8_t>(item), .Value = value});
  }

  // A plain push just before is done by the new step first: one step less to walk, the same
  // work in the same order.
  void Emit(Step step) {
    if (!steps_.empty()) {
      const Step& last = steps_.back();
      if (last.First == Load::kNothing &&
          (last.Work == Code::kPushNumber || last.Work == Code::kPushVariable)) {
        step.First = last.Work == Code::kPushNumber ? Load::kNumber : Load::kVariable;
        step.Loaded = last.Value;
        step.LoadedVariable = last.Variable;
        steps_.pop_back();
      }
    }
    steps_.push_back(step);
  }

  void Unary(std::uint8_t op, int at) {
    Entry& top = stack_.back();
    if (top.Is == Entry::kNumber) {
      double value = top.Value;
      if (Computed([&] { return ApplyFunction(op, value); })) {
        top.Value = value;
        return;
      }
    }
    PushWaiting();
    Add(FunctionStep(op), at);
  }

  void Binary(std::uint8_t op, int binary, int at) {
    const Entry right = stack_.back();
    stack_.pop_back();
    if (pushed_ > stack_.size()) pushed_ = stack_.size();
    Entry& left = stack_.back();
    if (left.Is == Entry::kNumber && right.Is == Entry::kNumber) {
      double value = left.Value;
      if (Computed([&] { return ApplyBinary(op, value, right.Value); })) {
        left.Value = value;
        return;
      }
    }
    PushWaiting();
    if (right.Is == Entry::kPushed) {
      Add(kStackOperators[binary], at);
    } else if (right.Is == Entry::kVariable) {
      Emit({.Work = kVariableOperators[binary],
            .Item = static_cast<std::uint8_t>(at),
            .Variable = right.Variable});
    } else {
      NumberOperator(op, binary, at, right.Value);
    }
  }

  void NumberOperator(std::uint8_t op, int binary, int at, double number) {
    std::int32_t whole = 0;
    if (op == '^' && number == 2.0) {
      Add(Code::kSquare, at);
    } else if (op == '^' && Computed([&]() -> const char* {
                 return WholeExponent(number, whole) ? nullptr : kNotBinary;
               })) {
      Add(Code::kWholePower, at, whole);
    } else if (op == '/' && IsExactReciprocal(number) && std::fabs(number) >= kThreshold) {
      // Exact either way in long double; a product costs less than a quotient.
      Add(Code::kMultiplyNumber, at, 1.0 / number);
    } else {
      Add(kNumberOperators[binary], at, number);
    }
  }

  std::vector<Entry> stack_;
  std::size_t pushed_ = 0;  // entries below this one are on the run's stack
  std::vector<Step> steps_;
};

// The exponent bits of a double.
constexpr std::uint64_t kExponentBits = 0x7ff0000000000000u;
// Products, dividends and quotients from 2^-900 up keep a product's exact error and a quotient's
// remainder exact; up to 2^1023 they stay clear of the overflow threshold.
constexpr std::uint64_t kLowestChecked = 0x07b0000000000000u;   // 2^-900
constexpr std::uint64_t kHighestChecked = 0x7fe0000000000000u;  // 2^1023

// The lowest power of two of x's binade, or -1 outside the checked range.
inline double BinadeUnit(double x) {
  const std::uint64_t exponent = std::bit_cast<std::uint64_t>(x) & kExponentBits;
  if (exponent - kLowestChecked > kHighestChecked - kLowestChecked) return -1.0;
  return std::bit_cast<double>(exponent);
}

// A product or quotient taken in double is r, the double nearest the exact result, which lies
// an exact error away (a product's by one fused multiply-add, a quotient's as its remainder over
// the divisor). The long double rounds the exact result to 64 bits first and then to a double.
// That gives another double than r only where the first rounding lands on the midpoint between
// r and a neighbour and ties to even go to the neighbour: from within half a 64-bit ulp of the
// midpoint. (Just below a power of two r the tie goes to r, so the binade's unit above serves
// there too.) The bound keeps the error further from the midpoint still, so that the
// quotient's test may round.
constexpr double kSafeError = 0x1p-53 - 0x1p-62;  // times the binade's unit

// x / y as the long double gives it: in double where the remainder allows, which is nearly
// always, and in long double otherwise. The x87's division at 64 bits is the slowest thing a
// function commonly asks for.
template <bool kFused>
[[gnu::always_inline]] inline const char* Divide(double& x, double y) {
  if constexpr (kFused) {
    if (std::fabs(y) < kThreshold) return kErrorDivisionByZero;
    const double q = x / y;
    const double remainder = std::fma(-q, y, x);
    if ((BinadeUnit(x) > 0.0 &&
         std::fabs(remainder) <= std::fabs(y) * (BinadeUnit(q) * kSafeError)) ||
        x == 0.0) [[likely]] {
      x = q;
      return nullptr;
    }
  }
  return postfix::Binary<'/'>(x, y);
}

// x * y as the long double gives it, in double where the exact error allows.
template <bool kFused>
[[gnu::always_inline]] inline const char* Multiply(double& x, double y) {
  if constexpr (kFused) {
    const double p = x * y;
    if (std::fabs(std::fma(x, y, -p)) <= BinadeUnit(p) * kSafeError) [[likely]] {
      x = p;
      return nullptr;
    }
  }
  return postfix::Binary<'*'>(x, y);
}

// Two normal doubles whose exponents lie at most this far apart have an exact sum of at most 64
// bits: the long double holds it exactly, and its one rounding to double is the double sum's.
constexpr std::uint64_t kExactSumSpread = std::uint64_t{10} << 52;

// x + y or x - y as the long double gives it: in double where the sum is exact in long double.
template <std::uint8_t kOp>
[[gnu::always_inline]] inline const char* AddOrSubtract(double& x, double y) {
  // Unsigned: the difference wraps, and only differences within the spread land in range.
  const std::uint64_t xExponent = std::bit_cast<std::uint64_t>(x) & kExponentBits;
  const std::uint64_t yExponent = std::bit_cast<std::uint64_t>(y) & kExponentBits;
  if (xExponent - yExponent + kExactSumSpread <= 2 * kExactSumSpread && xExponent != 0 &&
      yExponent != 0) [[likely]] {
    x = CheckedValue(kOp == '+' ? x + y : x - y);
    return nullptr;
  }
  return postfix::Binary<kOp>(x, y);
}

// Null on success, otherwise the error text and the step it arose at. The stack holds the
// values under the top one, which stays in a register; the first push stores the empty top,
// which nothing reads.
template <bool kFused>
[[gnu::always_inline]] inline const char* RunSteps(const Step* steps, const TDraw3D& draw,
                                                   double& result, const Step*& failed) {
  double stack[kProgramSize + 1];
  double* under = stack;
  double top = 0.0;
  const char* error = nullptr;
  for (const Step* step = steps;; ++step) {
    if (step->First != Load::kNothing) {
      *under++ = top;
      top = step->First == Load::kNumber ? step->Loaded : CheckedValue(draw.*step->LoadedVariable);
    }
    switch (step->Work) {
      case Code::kPushNumber:
        *under++ = top;
        top = step->Value;
        continue;
      case Code::kPushVariable:
        *under++ = top;
        top = CheckedValue(draw.*step->Variable);
        continue;
      case Code::kAdd:
        error = AddOrSubtract<'+'>(*--under, top);
        top = *under;
        break;
      case Code::kSubtract:
        error = AddOrSubtract<'-'>(*--under, top);
        top = *under;
        break;
      case Code::kMultiply:
        error = Multiply<kFused>(*--under, top);
        top = *under;
        break;
      case Code::kDivide:
        error = Divide<kFused>(*--under, top);
        top = *under;
        break;
      case Code::kPower:
        error = postfix::Binary<'^'>(*--under, top);
        top = *under;
        break;
      case Code::kAddNumber:
        error = AddOrSubtract<'+'>(top, step->Value);
        break;
      case Code::kSubtractNumber:
        error = AddOrSubtract<'-'>(top, step->Value);
        break;
      case Code::kMultiplyNumber:
        error = Multiply<kFused>(top, step->Value);
        break;
      case Code::kDivideNumber:
        error = Divide<kFused>(top, step->Value);
        break;
      case Code::kPowerNumber:
        error = postfix::Binary<'^'>(top, step->Value);
        break;
      case Code::kSquare:
        error = Multiply<kFused>(top, top);
        break;
      case Code::kWholePower:
        top = WholePower(static_cast<std::int32_t>(step->Value), top);
        continue;
      case Code::kAddVariable:
        error = AddOrSubtract<'+'>(top, CheckedValue(draw.*step->Variable));
        break;
      case Code::kSubtractVariable:
        error = AddOrSubtract<'-'>(top, CheckedValue(draw.*step->Variable));
        break;
      case Code::kMultiplyVariable:
        error = Multiply<kFused>(top, CheckedValue(draw.*step->Variable));
        break;
      case Code::kDivideVariable:
        error = Divide<kFused>(top, CheckedValue(draw.*step->Variable));
        break;
      case Code::kPowerVariable:
        error = postfix::Binary<'^'>(top, CheckedValue(draw.*step->Variable));
        break;
      case Code::kNegate:
        top = -top;
        continue;
      case Code::kAbs:
        top = std::fabs(top);
        continue;
      case Code::kSin:
        error = Function<kCodeSin>(top);
        break;
      case Code::kCos:
        error = Function<kCodeCos>(top);
        break;
      case Code::kExp:
        error = Function<kCodeExp>(top);
        break;
      case Code::kLn:
        error = Function<kCodeLn>(top);
        break;
      case Code::kArctan:
        error = Function<kCodeArctan>(top);
        break;
      case Code::kTan:
        error = Function<kCodeTan>(top);
        break;
      case Code::kSqr:
        error = Function<kCodeSqr>(top);
        break;
      case Code::kSqrt:
        error = Function<kCodeSqrt>(top);
        break;
      case Code::kArcsin:
        error = Function<kCodeArcsin>(top);
        break;
      case Code::kArccos:
        error = Function<kCodeArccos>(top);
        break;
      case Code::kFactorial:
        error = Function<kCodeFactorial>(top);
        break;
      case Code::kEnd:
        result = top;
        return nullptr;
      default:
        __builtin_unreachable();  // the conversion makes no other step
    }
    if (error != nullptr) [[unlikely]] {
      failed = step;
      return error;
    }
  }
}

// The evaluation, compiled once for any processor and once with fused multiply-adds.
template <bool kFused>
[[gnu::always_inline]] inline double EvaluateSteps(const PostfixCode& code, const TDraw3D& draw,
                                                   std::string& errorText, int& failedItem) {
  failedItem = -1;
  if (HandsConversionErrorBack(errorText)) return 0.0;
  double result = 0.0;
  const Step* failed = nullptr;
  if (const char* error = RunSteps<kFused>(code.Steps().data(), draw, result, failed)) {
    errorText = error;
    failedItem = failed->Item;
    return 0.0;
  }
  return result;
}

double EvaluatePlain(const PostfixCode& code, const TDraw3D& draw, std::string& errorText,
                     int& failedItem) {
  return EvaluateSteps<false>(code, draw, errorText, failedItem);
}

GRAPH3D_FUSED_MULTIPLY_ADD double EvaluateFused(const PostfixCode& code, const TDraw3D& draw,
                                                std::string& errorText, int& failedItem) {
  return EvaluateSteps<true>(code, draw, errorText, failedItem);
}

}  // namespace

PostfixCode::PostfixCode() : PostfixCode(TPostfixProgram{}) {}

PostfixCode::PostfixCode(const TPostfixProgram& program) {
  Converter converter;
  if (converter.Convert(program)) {
    steps_ = converter.Steps();
    evaluate_ = FusedMultiplyAdd() ? EvaluateFused : EvaluatePlain;
  } else {
    walked_ = std::make_shared<const TPostfixProgram>(program);
    evaluate_ = [](const PostfixCode& code, const TDraw3D& draw, std::string& errorText,
                   int& failedItem) {
      return EvaluatePostfix(draw, *code.walked_, errorText, failedItem);
    };
  }
}

}  // namespace graph3d

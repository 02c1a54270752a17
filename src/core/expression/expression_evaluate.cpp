// Evaluation of a postfix program, with the function library and its domain tests.
//
// Arithmetic is carried in long double and every value pushed is stored through StoreDouble.
// Library functions of one argument (sin, cos, exp, ln, arctan, sqrt) and the real power are
// taken in double: their result is the very value stored, the double versions are within an
// ulp (nearly always correctly rounded), and the long double ones cost about ten times as much
// here, at every grid point.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "expression.h"
#include "float_fault.h"
#include "postfix_operations.h"

namespace graph3d {
namespace {

using namespace postfix;

// The largest n whose factorial fits a 32-bit integer.
constexpr std::int32_t kExactFactorialLimit = 12;

// The evaluation stack is an array, stack, with next above its top value. Every value on it is a
// finite double (each push is checked), so an operator reads its operands in place and
// overwrites the lower one.

// The top value through a function, which needs one.
template <std::uint8_t kCode>
[[gnu::always_inline]] inline const char* ApplyFunction(const double* stack, double* next) {
  if (next == stack) return kErrorEvalBadExpression;
  return Function<kCode>(next[-1]);
}

// A binary operator's item: the right operand is popped, the left one takes the result. Any
// other byte is none a conversion produces.
[[gnu::always_inline]] inline const char* ApplyOperator(std::uint8_t op, const double* stack,
                                                        double*& next) {
  if (next - stack < 2) return kErrorEvalBadExpression;
  const char* error = ApplyBinary(op, next[-2], next[-1]);
  if (error == kNotBinary) return kErrorEvalBadExpression;
  if (error == nullptr) --next;
  return error;
}

// An operand, checked as StoreDouble checks what it stores. When a binary operator follows it,
// it is not pushed at all: the operator takes it as its right operand straight away, which is
// what pushing and popping it would come to; item then moves on to the operator.
template <bool kEndMarkerLast>
[[gnu::always_inline]] inline const char* PushOperand(double operand, const TPostfixItem*& item,
                                                      const TPostfixItem* end, const double* stack,
                                                      double*& next) {
  operand = CheckedValue(operand);
  // Followed by a number and a binary operator (x^2, x/2, 2*pi): the operator combines the
  // two at once and only its result is pushed. A number is not an end marker, so with one
  // last the operator's item is still inside the program.
  if ((kEndMarkerLast || end - item > 2) && item[1].Op == '$') {
    // The number is checked even when no operator follows: it is the next item and would
    // fault the same way one step later, with nothing in between.
    const char* error = ApplyBinary(item[2].Op, operand, CheckedValue(item[1].Value));
    if (error != kNotBinary) {
      item += 2;  // the number and the operator are done
      if (error == nullptr) *next++ = operand;
      return error;
    }
  }
  if (next != stack && (kEndMarkerLast || item + 1 != end)) {
    const char* error = ApplyBinary(item[1].Op, next[-1], operand);
    if (error != kNotBinary) {
      ++item;  // the operator is done
      return error;
    }
  }
  *next++ = operand;
  return nullptr;
}

// The end of the program: one value must be left, neither missing operands nor a surplus.
[[gnu::always_inline]] inline const char* Finish(const double* stack, const double* next,
                                                 double& result) {
  if (next != stack + 1) return kErrorEvalBadExpression;
  result = stack[0];
  return nullptr;
}

// Null on success, otherwise the error text; result is set only on success, item only on an
// error: the item the error arose at, or the end of a program without an end marker. Inlined
// into its callers: the call would cost as much as a short function's items.
template <bool kEndMarkerLast>
[[gnu::always_inline]] inline const char* Run(const TDraw3D& draw, const TPostfixProgram& program,
                                              double& result, const TPostfixItem*& item) {
  double stack[kProgramSize];  // each item pushes at most one value
  double* next = stack;
  const TPostfixItem* const end = program.data() + program.size();
  for (item = program.data(); kEndMarkerLast || item != end; ++item) {
    double operand;
    switch (item->Op) {
      case '%':
        return Finish(stack, next, result);
      // Operands: pushed after the switch.
      case '$':
        operand = item->Value;
        break;
      case 'X':
        operand = draw.VarX;
        break;
      case 'Y':
        operand = draw.VarY;
        break;
      case 'Z':
        operand = draw.VarZ;
        break;
      case 'K':
        operand = draw.VarK;
        break;
      case 'T':
        operand = draw.VarT;
        break;
      case 'R':
        operand = draw.VarR;
        break;
      case 'S':
        operand = draw.VarS;
        break;
      case 'N':
        operand = draw.VarN;
        break;
      case kCodeUnaryMinus:
        if (const char* error = ApplyFunction<kCodeUnaryMinus>(stack, next)) return error;
        continue;
      case kCodeSin:
        if (const char* error = ApplyFunction<kCodeSin>(stack, next)) return error;
        continue;
      case kCodeCos:
        if (const char* error = ApplyFunction<kCodeCos>(stack, next)) return error;
        continue;
      case kCodeExp:
        if (const char* error = ApplyFunction<kCodeExp>(stack, next)) return error;
        continue;
      case kCodeLn:
        if (const char* error = ApplyFunction<kCodeLn>(stack, next)) return error;
        continue;
      case kCodeArctan:
        if (const char* error = ApplyFunction<kCodeArctan>(stack, next)) return error;
        continue;
      case kCodeTan:
        if (const char* error = ApplyFunction<kCodeTan>(stack, next)) return error;
        continue;
      case kCodeSqr:
        if (const char* error = ApplyFunction<kCodeSqr>(stack, next)) return error;
        continue;
      case kCodeSqrt:
        if (const char* error = ApplyFunction<kCodeSqrt>(stack, next)) return error;
        continue;
      case kCodeAbs:
        if (const char* error = ApplyFunction<kCodeAbs>(stack, next)) return error;
        continue;
      case kCodeArcsin:
        if (const char* error = ApplyFunction<kCodeArcsin>(stack, next)) return error;
        continue;
      case kCodeArccos:
        if (const char* error = ApplyFunction<kCodeArccos>(stack, next)) return error;
        continue;
      case kCodeFactorial:
        if (const char* error = ApplyFunction<kCodeFactorial>(stack, next)) return error;
        continue;
      default:
        if (const char* error = ApplyOperator(item->Op, stack, next)) return error;
        continue;
    }
    if (const char* error = PushOperand<kEndMarkerLast>(operand, item, end, stack, next))
      return error;
  }
  // A program without an end marker ends with its last item.
  return Finish(stack, next, result);
}

// Both forms of EvaluatePostfix, each with its own copy of the walk.
[[gnu::always_inline]] inline double Evaluate(const TDraw3D& draw, const TPostfixProgram& program,
                                              std::string& errorText, int& failedItem) {
  failedItem = -1;
  if (HandsConversionErrorBack(errorText)) return 0.0;
  double result = 0.0;
  const TPostfixItem* item = nullptr;
  // A program whose last item is an end marker ends at an end marker: the walk needs no test
  // for the end of the array. Any program converted by BuildPostfix is one.
  const char* error = program.back().Op == '%' ? Run<true>(draw, program, result, item)
                                               : Run<false>(draw, program, result, item);
  if (error) {
    errorText = error;
    failedItem = static_cast<int>(item - program.data());
    return 0.0;
  }
  return result;
}

// How many values an item takes from the stack; -1 for a byte no conversion produces.
int Operands(std::uint8_t op) {
  switch (op) {
    case '$':
    case 'X':
    case 'Y':
    case 'Z':
    case 'K':
    case 'T':
    case 'R':
    case 'S':
    case 'N':
      return 0;
    case '+':
    case '-':
    case '*':
    case '/':
    case '^':
      return 2;
    default:
      return op >= kCodeUnaryMinus && op <= kCodeFactorial ? 1 : -1;
  }
}

// What failed the domain test of the operator or function that reports errorText.
const char* DomainWhy(const std::string& errorText) {
  struct Why {
    const char* Text;
    std::string Why;
  };
  static const std::string threshold = DomainThresholdText();
  static const Why kWhys[] = {
      {kErrorDivisionByZero, "a divisor smaller than " + threshold + " in size"},
      {kErrorRealPowerBase,
       "a base of at most " + threshold + " under an exponent that is not whole"},
      {kErrorLogArgument, "an argument of at most " + threshold},
      {kErrorTangent, "a cosine within " + threshold + " of zero"},
      {kErrorSqrtArgument, "a negative argument"},
      {kErrorArcsinArgument, "an argument outside -1 to 1"},
      {kErrorArccosArgument, "an argument outside -1 to 1"},
      {kErrorFactorialArgument, "an argument that is negative or not whole"},
  };
  for (const Why& why : kWhys)
    if (errorText == why.Text) return why.Why.c_str();
  return nullptr;
}

// The typed characters of the items first to last.
TextPlace Span(const TPostfixPlaces& places, int first, int last) {
  int start = places[first].Start;
  int end = start + places[first].Length;
  for (int i = first + 1; i <= last; ++i) {
    start = std::min(start, places[i].Start);
    end = std::max(end, places[i].Start + places[i].Length);
  }
  return {start, end - start};
}

// Parentheses are no items: a span ending inside a function's argument takes in the ')'s that
// close it.
TextPlace Balanced(const std::string& text, TextPlace place) {
  int depth = 0;
  for (int i = place.Start; i < place.Start + place.Length; ++i)
    depth += text[i] == '(' ? 1 : text[i] == ')' ? -1 : 0;
  while (depth > 0 && place.Start + place.Length < static_cast<int>(text.size()) &&
         text[place.Start + place.Length] == ')') {
    ++place.Length;
    --depth;
  }
  return place;
}

// The walk over many points at once: each item applied to a column of values, one per point,
// so that the program is read once for the lot. Only the points before the first failure
// matter, and a failure at one point can only move that first failure earlier: a point that
// fails leaves the walk together with every point after it.

// Points walked together; a column of them stays in the first-level cache.
constexpr int kColumnLength = 64;

// What a program asks of the stack, whatever the values: how deep it grows, and where it fails
// for want of operands, with a byte no conversion produces, or with a surplus at its end.
struct ProgramShape {
  int Depth = 0;
  int Items = 0;       // items walked before the end marker (or the whole program)
  bool Fails = false;  // at item Items, with kErrorEvalBadExpression
};

ProgramShape ShapeOf(const TPostfixProgram& program) {
  ProgramShape shape;
  int size = 0;
  for (int at = 0; at < kProgramSize; ++at) {
    const std::uint8_t op = program[at].Op;
    if (op == '%') {
      shape.Items = at;
      shape.Fails = size != 1;
      return shape;
    }
    const int operands = Operands(op);
    if (operands < 0 || size < operands) {
      shape.Items = at;
      shape.Fails = true;
      return shape;
    }
    size += 1 - operands;
    shape.Depth = std::max(shape.Depth, size);
  }
  shape.Items = kProgramSize;
  shape.Fails = size != 1;
  return shape;
}

// The first point of a column at which a step failed, with its error text or fault.
struct ColumnFailure {
  const char* Error = nullptr;
  bool Faulted = false;
  FaultKind Fault = FaultKind::Overflow;
};

// Applies step to the points 0 to count - 1 in order; returns the first at which it gave an
// error text or raised a fault, or count.
template <class Step>
[[gnu::always_inline]] inline int EachPoint(int count, ColumnFailure& failure, Step&& step) {
  int i = 0;
  try {
    for (; i < count; ++i) {
      if (const char* error = step(i)) [[unlikely]] {
        failure.Error = error;
        return i;
      }
    }
  } catch (const FloatFault& fault) {
    failure.Faulted = true;
    failure.Fault = fault.Kind();
  }
  return i;
}

template <std::uint8_t kCode>
int FunctionColumn(double* x, int count, ColumnFailure& failure) {
  return EachPoint(count, failure, [x](int i) { return Function<kCode>(x[i]); });
}

template <std::uint8_t kOp>
int BinaryColumn(double* x, const double* y, int count, ColumnFailure& failure) {
  return EachPoint(count, failure, [x, y](int i) { return Binary<kOp>(x[i], y[i]); });
}

int OperandColumn(double* column, const double* values, std::ptrdiff_t stride, int count,
                  ColumnFailure& failure) {
  return EachPoint(count, failure, [=](int i) -> const char* {
    column[i] = CheckedValue(values[i * stride]);
    return nullptr;
  });
}

// A value every point shares: checked once, so it fails at the first point or at none.
int ConstantColumn(double* column, double value, int count, ColumnFailure& failure) {
  if (EachPoint(1, failure, [&value](int) -> const char* {
        value = CheckedValue(value);
        return nullptr;
      }) == 0)
    return 0;
  std::fill(column, column + count, value);
  return count;
}

// One item over the first count points of the column stack, top the column above the top
// value; returns how many points passed it.
int ItemColumns(const TDraw3D& draw, const TPostfixItem& item, const PointColumns& points,
                int first, int count, double*& top, ColumnFailure& failure) {
  double* const x = top - kColumnLength;
  double* const y = top - kColumnLength;
  double* const under = top - 2 * kColumnLength;
  int passed;
  switch (item.Op) {
    case '$':
      passed = ConstantColumn(top, item.Value, count, failure);
      top += kColumnLength;
      return passed;
    case 'X':
      passed =
          OperandColumn(top, points.Xs + first * points.XStride, points.XStride, count, failure);
      top += kColumnLength;
      return passed;
    case 'Y':
      passed =
          OperandColumn(top, points.Ys + first * points.YStride, points.YStride, count, failure);
      top += kColumnLength;
      return passed;
    case 'Z':
    case 'K':
    case 'T':
    case 'R':
    case 'S':
    case 'N': {
      const double value = draw.*VariableOf(item.Op);
      passed = ConstantColumn(top, value, count, failure);
      top += kColumnLength;
      return passed;
    }
    case kCodeUnaryMinus:
      return FunctionColumn<kCodeUnaryMinus>(x, count, failure);
    case kCodeSin:
      return FunctionColumn<kCodeSin>(x, count, failure);
    case kCodeCos:
      return FunctionColumn<kCodeCos>(x, count, failure);
    case kCodeExp:
      return FunctionColumn<kCodeExp>(x, count, failure);
    case kCodeLn:
      return FunctionColumn<kCodeLn>(x, count, failure);
    case kCodeArctan:
      return FunctionColumn<kCodeArctan>(x, count, failure);
    case kCodeTan:
      return FunctionColumn<kCodeTan>(x, count, failure);
    case kCodeSqr:
      return FunctionColumn<kCodeSqr>(x, count, failure);
    case kCodeSqrt:
      return FunctionColumn<kCodeSqrt>(x, count, failure);
    case kCodeAbs:
      return FunctionColumn<kCodeAbs>(x, count, failure);
    case kCodeArcsin:
      return FunctionColumn<kCodeArcsin>(x, count, failure);
    case kCodeArccos:
      return FunctionColumn<kCodeArccos>(x, count, failure);
    case kCodeFactorial:
      return FunctionColumn<kCodeFactorial>(x, count, failure);
    default:
      break;
  }
  // A binary operator: the shape has made sure of two operands.
  top -= kColumnLength;
  switch (item.Op) {
    case '+':
      return BinaryColumn<'+'>(under, y, count, failure);
    case '-':
      return BinaryColumn<'-'>(under, y, count, failure);
    case '*':
      return BinaryColumn<'*'>(under, y, count, failure);
    case '/':
      return BinaryColumn<'/'>(under, y, count, failure);
    default:
      return BinaryColumn<'^'>(under, y, count, failure);
  }
}

}  // namespace

double EvaluatePostfix(const TDraw3D& draw, const TPostfixProgram& program,
                       std::string& errorText) {
  int failedItem;
  return Evaluate(draw, program, errorText, failedItem);
}

double EvaluatePostfix(const TDraw3D& draw, const TPostfixProgram& program, std::string& errorText,
                       int& failedItem) {
  return Evaluate(draw, program, errorText, failedItem);
}

PointsOutcome EvaluatePostfixAt(const TDraw3D& draw, const TPostfixProgram& program,
                                const PointColumns& points, double* values) {
  PointsOutcome outcome;
  const ProgramShape shape = ShapeOf(program);
  std::vector<double> columns(static_cast<std::size_t>(shape.Depth + 1) * kColumnLength);
  for (int first = 0; first < points.Count; first += kColumnLength) {
    int count = std::min(kColumnLength, points.Count - first);
    double* top = columns.data();
    ColumnFailure failure;
    int failedItem = -1;
    for (int at = 0; at < shape.Items && count > 0; ++at) {
      ColumnFailure itemFailure;
      const int passed = ItemColumns(draw, program[at], points, first, count, top, itemFailure);
      if (passed < count) {
        count = passed;
        failure = itemFailure;
        failedItem = at;
      }
    }
    if (shape.Fails && count > 0) {
      count = 0;
      failure = {.Error = kErrorEvalBadExpression};
      failedItem = shape.Items;
    }
    std::copy(columns.data(), columns.data() + count, values + first);
    outcome.Evaluated = first + count;
    if (failedItem >= 0) {
      outcome.Error = failure.Error;
      outcome.FailedItem = failure.Faulted ? -1 : failedItem;
      outcome.Faulted = failure.Faulted;
      outcome.Fault = failure.Fault;
      return outcome;
    }
  }
  return outcome;
}

// Only the shape of the stack matters here, not its values: each entry remembers the first item
// of the expression that left it, so a surplus can be traced to where it begins.
ErrorPlace EvaluationErrorPlace(const TPostfixProgram& program, const TPostfixPlaces& places,
                                const std::string& errorText, int failedItem,
                                const std::string& text) {
  if (failedItem < 0) return {};
  const int end = std::min(failedItem, kProgramSize);
  if (errorText != kErrorEvalBadExpression) {
    if (end == kProgramSize) return {};
    return {places[end], DomainWhy(errorText)};
  }
  if (end < kProgramSize && program[end].Op != '%') {
    if (Operands(program[end].Op) < 0) return {places[end], "an item no conversion produces"};
    return {places[end], "an operator or function without its operand"};
  }
  std::vector<int> firstItems;
  for (int i = 0; i < end; ++i) {
    int first = i;
    for (int k = Operands(program[i].Op); k > 0 && !firstItems.empty(); --k) {
      first = firstItems.back();
      firstItems.pop_back();
    }
    firstItems.push_back(first);
  }
  if (firstItems.size() < 2) return {{0, static_cast<int>(text.size())}, "nothing to compute"};
  const int last = firstItems.size() > 2 ? firstItems[2] - 1 : end - 1;
  return {Balanced(text, Span(places, firstItems[1], last)),
          "an operand without an operator before it"};
}

std::string DomainThresholdText() {
  char text[32];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, kDomainThreshold);
  return std::string(text, written.ptr);
}

double IntPower(std::int32_t n, double x) {
  return WholePower(n, x);
}

double Factorial(std::int32_t n) {
  if (n <= kExactFactorialLimit) {
    std::int32_t product = 1;
    for (std::int32_t factor = 2; factor <= n; ++factor)
      product *= factor;
    return product;
  }
  // Every value the iteration below reaches before it leaves the double range, so a call costs
  // one look-up rather than up to 158 steps; built once by that same iteration.
  constexpr std::int32_t kLargestFinite = 170;
  static const std::array<double, kLargestFinite + 1> kTable = [] {
    std::array<double, kLargestFinite + 1> table{};
    long double product = 479001600.0L;  // 12!
    table[kExactFactorialLimit] = 479001600.0;
    for (std::int32_t factor = kExactFactorialLimit + 1; factor <= kLargestFinite; ++factor) {
      product *= factor;
      table[factor] = StoreDouble(product);
    }
    return table;
  }();
  if (n > kLargestFinite) RaiseFault(FaultKind::Overflow);
  return kTable[n];
}

}  // namespace graph3d

// The evaluator against the same functions compiled as C++ and against muparser, over a
// 40 x 40 grid, a point at a time and the whole grid in one call (muparser's bulk mode). Before
// anything is timed, they must agree at every point.
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "bench_support.h"
#include "expression.h"

namespace graph3d::bench {
namespace {

// One function in the spelling of each parser, with its domain. The benchmarks keep references to
// these objects, so a case has to live until the last benchmark has run.
struct FunctionCase {
  const char* name;
  const char* ours;
  // muparser's '^' is right-associative and it has no 'pi' of full precision: parentheses and
  // a constant of our own make it compute the same values.
  const char* muparser;
  double x1, x2, y1, y2;
};

// The same functions written as C++, inlined into the timing loop.
struct NativeExp {
  double operator()(double x, double y) const { return std::exp(-x * x - y * y); }
};
struct NativeSinCos {
  double operator()(double x, double y) const { return std::sin(x) * std::cos(y); }
};
// With x = 2 and y = 4 the sine is sin(pi/2) = 1 and the result is 4 - 1 = 3. Over the case's
// domain 2 pi / y falls from about 3.065 to 1.039, so it stays below pi and the sine stays
// positive; at y = 2 the divisor would all but vanish.
struct NativeQuotient {
  double operator()(double x, double y) const { return (x * x / std::sin(2 * kPi / y)) - x / 2; }
};
struct NativeLong {
  double operator()(double x, double y) const {
    // The cube is written as a product of this distance: x = -2 and y = 1 give d = 3 and a term of
    // 27 / 10 = 2.7.
    const double d = std::fabs(x - y);
    return std::sin(x) * std::cos(y) + std::exp(-x * x - y * y) * 2 -
           std::sqrt(x * x + y * y + 1) / (1 + x * x) + std::atan(x * y) -
           std::log(x * x + y * y + 1) / 2 + d * d * d / 10 - (x + y) * (x + y) * 0.3;
  }
};

const FunctionCase kExp{"exp", "exp(-x^2-y^2)", "exp(-(x^2)-(y^2))", -2, 2, -2, 2};
const FunctionCase kSinCos{"sincos", "sin(x)*cos(y)", "sin(x)*cos(y)", -2, 2, -2, 2};
// sin(2 pi / y) stays away from zero for y in [2.05, 6.05].
const FunctionCase kQuotient{
    "quotient", "(x^2/sin(2*pi/y))-x/2", "(x^2/sin(2*pi/y))-x/2", -2, 2, 2.05, 6.05};
// Adjacent literals are joined, so the "^" that ends one piece and the "3/10" that begins the next
// read as "^3/10". The second text spells arctan as atan and sqr(x+y) as a square, because it goes
// to muparser.
const FunctionCase kLong{
    "long",
    "sin(x)*cos(y)+exp(-x^2-y^2)*2-sqrt(x^2+y^2+1)/(1+x^2)+arctan(x*y)-ln(x^2+y^2+1)/2+abs(x-y)^"
    "3/10-sqr(x+y)*0.3",
    "sin(x)*cos(y)+exp(-(x^2)-(y^2))*2-sqrt(x^2+y^2+1)/(1+x^2)+atan(x*y)-ln(x^2+y^2+1)/"
    "2+abs(x-y)^3/10-((x+y)^2)*0.3",
    -2,
    2,
    -2,
    2};

// The checks and the timings both take their points from here, so what is timed is what was
// compared.
std::vector<GridPoint> CaseGrid(const FunctionCase& c) {
  return SquareGrid(c.x1, c.x2, c.y1, c.y2);
}

// As the run evaluates point by point: the program made ready once.
struct Ours {
  TDraw3D draw;
  TPostfixProgram program;
  PostfixCode code;
  std::string error;
  int failedItem = -1;

  // The program has to be built before the code is made from it. The constructor reports nothing
  // itself; callers look at error after evaluating.
  explicit Ours(const char* text) {
    BuildPostfix(draw, text, error, program);
    code = PostfixCode(program);
  }
  double operator()(double x, double y) {
    // The variables travel through the drawing state, which Evaluate receives along with the error
    // text.
    draw.VarX = x;
    draw.VarY = y;
    return code.Evaluate(draw, error, failedItem);
  }
};

// The parser keeps the addresses of x and y and reads them at each Eval. A copied or moved object
// would still refer to the members of the old one, so it is built in place and passed by
// reference.
struct MuParser {
  mu::Parser parser;
  double x = 0.0;
  double y = 0.0;

  explicit MuParser(const char* text) {
    parser.DefineVar("x", &x);
    parser.DefineVar("y", &y);
    parser.DefineConst("pi", kPi);
    parser.SetExpr(text);
  }
  double operator()(double atX, double atY) {
    x = atX;
    y = atY;
    return parser.Eval();
  }
};

// Empty when ours, native and muparser agree at every grid point (to a few units in the last
// place: ours carries a 64-bit mantissa, the others do not).
template <class Native>
std::string Disagreement(const FunctionCase& c, Native native) {
  Ours ours(c.ours);
  MuParser muparser(c.muparser);
  char text[256];
  for (const GridPoint& p : CaseGrid(c)) {
    const double a = ours(p.X, p.Y);
    if (!ours.error.empty()) return c.ours + std::string(": ") + ours.error;
    const double b = native(p.X, p.Y);
    const double m = muparser(p.X, p.Y);
    // The tolerance is relative for large values and absolute below 1: results near 5 may differ
    // by 5e-13, results near 0.02 by 1e-13. Native and muparser are each held against ours, not
    // against each other.
    const double scale = std::max({1.0, std::fabs(a), std::fabs(b), std::fabs(m)});
    if (std::fabs(a - b) > 1e-13 * scale || std::fabs(a - m) > 1e-13 * scale) {
      // Seventeen significant digits tell any two different doubles apart, so a mismatch in the
      // last place shows in the message.
      std::snprintf(text, sizeof text, "disagree at (%g, %g): ours %.17g native %.17g mu %.17g",
                    p.X, p.Y, a, b, m);
      return text;
    }
  }
  return {};
}

// The whole grid in one call.
struct OursBulk {
  TDraw3D draw;
  TPostfixProgram program;
  std::string error;
  std::vector<double> xs, ys;

  OursBulk(const char* text, const std::vector<GridPoint>& grid) {
    BuildPostfix(draw, text, error, program);
    // The points are split into two columns in grid order, so out[i] belongs to grid[i].
    for (const GridPoint& p : grid) {
      xs.push_back(p.X);
      ys.push_back(p.Y);
    }
  }
  // Empty, or what failed.
  std::string operator()(double* out) {
    const PointColumns points{
        .Xs = xs.data(), .Ys = ys.data(), .Count = static_cast<int>(xs.size())};
    const PointsOutcome outcome = EvaluatePostfixAt(draw, program, points, out);
    // A count short of the full grid means the evaluation stopped early; a null Error then gets a
    // general text.
    if (outcome.Evaluated == points.Count) return {};
    return outcome.Error != nullptr ? outcome.Error : "a fault";
  }
};

struct MuParserBulk {
  mu::Parser parser;
  std::vector<double> xs, ys;

  MuParserBulk(const char* text, const std::vector<GridPoint>& grid) {
    // The columns are filled before their addresses are handed to the parser, since a later
    // push_back could reallocate them and leave the parser with dangling pointers.
    for (const GridPoint& p : grid) {
      xs.push_back(p.X);
      ys.push_back(p.Y);
    }
    parser.DefineVar("x", xs.data());
    parser.DefineVar("y", ys.data());
    parser.DefineConst("pi", kPi);
    parser.SetExpr(text);
  }
  std::string operator()(double* out) {
    // In this form of Eval the variables' addresses are the starts of arrays, and result i uses
    // element i of each.
    parser.Eval(out, static_cast<int>(xs.size()));
    return {};
  }
};

// Empty when the bulk evaluations give what ours gives a point at a time: the very same
// values for ours, and within a few units in the last place for muparser's.
std::string BulkDisagreement(const FunctionCase& c) {
  const std::vector<GridPoint> grid = CaseGrid(c);
  Ours ours(c.ours);
  OursBulk oursBulk(c.ours, grid);
  MuParserBulk muparser(c.muparser, grid);
  std::vector<double> bulk(grid.size()), mu(grid.size());
  if (std::string failed = oursBulk(bulk.data()); !failed.empty()) return failed;
  muparser(mu.data());
  for (std::size_t i = 0; i < grid.size(); ++i) {
    // The single evaluation is the reference for both bulk results. Its error is not tested here,
    // because bulkChecked runs Disagreement over the same points first.
    const double single = ours(grid[i].X, grid[i].Y);
    const double scale = std::max(1.0, std::fabs(single));
    // Comparing bytes is stricter than ==: it also tells 0.0 from -0.0.
    if (std::memcmp(&single, &bulk[i], sizeof single) != 0 ||
        std::fabs(single - mu[i]) > 1e-13 * scale) {
      char text[256];
      // The first number is the value computed a point at a time; the one labelled "ours" is the
      // bulk value.
      std::snprintf(text, sizeof text, "bulk disagrees at (%g, %g): %.17g, ours %.17g, mu %.17g",
                    grid[i].X, grid[i].Y, single, bulk[i], mu[i]);
      return text;
    }
  }
  return {};
}

// Building the evaluator and allocating the output stay outside the loop. The returned text is
// dropped there, as BulkDisagreement has already made the same call and reported a failure.
template <class Bulk>
void TimeBulk(benchmark::State& state, const FunctionCase& c) {
  const std::vector<GridPoint> grid = CaseGrid(c);
  Bulk bulk(std::is_same_v<Bulk, OursBulk> ? c.ours : c.muparser, grid);
  std::vector<double> out(grid.size());
  for (auto _ : state) {
    bulk(out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(grid.size()));
}

// The evaluator comes by reference, so an error it records in the loop is still there for the
// caller to read.
template <class Evaluate>
void TimeOverGrid(benchmark::State& state, const FunctionCase& c, Evaluate& evaluate) {
  const std::vector<GridPoint> grid = CaseGrid(c);
  std::vector<double> out(grid.size());
  for (auto _ : state) {
    // Storing each result gives the compiler a visible use for it; otherwise the inlined native
    // version could be optimised away.
    for (std::size_t i = 0; i < grid.size(); ++i)
      out[i] = evaluate(grid[i].X, grid[i].Y);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  // Counting points rather than passes makes the rate comparable between single and bulk runs:
  // 1000 passes over 1600 points count as 1,600,000 items.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(grid.size()));
}

template <class Native>
void RegisterCase(const FunctionCase& c) {
  const std::string prefix = std::string("eval/") + c.name + "/";
  // The lambdas run long after this function has returned. They may hold c by reference because it
  // is a namespace constant, but they copy this local check.
  auto checked = [&c](benchmark::State& state) {
    const std::string problem = Disagreement(c, Native{});
    if (!problem.empty()) state.SkipWithError(problem.c_str());
    return problem.empty();
  };
  WithMinimum(benchmark::RegisterBenchmark((prefix + "ours").c_str(),
                                           [&c, checked](benchmark::State& state) {
                                             // A failed check has already marked the state as
                                             // skipped, so the function leaves without entering
                                             // the timing loop.
                                             if (!checked(state)) return;
                                             Ours ours(c.ours);
                                             TimeOverGrid(state, c, ours);
                                             if (!ours.error.empty())
                                               state.SkipWithError(ours.error.c_str());
                                           }));
  WithMinimum(benchmark::RegisterBenchmark((prefix + "native").c_str(),
                                           [&c, checked](benchmark::State& state) {
                                             if (!checked(state)) return;
                                             Native native;
                                             TimeOverGrid(state, c, native);
                                           }));
  WithMinimum(benchmark::RegisterBenchmark((prefix + "muparser").c_str(),
                                           [&c, checked](benchmark::State& state) {
                                             if (!checked(state)) return;
                                             MuParser muparser(c.muparser);
                                             TimeOverGrid(state, c, muparser);
                                           }));
  auto bulkChecked = [&c](benchmark::State& state) {
    std::string problem = Disagreement(c, Native{});
    // The bulk comparison trusts the single evaluation, so it runs only once that has agreed with
    // the other two.
    if (problem.empty()) problem = BulkDisagreement(c);
    if (!problem.empty()) state.SkipWithError(problem.c_str());
    return problem.empty();
  };
  WithMinimum(benchmark::RegisterBenchmark((prefix + "ours_bulk").c_str(),
                                           [&c, bulkChecked](benchmark::State& state) {
                                             if (bulkChecked(state)) TimeBulk<OursBulk>(state, c);
                                           }));
  WithMinimum(benchmark::RegisterBenchmark((prefix + "muparser_bulk").c_str(),
                                           [&c, bulkChecked](benchmark::State& state) {
                                             if (bulkChecked(state))
                                               TimeBulk<MuParserBulk>(state, c);
                                           }));
}

// The return value carries no information; it lets the call serve as an initialiser.
int RegisterEvaluatorBenchmarks() {
  RegisterCase<NativeExp>(kExp);
  RegisterCase<NativeSinCos>(kSinCos);
  RegisterCase<NativeQuotient>(kQuotient);
  RegisterCase<NativeLong>(kLong);
  return 0;
}

// Initialising this constant registers the cases before main runs the benchmarks.
const int registered = RegisterEvaluatorBenchmarks();

}  // namespace
}  // namespace graph3d::bench

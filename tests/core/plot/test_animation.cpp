/*
 * Checks how an animation is described and written: a sweep text becomes a parameter index, two
 * end values and a frame count, each frame takes one value from the sweep, and the frames go to
 * numbered files or into one GIF. The tests of parsing and arithmetic touch no files. Those of
 * WriteAnimation work in a temporary folder and judge a run both by its result and by what is on
 * disk afterwards. Frame indices start at 0, while the numbers in file names start at 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "animation.h"
#include "render.h"

namespace graph3d {
namespace {

TEST(Animation, ReadsTheSweep) {
  const struct Good {
    const char* text;
    // The letter's place in k, t, r, s, n counted from 0, so t is 1 and n is 4. A capital K gives
    // 0 as well.
    int parameter;
    double from;
    double to;
    int frames;
  } good[] = {
      {"t=0:1:60", 1, 0.0, 1.0, 60},         {"K=-2.5:2.5:1", 0, -2.5, 2.5, 1},
      {"n=1:-1:10000", 4, 1.0, -1.0, 10000}, {"s=1e-3:2E2:007", 3, 0.001, 200.0, 7},
      {"r= 3:+4:2", 2, 3.0, 4.0, 2},
  };
  for (const Good& c : good) {
    SCOPED_TRACE(c.text);
    ParameterSweep sweep;
    EXPECT_EQ(ParseSweep(c.text, sweep), "");
    EXPECT_EQ(sweep.Parameter, c.parameter);
    // Exact comparison is intended: 1e-3 read from the text has to be the same double as the
    // literal 0.001.
    EXPECT_EQ(sweep.From, c.from);
    EXPECT_EQ(sweep.To, c.to);
    EXPECT_EQ(sweep.Frames, c.frames);
  }
  const struct Bad {
    const char* text;
    const char* says;
  } bad[] = {
      {"", "the letter one of k, t, r, s, n"},
      {"z=0:1:5", "the letter one of k, t, r, s, n, not 'z=0:1:5'"},
      {"x=0:1:5", "not 'x=0:1:5'"},
      {"tt=0:1:5", "not 'tt=0:1:5'"},
      {"t0:1:5", "not 't0:1:5'"},
      {"t=0:1", "not 't=0:1'"},
      {"t=0:1:5:6", "not 't=0:1:5:6'"},
      {"t=:1:5", "the start '' is not a number"},
      {"t=2,5:3:5", "the start '2,5' is not a number"},
      {"t=0:1x:5", "the end '1x' is not a number"},
      {"t=0:1e400:5", "the end '1e400' is too large"},
      {"t=0:1:0", "the frames a whole number from 1 to 10000, not '0'"},
      {"t=0:1:10001", "not '10001'"},
      {"t=0:1:99999999999999999999", "not '99999999999999999999'"},
      {"t=0:1:-3", "not '-3'"},
      {"t=0:1:2.5", "not '2.5'"},
      {"t=0:1:", "not ''"},
  };
  for (const Bad& c : bad) {
    SCOPED_TRACE(c.text);
    ParameterSweep sweep;
    // A marker that none of the texts contains as a frame count. It shows that a text refused only
    // at its last part, such as t=0:1:10001, has not already changed this field.
    sweep.Frames = 42;
    const std::string error = ParseSweep(c.text, sweep);
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // message begins with the usage text.
    EXPECT_EQ(error.rfind("--animate takes <letter>=<from>:<to>:<frames>", 0), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(sweep.Frames, 42);  // untouched
  }
}

TEST(Animation, StepsEvenlyAndEndsExactly) {
  // Nine frames make eight steps of 2 / 8 = 0.25, which binary doubles hold exactly, so the values
  // can be compared without tolerance.
  const ParameterSweep quarters{1, -1.0, 1.0, 9};
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(SweepValue(quarters, i), -1.0 + 0.25 * i) << i;
  // Ends that no sum of steps would reach exactly.
  const ParameterSweep thirds{1, 0.1, 0.7, 4};
  // The two ends must be the given doubles themselves, while the inner values, 0.2 apart, may
  // differ by rounding.
  EXPECT_EQ(SweepValue(thirds, 0), 0.1);
  EXPECT_EQ(SweepValue(thirds, 3), 0.7);
  EXPECT_DOUBLE_EQ(SweepValue(thirds, 1), 0.3);
  EXPECT_DOUBLE_EQ(SweepValue(thirds, 2), 0.5);
  // One frame shows the start value. It needs care because the step count, Frames - 1, is zero.
  EXPECT_EQ(SweepValue({1, 5.0, 9.0, 1}, 0), 5.0);
  EXPECT_EQ(SweepValue({1, 2.0, -2.0, 3}, 1), 0.0);
}

TEST(Animation, NumbersFileNamesWithoutPrintf) {
  const struct Case {
    const char* pattern;
    int number;
    const char* name;  // null: no numbered name
  } cases[] = {
      {"frame-%03d.png", 7, "frame-007.png"},
      {"frame-%03d.png", 12345, "frame-12345.png"},
      {"%d.svg", 42, "42.svg"},
      {"a%09db.png", 1, "a000000001b.png"},
      // Everything but the one conversion is literal, printf's other conversions included.
      {"%s-%x-%n-100%-%02d.png", 3, "%s-%x-%n-100%-03.png"},
      {"dir%/%1d.png", 5, nullptr},
      {"frame-%010d.png", 5, nullptr},
      {"frame-%00d.png", 5, nullptr},
      {"%d-%d.png", 5, nullptr},
      {"frame.png", 5, nullptr},
      {"frame-%", 5, nullptr},
      {"frame-%0", 5, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    FrameNames names;
    // The width is a minimum, so 12345 under %03d keeps its five digits. Widths up to %09d are
    // accepted; %010d, %00d, %1d and a second %d are refused.
    const bool numbered = ParseFrameNames(c.pattern, names);
    EXPECT_EQ(numbered, c.name != nullptr);
    if (numbered) {
      EXPECT_EQ(FrameFileName(names, c.number), c.name);
    }
  }
}

TEST(Animation, GifDelayInHundredths) {
  // Each pair is frames per second and the delay, 100 divided by the rate in whole hundredths: 30
  // gives 3.33 and so 3, 24 gives 4.17 and so 4. A rate of 0 is treated like 1.
  const int cases[][2] = {{25, 4}, {1, 100}, {50, 2}, {30, 3}, {24, 4}, {10, 10}, {0, 100}};
  for (const auto& c : cases)
    EXPECT_EQ(GifDelay(c[0]), c[1]) << c[0];
}

class AnimationFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The running test's name is part of the path, so the tests of this fixture do not share a
    // folder.
    folder_ =
        std::filesystem::temp_directory_path() /
        ("graph3d-animation-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Files left by an interrupted run would otherwise turn up in Files() and spoil the
    // comparison.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
      names.push_back(entry.path().filename().string());
    // The directory iterator promises no order. The names sort as text, so 10.svg would come
    // before 2.svg in an expected list.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path folder_;
};

// The frame where the function fails ends the animation with that frame's own outcome; the
// frames before it are kept.
TEST_F(AnimationFiles, StopsAtTheFailingFrame) {
  PanelTexts texts;
  texts.Rov = "sqrt(t)*x";
  AnimationTarget target;
  target.Format = AnimationFormat::kPngFiles;
  ASSERT_TRUE(ParseFrameNames((folder_ / "f%d.png").string(), target.Names));
  // The five values of t are 1, 0.5, 0, -0.5 and -1. The root of 0 still works, so the fourth
  // frame fails: index 3, with f1 to f3 already written.
  const AnimationResult result = WriteAnimation(texts, {}, {1, 1.0, -1.0, 5}, target);
  EXPECT_EQ(result.Ending, AnimationEnding::kFrameFailed);
  EXPECT_EQ(result.FailedFrame, 3);
  EXPECT_EQ(result.FailedValue, -0.5);
  EXPECT_EQ(result.FramesWritten, 3);
  EXPECT_EQ(result.Outcome.Ending, RenderEnding::kError);
  EXPECT_EQ(result.Outcome.Text, "Záporný argument odmocniny");
  EXPECT_EQ(Files(), (std::vector<std::string>{"f1.png", "f2.png", "f3.png"}));

  // A fault ends it the same way, here at once: no frame, and no GIF without frames.
  texts.X1 = "1";
  // Equal window edges give a width of zero, so the first frame already divides by zero.
  texts.X2 = "1";
  target.Format = AnimationFormat::kGif;
  target.GifPath = (folder_ / "fault.gif").string();
  const AnimationResult fault = WriteAnimation(texts, {}, {1, 0.0, 1.0, 3}, target);
  EXPECT_EQ(fault.Ending, AnimationEnding::kFrameFailed);
  EXPECT_EQ(fault.Outcome.Ending, RenderEnding::kFault);
  EXPECT_EQ(fault.Outcome.Text, "Floating point division by zero.");
  EXPECT_EQ(fault.FramesWritten, 0);
  EXPECT_FALSE(std::filesystem::exists(target.GifPath));
}

TEST_F(AnimationFiles, ReportsAFileItCannotWrite) {
  AnimationTarget target;
  // SetUp does not create this subfolder, so opening the file must fail. Format keeps its default,
  // which has to be the GIF one for GifPath to be reported.
  target.GifPath = (folder_ / "missing" / "a.gif").string();
  const AnimationResult gif = WriteAnimation({}, {}, {1, 0.0, 1.0, 3}, target);
  EXPECT_EQ(gif.Ending, AnimationEnding::kWriteFailed);
  EXPECT_EQ(gif.FailedPath, target.GifPath);
  // This is the C library's wording for a missing path, so the expectation depends on the
  // platform.
  EXPECT_EQ(gif.Why, "No such file or directory");
  EXPECT_EQ(gif.FramesWritten, 0);

  target.Format = AnimationFormat::kSvgFiles;
  // Parsing looks only at the pattern, so it succeeds although the folder does not exist.
  ASSERT_TRUE(ParseFrameNames((folder_ / "missing" / "%d.svg").string(), target.Names));
  const AnimationResult svg = WriteAnimation({}, {}, {1, 0.0, 1.0, 3}, target);
  EXPECT_EQ(svg.Ending, AnimationEnding::kWriteFailed);
  EXPECT_EQ(svg.FailedPath, (folder_ / "missing" / "1.svg").string());
  // Files() lists folders too, so this also shows that the missing one was not created along the
  // way.
  EXPECT_TRUE(Files().empty());
}

TEST_F(AnimationFiles, ProgressCanStopIt) {
  AnimationTarget target;
  target.Format = AnimationFormat::kSvgFiles;
  ASSERT_TRUE(ParseFrameNames((folder_ / "%d.svg").string(), target.Names));
  // Returning false from the callback ends the run with kStopped rather than a failure, and the
  // two frames finished by then stay on disk.
  const AnimationResult result =
      WriteAnimation({}, {}, {1, 0.0, 1.0, 10}, target, [](int frame) { return frame < 2; });
  EXPECT_EQ(result.Ending, AnimationEnding::kStopped);
  EXPECT_EQ(result.FramesWritten, 2);
  EXPECT_EQ(Files(), (std::vector<std::string>{"1.svg", "2.svg"}));
}

}  // namespace
}  // namespace graph3d

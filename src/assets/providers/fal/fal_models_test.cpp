/*
 * Pins down the rules for fal requests: what normalising fills in, moves or refuses, how a take is
 * counted in a price list's unit, and how the small text helpers treat odd input. Most tests walk
 * a table of inputs with the expected value or the exact refusal text, so rewording a message
 * breaks them. The builders make a plain request, fal_normalised runs on it, and error_text turns
 * a refusal back into words. Nothing here needs a network, a key or a provider object.
 */
#include "assets/providers/fal/fal_models.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"

namespace corvelin {
namespace {

// Prefixes Unsupported with "unsupported: ", so a table row can tell it from Invalid by text
// alone. Every other kind of error collapses into one fixed string, which no expected message
// equals.
std::string error_text(const AssetError& error) {
  if (const auto* e = std::get_if<AssetError::Invalid>(&error.value)) return e->message;
  if (const auto* e = std::get_if<AssetError::Unsupported>(&error.value)) return "unsupported: " + e->message;
  return "(other error)";
}

// Leaves the shape, size and seed as create set them; no seconds means the model's own default
// length is under test.
GenerationRequest clip(std::string model, std::optional<double> seconds) {
  GenerationRequest r = GenerationRequest::create(AssetKind::video, "a slow pan over a harbour");
  r.model = std::move(model);
  r.duration = seconds;
  return r;
}

// Sets no model, so the tests that use it run against the default image model.
GenerationRequest picture(std::string shape, std::optional<std::int64_t> width, std::optional<std::int64_t> height) {
  GenerationRequest r = GenerationRequest::create(AssetKind::image, "a fox");
  r.aspect_ratio = std::move(shape);
  r.width = width;
  r.height = height;
  return r;
}

// The families move a length differently. Veo goes up to the next of 4, 6 or 8, with a little
// slack: 4.005 stays 4 but 4.2 becomes 6. Kling rounds to whole seconds, so 30.4 is accepted as 30
// while 31 is refused. Wan counts 16 frames a second: 1.07 s is 17.12 frames, made as 17, or
// 1.0625 s. One second would be 16 frames and is refused. An unknown model keeps the length it was
// asked for.
TEST(FalModels, ClipLengthsMoveToWhatTheModelMakes) {
  const struct {
    const char* model;
    std::optional<double> asked;
    std::optional<double> made;  // none: refused with `error`
    const char* error;
  } cases[] = {
      {"fal-ai/veo3.1", std::nullopt, 8, ""},
      {"fal-ai/veo3.1", 6.3, 8, ""},
      {"fal-ai/veo3.1", 3, 4, ""},
      {"fal-ai/veo3.1", 4.005, 4, ""},
      {"fal-ai/veo3.1", 4.2, 6, ""},
      {"fal-ai/veo3.1", 8.02, std::nullopt, "Veo 3.1 makes 4, 6 or 8 seconds."},
      {"kling/v4/text-to-video", std::nullopt, 5, ""},
      {"kling/v4/text-to-video", 2.5, 3, ""},
      {"kling/v4/text-to-video", 30.4, 30, ""},
      {"kling/v4/text-to-video", 31, std::nullopt, "Kling 4.0 makes 3 to 30 seconds."},
      {"kling/v4/text-to-video", 1e300, std::nullopt, "Kling 4.0 makes 3 to 30 seconds."},
      {"fal-ai/wan/v2.2-a14b/text-to-video", std::nullopt, 5, ""},
      {"fal-ai/wan/v2.2-a14b/text-to-video", 1, std::nullopt, "Wan 2.2 makes about 1 to 10 seconds."},
      {"fal-ai/wan/v2.2-a14b/text-to-video", 1.07, 17.0 / 16, ""},
      {"fal-ai/wan/v2.2-a14b/text-to-video", 10.1, std::nullopt, "Wan 2.2 makes about 1 to 10 seconds."},
      {"someone/new-video-model", 7.3, 7.3, ""},
      {"someone/new-video-model", std::nullopt, 5, ""},
  };
  for (const auto& c : cases) {
    GenerationRequest asked = clip(c.model, c.asked);
    // A width means nothing for a clip here, so one is set on purpose to show that normalising
    // drops it.
    asked.width = 640;
    auto made = fal_normalised(asked);
    if (c.made) {
      ASSERT_TRUE(made) << c.model << " " << c.asked.value_or(-1) << ": " << error_text(made.error());
      EXPECT_EQ(made->duration, c.made) << c.model << " " << c.asked.value_or(-1);
      EXPECT_EQ(made->width, std::nullopt);
    } else {
      ASSERT_FALSE(made) << c.model << " " << c.asked.value_or(-1);
      EXPECT_EQ(error_text(made.error()), c.error);
    }
  }
}

// A side worked out from the shape lands on the nearest multiple of 8: 3:2 at width 1000 gives
// 666.7, which becomes 664. When both sides are given they stay as they are, even off the grid and
// off the shape, as 300x301 shows.
TEST(FalModels, PictureSizesFollowTheShapeOnAGridOfEight) {
  const struct {
    const char* shape;
    std::optional<std::int64_t> width, height;
    std::int64_t made_width, made_height;
  } cases[] = {
      {"16:9", std::nullopt, std::nullopt, 1920, 1080}, {"9:16", std::nullopt, std::nullopt, 1080, 1920},
      {"3:2", 1000, std::nullopt, 1000, 664},           {"1:4.9", std::nullopt, std::nullopt, 392, 1920},
      {"4 : 3", std::nullopt, 600, 800, 600},           {"1:1", 300, 301, 300, 301},
  };
  for (const auto& c : cases) {
    auto made = fal_normalised(picture(c.shape, c.width, c.height));
    ASSERT_TRUE(made) << c.shape << ": " << error_text(made.error());
    EXPECT_EQ(made->width, c.made_width) << c.shape;
    EXPECT_EQ(made->height, c.made_height) << c.shape;
    EXPECT_EQ(made->duration, std::nullopt);
    EXPECT_EQ(made->aspect_ratio, c.shape);
  }
  // 200 wide at 16:9 is 112.5 high, which becomes 112. The message quotes the size after that
  // step, not the one asked for.
  auto small = fal_normalised(picture("16:9", 200, std::nullopt));
  ASSERT_FALSE(small);
  EXPECT_EQ(error_text(small.error()), "200x112 is outside what an image can be here (256 to 4096 pixels a side).");
  // A width of 2 to the power 62 has to be refused without overflowing on the way to the limit
  // check.
  EXPECT_FALSE(fal_normalised(picture("1:1", std::int64_t{1} << 62, std::nullopt)));
}

// Both limits are exclusive, so 5:1 is refused just as 6:1 is. Ratios are compared exactly, with
// no tolerance.
TEST(FalModels, ShapeTest) {
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"16:9", 16.0 / 9},      {"4 : 3", 4.0 / 3},      {"1.91:1", 1.91},        {"16x9", std::nullopt},
      {"0:1", std::nullopt},   {"6:1", std::nullopt},   {"5:1", std::nullopt},   {"1:", std::nullopt},
      {"-1:-1", std::nullopt}, {"1:1:1", std::nullopt}, {"nan:1", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [text, ratio] : cases) EXPECT_EQ(parse_aspect(text), ratio) << text;
}

// Where a row breaks two rules, the expected text shows which is checked first: a negative prompt
// and a seed together report the negative prompt.
TEST(FalModels, RequestRulesRefuseInOrder) {
  // Each row starts from a valid video request and spoils it. Rows that name no model fall to the
  // default video model, which is why their messages speak of Kling 4.0.
  const auto with = [](auto change) {
    GenerationRequest r = GenerationRequest::create(AssetKind::video, "waves");
    change(r);
    return r;
  };
  const std::pair<GenerationRequest, const char*> cases[] = {
      {with([](auto& r) { r.kind = AssetKind::music; }),
       "unsupported: fal makes images and clips here; sound comes from other sources"},
      {with([](auto& r) { r.prompt = " \n\t "; }), "Say what to make: the prompt is empty."},
      {with([](auto& r) { r.model = "fal-ai/../admin"; }),
       "\"fal-ai/../admin\" isn't a fal model ID (like fal-ai/flux/dev)."},
      {with([](auto& r) { r.model = "/fal-ai/veo3.1"; }),
       "\"/fal-ai/veo3.1\" isn't a fal model ID (like fal-ai/flux/dev)."},
      {with([](auto& r) { r.model = "fal-ai/veo3.1/"; }),
       "\"fal-ai/veo3.1/\" isn't a fal model ID (like fal-ai/flux/dev)."},
      {with([](auto& r) { r.model = " fal-ai/veo3.1"; }),
       "\" fal-ai/veo3.1\" isn't a fal model ID (like fal-ai/flux/dev)."},
      {with([](auto& r) { r.model = "fal-ai/veo?x=1"; }),
       "\"fal-ai/veo?x=1\" isn't a fal model ID (like fal-ai/flux/dev)."},
      {with([](auto& r) { r.model = "fal-ai/flux/dev"; }), "FLUX.1 [dev] makes images, not videos."},
      {with([](auto& r) { r.variations = 5; }), "Make 1 to 4 videos at a time, not 5."},
      {with([](auto& r) { r.variations = 0; }), "Make 1 to 4 videos at a time, not 0."},
      {with([](auto& r) { r.kind = AssetKind::image, r.variations = 9; }), "Make 1 to 8 images at a time, not 9."},
      {with([](auto& r) { r.negative_prompt = "blur", r.seed = 3; }), "Kling 4.0 takes no negative prompt."},
      {with([](auto& r) { r.seed = 3; }), "Kling 4.0 takes no seed."},
      {with([](auto& r) { r.aspect_ratio = "wide"; }), "\"wide\" isn't a shape; use one like 16:9."},
      {with([](auto& r) { r.aspect_ratio = "4:3"; }), "Kling 4.0 makes 16:9, 9:16, 1:1, 21:9, not 4:3."},
      {with([](auto& r) { r.model = "fal-ai/veo3.1", r.aspect_ratio = "1:1"; }), "Veo 3.1 makes 16:9, 9:16, not 1:1."},
  };
  for (const auto& [request, text] : cases) {
    auto made = fal_normalised(request);
    ASSERT_FALSE(made) << text;
    EXPECT_EQ(error_text(made.error()), text);
  }
}

TEST(FalModels, NormalisingFillsDefaultsAndKeepsOddButValidInput) {
  GenerationRequest asked = GenerationRequest::create(AssetKind::image, "  a cat 🐈 \n");
  // A model of blanks counts as none given, and the blank negative prompt below is dropped in the
  // same way.
  asked.model = "  ";
  asked.negative_prompt = "   ";
  // Loop and instrumental are set to the opposite of what must come out, so the checks below can't
  // pass by the fields being left alone.
  asked.loop = true;
  asked.instrumental = false;
  asked.prompt_influence = 0.4;
  asked.seed = 41;
  auto made = fal_normalised(asked);
  ASSERT_TRUE(made) << error_text(made.error());
  EXPECT_EQ(made->prompt, "a cat 🐈");
  EXPECT_EQ(made->model, "fal-ai/flux/dev");
  EXPECT_EQ(made->negative_prompt, std::nullopt);
  EXPECT_EQ(made->aspect_ratio, "16:9");
  EXPECT_FALSE(made->loop);
  EXPECT_TRUE(made->instrumental);
  EXPECT_EQ(made->prompt_influence, std::nullopt);
  EXPECT_EQ(made->seed, 41);

  EXPECT_EQ(fal_normalised(GenerationRequest::create(AssetKind::video, "x"))->model, "kling/v4/text-to-video");
  GenerationRequest odd_id = clip("owner//model_v1.2", 5);
  EXPECT_TRUE(fal_normalised(odd_id)) << "an empty part between slashes passes";
  GenerationRequest wan = clip("fal-ai/wan/v2.2-a14b/text-to-video", 5);
  wan.negative_prompt = " blur ";
  wan.seed = 7;
  EXPECT_EQ(fal_normalised(wan)->negative_prompt, "blur");
  // The explicit length keeps the NUL and the letter after it; without it the string would end at
  // "a".
  std::string nul_prompt("a\0b", 3);
  EXPECT_EQ(fal_normalised(GenerationRequest::create(AssetKind::image, nul_prompt))->prompt, nul_prompt);
}

// 1920x1080 is 2.07 million pixels and counts as 2 megapixels; 6 seconds is 0.1 minutes. A unit
// that doesn't fit the kind of request gives none rather than 0, so it can't be mistaken for a
// free take.
TEST(FalModels, UnitsPerTake) {
  GenerationRequest image = *fal_normalised(picture("16:9", std::nullopt, std::nullopt));
  GenerationRequest video = *fal_normalised(clip("fal-ai/veo3.1", 6));
  const struct {
    const GenerationRequest* request;
    const char* unit;
    std::optional<double> units;
  } cases[] = {
      {&image, "megapixels", 2},    {&image, "MP", 2},
      {&image, "images", 1},        {&image, "seconds", std::nullopt},
      {&video, "Seconds", 6},       {&video, " video seconds ", 6},
      {&video, "minutes", 0.1},     {&video, "megapixels", std::nullopt},
      {&video, "ss", std::nullopt}, {&video, "tokens", std::nullopt},
      {&video, "requests", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(fal_units_per_take(*c.request, c.unit), c.units) << c.unit;
  // 256x256 is about 0.07 megapixels, which would otherwise come to nothing.
  GenerationRequest tiny = image;
  tiny.width = 256;
  tiny.height = 256;
  EXPECT_EQ(fal_units_per_take(tiny, "megapixel"), 1) << "at least one";
}

TEST(FalModels, QueryTextsNumbersAndKeyHashes) {
  EXPECT_EQ(percent("fal-ai/flux/dev"), "fal-ai/flux/dev");
  // The é is two bytes in UTF-8, so it becomes two escapes. The row above shows that a slash stays
  // as it is.
  EXPECT_EQ(percent("a b&c=é~"), "a%20b%26c%3D%C3%A9~");
  const Json j = *parse(R"({"n": 2.5, "s": "3", "o": {}})");
  EXPECT_EQ(number_of(j, "n"), 2.5);
  EXPECT_EQ(number_of(j, "s"), std::nullopt);
  EXPECT_EQ(number_of(j, "missing"), std::nullopt);
  EXPECT_EQ(number_of(*parse("[1]"), "n"), std::nullopt);
  // The first 16 digits of the well-known SHA-256 of "abc".
  EXPECT_EQ(key_hash("abc"), "ba7816bf8f01cfea");
  EXPECT_EQ(FalModel::known("fal-ai/veo3.1")->family, FalFamily::Veo);
  EXPECT_FALSE(FalModel::known("FAL-AI/VEO3.1"));
}

}  // namespace
}  // namespace corvelin

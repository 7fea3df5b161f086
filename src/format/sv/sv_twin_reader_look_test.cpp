/*
 * Reads small twins built in memory against template documents and checks the resulting document,
 * timeline entries, id map and warnings. Except in the flags test, which picks its own takes,
 * twins start as a LookTwin: its look is the one the template implies, so only what a test changes
 * afterwards can differ. Zooms and layouts are clips laid over one take that runs from 0 to 10 s,
 * so timeline and segment seconds are the same numbers there. Times a fraction of a microsecond
 * off tell a kept template entry from one written afresh.
 */
#include <gtest/gtest.h>

#include <functional>

#include "format/sv/sv_look_readback.h"
#include "format/testing/sv_twin_fixture.h"

namespace corvelin::format {
namespace {

// Expected ids come from the reader's own function, so the tests pin how ids are used, not what
// they look like.
std::string uuid(std::string_view clip_id) { return sv_twin_reading::uuid_for_engine_id(clip_id); }

// A twin whose one take plays segment 1 from 0 to 10 s, and whose look is what the template implies.
struct LookTwin : Twin {
  EditDocument template_document;

  explicit LookTwin(EditDocument document = {}) : template_document(std::move(document)) {
    add("Camera", "clip_a", "med_sv01camera", 0, 10);
    // Runs after the take is added because the look is worked out for the project too, and reads
    // the member because the parameter has been moved from.
    project.look = sv_twin_reading::look(template_document, project);
  }

  // Hides Twin::read so that a test reads against the same template the look came from.
  SVTwinRead read() const { return Twin::read(three_segments(), template_document); }
};

ZoomRegion zoom_at(double level, double ramp) {
  ZoomRegion zoom;
  zoom.level = level;
  // Off the reader's fallback of (0.5, 0.5), so a lost centre would show.
  zoom.center = Point{0.3, 0.4};
  zoom.rampIn = zoom.rampOut = seconds(ramp);
  return zoom;
}

LayoutRegion of_kind(LayoutKind kind) {
  LayoutRegion region;
  region.kind = kind;
  return region;
}

TEST(SVTwinReaderLook, AnUntouchedLookKeepsTheDocumentsOwnValues) {
  // Values out of range stay as the template has them, because the twin still says the same.
  EditDocument document;
  // Nothing here is decoded or limited: the project's look and the template's are equal, so
  // read_look returns before its first write.
  document.style.padding = 7;
  document.style.click_ripple_color_hex = "not a colour";
  document.camera.relative_height = 3;
  document.screen.scale = -1;
  document.aspect = EditAspect::square1x1;
  document.reframe = EditReframe::fill;
  document.default_layout = EditLayoutSelection{EditLayoutPresetID::stack, {}};
  const LookTwin twin(document);
  const SVTwinRead read = twin.read();
  EXPECT_EQ(read.document.style, document.style);
  EXPECT_EQ(read.document.camera, document.camera);
  EXPECT_EQ(read.document.screen, document.screen);
  EXPECT_EQ(read.document.aspect, document.aspect);
  EXPECT_EQ(read.document.reframe, document.reframe);
  EXPECT_EQ(read.document.default_layout, document.default_layout);
  EXPECT_TRUE(read.warnings.empty());
}

TEST(SVTwinReaderLook, EachChangedPieceIsWrittenBack) {
  EditDocument document;
  document.style.padding = 0.05;
  // Not the default ripple colour. The canvas and motion blur cases rewrite the pointer fields
  // too, so they also check that this colour survives.
  document.style.click_ripple_color_hex = "#00FF00";
  document.camera.is_mirrored = true;
  document.screen.scale = 0.9;
  document.default_layout = EditLayoutSelection{EditLayoutPresetID::stack, {}};

  struct Case {
    const char* what;
    std::function<void(ProjectLook&)> change;
    std::function<void(EditDocument&)> expect;  // applied to the template to give the expected document
  };
  const Case cases[] = {
      {"canvas", [](ProjectLook& l) { l.canvas->padding = 0.1; }, [](EditDocument& d) { d.style.padding = 0.1; }},
      {"backdrop picture",
       [](ProjectLook& l) {
         l.canvas->backdrop.value = CanvasBackdrop::Image{"assets/b/sky.png", 0.25};
       },
       [](EditDocument& d) {
         d.style.background.value = EditStyleBackground::Image{"sky.png", 0.25};
       }},
      {"motion blur", [](ProjectLook& l) { l.motionBlur = 0.2; }, [](EditDocument& d) { d.style.motion_blur = 0.2; }},
      {"camera", [](ProjectLook& l) { l.camera->relativeHeight = 0.3; },
       [](EditDocument& d) { d.camera.relative_height = 0.3; }},
      {"screen",
       [](ProjectLook& l) {
         l.screen->center = Point{0.4, 0.6};
       },
       [](EditDocument& d) {
         d.screen.center_x = 0.4;
         d.screen.center_y = 0.6;
       }},
      {"aspect", [](ProjectLook& l) { l.aspect = CanvasAspect::ratio9x16; },
       [](EditDocument& d) { d.aspect = EditAspect::portrait9x16; }},
      {"reframe to fill", [](ProjectLook& l) { l.reframe = CanvasReframe::fill; },
       [](EditDocument& d) { d.reframe = EditReframe::fill; }},
      {"default layout removed", [](ProjectLook& l) { l.defaultLayout.reset(); },
       [](EditDocument& d) { d.default_layout.reset(); }},
      {"default layout of an unknown preset",
       [](ProjectLook& l) {
         // Differs from the template's stack but gives no selection, so the field is cleared
         // rather than left at stack.
         l.defaultLayout = LayoutChoice{"no-such", {}, {}};
       },
       [](EditDocument& d) { d.default_layout.reset(); }},
      {"a piece the document has no place for",
       [](ProjectLook& l) {
         // Makes the two looks unequal, so read_look goes past its early return, yet no single
         // comparison there finds a change and the document stays as it was.
         l.fade = ProjectFade{seconds(1), seconds(1)};
       },
       [](EditDocument&) {}},
  };
  for (const Case& c : cases) {
    // A new twin for each case keeps changes from piling up, and comparing all six pieces shows a
    // change that spills into another.
    LookTwin twin(document);
    c.change(*twin.project.look);
    EditDocument expected = document;
    c.expect(expected);
    const SVTwinRead read = twin.read();
    EXPECT_EQ(read.document.style, expected.style) << c.what;
    EXPECT_EQ(read.document.camera, expected.camera) << c.what;
    EXPECT_EQ(read.document.screen, expected.screen) << c.what;
    EXPECT_EQ(read.document.aspect, expected.aspect) << c.what;
    EXPECT_EQ(read.document.reframe, expected.reframe) << c.what;
    EXPECT_EQ(read.document.default_layout, expected.default_layout) << c.what;
  }

  // A preset chosen in the twin comes back with its arrangement fitted to the twin's camera bubble.
  LookTwin twin(document);
  twin.project.look->defaultLayout = LayoutChoice{"split-r", {}, {}};
  const SVTwinRead read = twin.read();
  ASSERT_TRUE(read.document.default_layout);
  EXPECT_EQ(read.document.default_layout->preset_id, EditLayoutPresetID::splitR);
  EXPECT_TRUE(read.document.default_layout->arrangement.split);
}

TEST(SVTwinReaderLook, PointerAndRippleColour) {
  const RGBA blue{0, 0, 1, 1};
  const RGBA green{0, 1, 0, 1};
  struct Case {
    const char* document_colour;
    std::optional<RGBA> twin_colour;
    const char* expected;
  };
  // Rows with no twin colour leave the pointer without ripples. In the last row the document has
  // the default, so the twin's colour is used and its channels are limited on the way to text: 2
  // becomes FF, while -1 and NaN become 00.
  const Case cases[] = {
      {"#E34611", std::nullopt, "#E34611"},  // the default stays
      {"#00FF00", std::nullopt, "#E34611"},  // a colour of the document's own the twin no longer has
      {"#00FF00", green, "#00FF00"},
      {"#00FF00", blue, "#0000FF"},
      {"#E34611", blue, "#0000FF"},
      {"#00FF00", RGBA{0, 1, 0, 0.5}, "#00FF00"},  // written afresh from the twin's colour
      {"#E34611", RGBA{2, -1, std::nan(""), 1}, "#FF0000"},
  };
  for (const Case& c : cases) {
    EditDocument document;
    document.style.click_ripple_color_hex = c.document_colour;
    LookTwin twin(document);
    PointerStyle pointer;
    pointer.scale = 2;
    if (c.twin_colour) {
      pointer.ripples.emplace();
      pointer.ripples->color = c.twin_colour;
    }
    twin.project.look->pointer = pointer;
    EXPECT_EQ(twin.read().document.style.click_ripple_color_hex, c.expected) << c.document_colour;
  }

  LookTwin twin;
  PointerStyle pointer;
  pointer.scale = 3;
  pointer.hidesWhenIdle = false;
  // Ripples have to exist to be switched off; a pointer without them reads as enabled.
  pointer.ripples.emplace().enabled = false;
  twin.project.look->pointer = pointer;
  EditStyle style = twin.read().document.style;
  EXPECT_EQ(style.pointer_scale, 3);
  EXPECT_FALSE(style.pointer_hides_when_idle);
  EXPECT_FALSE(style.click_ripples);
  // A pointer change rewrites motion blur as well, so the usual 0.5 has to come out again.
  EXPECT_EQ(style.motion_blur, 0.5);

  // The template's pointer that the twin no longer has: back to the earlier editor's defaults.
  EditDocument pointer_document;
  pointer_document.style.pointer_scale = 2.5;
  LookTwin from_template(pointer_document);
  // Removes the pointer alone. Its absence counts as a change from the template, so the scale ends
  // at 1.5 rather than staying at 2.5.
  from_template.project.look->pointer.reset();
  style = from_template.read().document.style;
  EXPECT_EQ(style.pointer_scale, 1.5);
  EXPECT_TRUE(style.pointer_hides_when_idle);
  EXPECT_TRUE(style.click_ripples);
}

TEST(SVTwinReaderLook, ShowsScreenAndHasCamera) {
  struct Case {
    const char* what;
    std::function<void(Twin&)> build;
    bool shows_screen;
    bool has_camera;
  };
  // In the linked rows the group decides: a clip on Screen makes a camera take show the screen,
  // while one on B-roll doesn't, though it plays the same screen media. In the last row the clip
  // is no take, yet has_camera holds because the Camera track isn't empty.
  const Case cases[] = {
      {"nothing", [](Twin&) {}, false, false},
      {"a camera take", [](Twin& t) { t.add("Camera", "clip_a", "med_sv01camera", 0, 1); }, false, true},
      {"a screen take", [](Twin& t) { t.add("Screen", "clip_s", "med_sv01screen", 0, 1); }, true, false},
      {"a camera take linked to a screen clip",
       [](Twin& t) {
         t.add("Camera", "clip_a", "med_sv01camera", 0, 1).linkGroup = "g";
         t.add("Screen", "clip_s", "med_sv01screen", 0, 1).linkGroup = "g";
       },
       true, true},
      {"a camera take linked to a clip elsewhere",
       [](Twin& t) {
         t.add("Camera", "clip_a", "med_sv01camera", 0, 1).linkGroup = "g";
         t.add("B-roll", "clip_b", "med_sv01screen", 0, 1).linkGroup = "g";
       },
       false, true},
      {"a camera clip of no recording", [](Twin& t) { t.add("Camera", "clip_x", "med_other", 0, 1); }, false, true},
  };
  for (const Case& c : cases) {
    // A LookTwin would bring its own camera take and spoil the cases without a camera.
    Twin twin;
    c.build(twin);
    const SVTwinRead read = twin.read(three_segments());
    EXPECT_EQ(read.shows_screen, c.shows_screen) << c.what;
    EXPECT_EQ(read.has_camera, c.has_camera) << c.what;
  }
}

TEST(SVTwinReaderLook, Zooms) {
  LookTwin twin;
  twin.add_clip("Zoom", "clip_z1", ClipContent::zoom(zoom_at(2, 0.5)), 2, 1);  // the usual ramps of 1 s
  // A 1 s zoom usually ramps for 0.5 s, so 0.4 has to be spelled out in the document.
  twin.add_clip("Zoom", "clip_z2", ClipContent::zoom(zoom_at(2, 0.4)), 4, 1);
  ZoomRegion rect;
  // Comes without a level, or the rect would be ignored. The sides differ so that the level tells
  // which was used: the longer gives 1 / 0.5 = 2, the shorter would give 4.
  rect.rect = Rect{0.2, 0.2, 0.5, 0.25};
  twin.add_clip("Zoom", "clip_z3", ClipContent::zoom(rect), 6, 2);
  twin.add_clip("Zoom", "clip_z4", ClipContent::zoom(ZoomRegion{}), 12, 1);  // after the take
  twin.add_clip("Zoom", "clip_solid", ClipContent::solid(RGBA{}), 8, 1);     // not a zoom: passed over
  const SVTwinRead read = twin.read();

  // The solid clip raises no warning, and clip_z4 starts 2 s after the take ends.
  EXPECT_EQ(read.warnings, (std::vector<std::string>{
                               "Zoom clip_z3 is a rect; the document has it as a level and a centre.",
                               "Zoom clip_z4 at 00:12.000 sits where no take plays; the document leaves it out.",
                           }));
  ASSERT_TRUE(read.document.zooms);
  const std::vector<EditZoom>& zooms = *read.document.zooms;
  ASSERT_EQ(zooms.size(), 3u);
  // Segment 1, from 2 to 3 s. The ramps are absent because 0.5 is usual for this length.
  EXPECT_EQ(zooms[0], (EditZoom{*Uuid::parse(uuid("clip_z1")), 1, 2, 3, 0.3, 0.4, 2, std::nullopt, std::nullopt}));
  EXPECT_EQ(zooms[1].ramp_in, 0.4);
  EXPECT_EQ(zooms[1].ramp_out, 0.4);
  EXPECT_EQ(zooms[2].level, 2);
  EXPECT_DOUBLE_EQ(zooms[2].center_x, 0.45);
  EXPECT_DOUBLE_EQ(zooms[2].center_y, 0.325);

  ASSERT_EQ(read.zooms.size(), 3u);
  EXPECT_EQ(read.zooms[0], (EditorTimelineZoom{uuid("clip_z1"), 1, 2, 3, 0.3, 0.4, 2, 0.5, 0.5, false, false}));
  EXPECT_EQ(read.zooms[2].ramp_in, 0.6);  // the clip's own ramps, whatever the document keeps
  EXPECT_EQ(read.clip_ids.at(uuid("clip_z3")), "clip_z3");
  // A clip with no span is skipped before its id is recorded.
  EXPECT_FALSE(read.clip_ids.contains(uuid("clip_z4")));
}

TEST(SVTwinReaderLook, ZoomsKeepTheTemplatesEntryWhenUnchanged) {
  // The start is 0.0000004 s off the clip's 2, inside the 0.000001 tolerance, and the unset ramps
  // resolve to the clip's 0.5. An entry written afresh would start at exactly 2, so equality below
  // proves this one was kept.
  EditZoom kept{*Uuid::parse(uuid("clip_z1")), 1, 2.0000004, 3, 0.3, 0.4, 2, std::nullopt, std::nullopt};
  EditZoom moved = kept;
  moved.id = *Uuid::parse(uuid("clip_z2"));
  // A tenth of a second off the clip's start at 4, far past the tolerance, so this entry is
  // replaced.
  moved.start = 4.1;
  moved.end = 5;
  EditDocument document;
  document.zooms = {kept, moved};
  LookTwin twin(document);
  twin.add_clip("Zoom", "clip_z1", ClipContent::zoom(zoom_at(2, 0.5)), 2, 1);
  twin.add_clip("Zoom", "clip_z2", ClipContent::zoom(zoom_at(2, 0.5)), 4, 1);
  const SVTwinRead read = twin.read();
  ASSERT_TRUE(read.document.zooms);
  ASSERT_EQ(read.document.zooms->size(), 2u);
  EXPECT_EQ(read.document.zooms->at(0), kept);
  EXPECT_EQ(read.document.zooms->at(1).start, 4);

  // An empty zoom track empties the template's list; without template zooms the list stays absent.
  LookTwin emptied(document);
  emptied.track("Zoom");
  EXPECT_EQ(emptied.read().document.zooms, std::vector<EditZoom>{});
  EXPECT_EQ(LookTwin().read().document.zooms, std::nullopt);
}

TEST(SVTwinReaderLook, LayoutRegions) {
  LayoutRegion split;
  split.preset = "split-r";
  split.transition = LayoutTransition{LayoutTransitionStyle::cut, seconds(0.2)};
  LayoutRegion visual;
  // Reaches the Visual pane through the preset, the next region through its own arrangement, so
  // both ways of finding it are covered.
  visual.preset = "visual-split";
  LayoutRegion drawn_visual;
  drawn_visual.arrangement.emplace().base = LayoutSource::visual;

  // Starts 0.0000001 s late, inside the tolerance. The clip sets no transition, so ease over 0.4 s
  // has to read as that same default for the entry to be kept.
  const EditLayoutRegion kept{
      *Uuid::parse(uuid("clip_l2")),   1,  5.0000001, 6, LayoutKind::cameraFull, std::nullopt, std::nullopt,
      EditLayoutTransitionStyle::ease, 0.4};
  EditDocument document;
  document.layouts = {kept};

  LookTwin twin(document);
  twin.add_clip("Layout", "clip_l1", ClipContent::layout(split), 1, 2);
  twin.add_clip("Layout", "clip_v1", ClipContent::layout(visual), 3, 1);
  twin.add_clip("Layout", "clip_v2", ClipContent::layout(drawn_visual), 4, 1);
  twin.add_clip("Layout", "clip_l2", ClipContent::layout(of_kind(LayoutKind::cameraFull)), 5, 1);
  const SVTwinRead read = twin.read();

  EXPECT_EQ(read.warnings,
            (std::vector<std::string>{
                "Layout region clip_v1 shows the Visual pane, which is Nimbrello's own: Scrivala's Editor doesn't "
                "show it.",
                "Layout region clip_v2 shows the Visual pane, which is Nimbrello's own: Scrivala's Editor doesn't "
                "show it.",
            }));
  ASSERT_TRUE(read.document.layouts);
  ASSERT_EQ(read.document.layouts->size(), 2u);
  const EditLayoutRegion& first = read.document.layouts->at(0);
  EXPECT_EQ(first.id.text(), uuid("clip_l1"));
  EXPECT_EQ(first.preset_id, EditLayoutPresetID::splitR);
  EXPECT_EQ(first.transition_style, EditLayoutTransitionStyle::cut);
  EXPECT_EQ(first.start, 1);
  EXPECT_EQ(first.end, 3);
  EXPECT_EQ(read.document.layouts->at(1), kept);

  ASSERT_EQ(read.layouts.size(), 2u);
  const EditorTimelineLayout& entry = read.layouts[0];
  EXPECT_EQ(entry.region_id, uuid("clip_l1"));
  EXPECT_EQ(entry.clip_id, "clip_l1");
  EXPECT_EQ(entry.transition_style, EditLayoutTransitionStyle::cut);
  EXPECT_DOUBLE_EQ(entry.transition_duration, 0.2);
  EXPECT_EQ(entry.timeline_start, 1);
  EXPECT_EQ(entry.timeline_end, 3);
  // No screen in this twin: the split shows the camera alone.
  EXPECT_EQ(entry.resolved,
            first.resolved(EditScene{read.document.style, read.document.camera, read.document.screen}, false, true));
  EXPECT_FALSE(entry.resolved.split);
  EXPECT_EQ(read.clip_ids.at(uuid("clip_l2")), "clip_l2");

  // A template region of another layout is written afresh.
  LookTwin changed(document);
  // Id, segment and times still match the template's entry, so only the comparison of the layouts
  // can reject it.
  changed.add_clip("Layout", "clip_l2", ClipContent::layout(of_kind(LayoutKind::screenFull)), 5, 1);
  EXPECT_EQ(changed.read().document.layouts->at(0).kind, LayoutKind::screenFull);
}

}  // namespace
}  // namespace corvelin::format

/* The runtime shared by every template of the pack. It reads the field values, the canvas, the clip's
   length and the kit's design tokens (custom properties on the document element), derives readable
   colours and sizes, fits text, and builds every animation as a paused Web Animation spanning the whole
   clip, so that any renderer that seeks the page's animations draws the same frame at the same time.
   Templates use it through window.NB. */
(function () {
  "use strict";

  var doc = document.documentElement;
  var root = document.getElementById("root");

  /* ---- Inputs ---- */

  function declaredFields() {
    try {
      var list = JSON.parse(doc.getAttribute("data-composition-variables") || "");
      return Array.isArray(list) ? list : [];
    } catch (e) {
      return [];
    }
  }

  function givenValues() {
    var host = window.__hyperframes;
    if (host && typeof host.getVariables === "function") {
      var values = host.getVariables();
      if (values && typeof values === "object") return values;
    }
    var fallback = window.__hfVariables;
    return fallback && typeof fallback === "object" ? fallback : {};
  }

  var vars = {};
  declaredFields().forEach(function (field) {
    if (field && typeof field.id === "string") vars[field.id] = field["default"];
  });
  var given = givenValues();
  Object.keys(given).forEach(function (key) {
    vars[key] = given[key];
  });

  function attributeNumber(name, fallback) {
    var value = root ? parseFloat(root.getAttribute(name)) : NaN;
    return isFinite(value) ? value : fallback;
  }

  var cw = attributeNumber("data-width", 1920);
  var ch = attributeNumber("data-height", 1080);
  var duration = attributeNumber("data-duration", 4);
  var u = Math.min(cw, ch) / 1080;
  var portrait = ch > cw;

  // A kit custom property: trimmed, one pair of surrounding double quotes removed; empty is absent.
  var computed = getComputedStyle(doc);
  function kit(name) {
    var value = (computed.getPropertyValue(name) || "").trim();
    if (value.length >= 2 && value.charAt(0) === '"' && value.charAt(value.length - 1) === '"') {
      value = value.slice(1, -1);
    }
    return value === "" ? null : value;
  }

  // A clip override counts only when it is a text that is not blank.
  function override(key) {
    var value = vars[key];
    return typeof value === "string" && value.trim() !== "" ? value.trim() : null;
  }

  /* ---- Colours ---- */

  function parseColour(text) {
    if (typeof text !== "string") return null;
    var hex = text.trim();
    if (hex.charAt(0) === "#") hex = hex.slice(1);
    if (!/^[0-9a-fA-F]+$/.test(hex)) return null;
    if (hex.length === 3) hex = hex.charAt(0) + hex.charAt(0) + hex.charAt(1) + hex.charAt(1) + hex.charAt(2) + hex.charAt(2);
    else if (hex.length === 8) hex = hex.slice(0, 6);
    else if (hex.length !== 6) return null;
    return { r: parseInt(hex.slice(0, 2), 16), g: parseInt(hex.slice(2, 4), 16), b: parseInt(hex.slice(4, 6), 16) };
  }

  function channel(value) {
    return Math.max(0, Math.min(255, Math.round(value)));
  }

  function hexText(c) {
    return (
      "#" +
      [c.r, c.g, c.b]
        .map(function (v) {
          var s = channel(v).toString(16).toUpperCase();
          return s.length < 2 ? "0" + s : s;
        })
        .join("")
    );
  }

  function rgbaText(c, alpha) {
    return "rgba(" + channel(c.r) + ", " + channel(c.g) + ", " + channel(c.b) + ", " + alpha + ")";
  }

  function luminance(c) {
    function linear(v) {
      v = v / 255;
      return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
    }
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
  }

  function contrast(a, b) {
    var la = luminance(a);
    var lb = luminance(b);
    return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
  }

  function mix(a, b, t) {
    return { r: a.r + (b.r - a.r) * t, g: a.g + (b.g - a.g) * t, b: a.b + (b.b - a.b) * t };
  }

  var WHITE = { r: 255, g: 255, b: 255 };
  var BLACK = { r: 0, g: 0, b: 0 };
  var NEAR_BLACK = { r: 17, g: 17, b: 17 };

  // fg when it reaches the ratio on bg; else fg moved towards the better pole in steps of 0.1.
  function readable(fg, bg, minimum) {
    if (contrast(fg, bg) >= minimum) return fg;
    var pole = contrast(WHITE, bg) >= contrast(BLACK, bg) ? WHITE : BLACK;
    for (var step = 1; step <= 10; step++) {
      var moved = mix(fg, pole, step / 10);
      if (contrast(moved, bg) >= minimum) return moved;
    }
    return pole;
  }

  // The ink mixed towards the surface for as long as it stays readable at 4.6:1.
  function mutedOn(ink, surface) {
    var muted = ink;
    for (var step = 1; step * 0.05 < 0.6; step++) {
      var mixed = mix(ink, surface, step * 0.05);
      if (contrast(mixed, surface) < 4.6) break;
      muted = mixed;
    }
    return muted;
  }

  function onColour(c) {
    return contrast(WHITE, c) >= contrast(NEAR_BLACK, c) ? WHITE : NEAR_BLACK;
  }

  function colourInput(overrideKey, property, fallback) {
    return parseColour(override(overrideKey)) || parseColour(kit(property)) || parseColour(fallback);
  }

  var accent = colourInput("style.accent", "--brand-accent", "#E34611");
  var surface = colourInput("style.surface", "--brand-surface", "#1C1C22");
  var background = colourInput("style.background", "--brand-background", "#101014");
  var text = colourInput("style.text", "--brand-text", "#FFFFFF");

  var ink = readable(text, surface, 7);
  var inkOnBg = readable(text, background, 7);
  var muted = mutedOn(ink, surface);
  var accentText = readable(accent, surface, 3);
  var accentOnBg = readable(accent, background, 3);
  var onAccent = onColour(accent);
  var mark = accent;

  /* ---- Motion ---- */

  var EASES = {
    easeInOut: "cubic-bezier(0.65, 0, 0.35, 1)",
    easeOut: "cubic-bezier(0.22, 1, 0.36, 1)",
    easeIn: "cubic-bezier(0.64, 0, 0.78, 0)",
    linear: "linear",
  };

  var speed = Number(vars["motion.speed"]);
  if (!(speed > 0)) speed = parseFloat(kit("--motion-speed"));
  if (!(speed > 0)) speed = 1;
  speed = Math.max(0.5, Math.min(2, speed));
  var easeName = kit("--motion-ease");
  var ease = Object.prototype.hasOwnProperty.call(EASES, easeName) ? EASES[easeName] : EASES.easeOut;

  /* ---- Graphics style ---- */

  function word(property, allowed) {
    var value = kit(property);
    return allowed.indexOf(value) >= 0 ? value : allowed[0];
  }

  var graphics = {
    surface: word("--graphics-surface", ["solid", "glass", "bold"]),
    radius: null,
    strokeWidth: 0,
    strokeColor: word("--graphics-stroke-color", ["accent", "text", "background"]),
    shadow: word("--graphics-shadow", ["soft", "none", "lifted"]),
    lowerThird: word("--graphics-lower-third", ["bar", "card", "underline", "minimal"]),
    motion: word("--graphics-motion", ["own", "fade", "slide", "wipe"]),
  };
  var radius = parseFloat(kit("--graphics-radius"));
  if (isFinite(radius)) graphics.radius = Math.max(0, Math.min(64, radius));
  var strokeWidth = parseFloat(kit("--graphics-stroke-width"));
  graphics.strokeWidth = strokeWidth > 0 ? Math.min(8, strokeWidth) : 0;

  var props = {};
  function px(units) {
    return units * u + "px";
  }

  var material = graphics.surface === "glass" && kit("--nimbrello-glass") === "material";
  var surfaceText = hexText(surface);
  var backgroundText = hexText(background);
  if (material) {
    props["--nb-glass-fill"] = hexText(surface);
    props["--nb-glass-fill-bg"] = hexText(background);
    surfaceText = "transparent";
    backgroundText = "transparent";
  } else if (graphics.surface === "glass") {
    surfaceText = rgbaText(surface, 0.66);
    backgroundText = rgbaText(background, 0.66);
  } else if (graphics.surface === "bold") {
    surfaceText = hexText(accent);
    ink = onAccent;
    inkOnBg = onAccent;
    muted = mutedOn(onAccent, accent);
    mark = readable(background, accent, 3);
    accentText = onAccent;
    accentOnBg = onAccent;
    onAccent = onColour(mark);
  }
  if (graphics.radius !== null) props["--nb-r"] = graphics.radius * u + "px";

  var room = Math.round(16 * u);
  var layers = [];
  if (graphics.shadow === "soft" && !material) layers.push("0 " + px(4) + " " + px(12) + " rgba(0, 0, 0, 0.28)");
  if (graphics.shadow === "lifted") {
    if (!material) {
      layers.push("0 " + px(22) + " " + px(48) + " rgba(0, 0, 0, 0.42)");
      layers.push("0 " + px(4) + " " + px(10) + " rgba(0, 0, 0, 0.24)");
    }
    room = Math.round(32 * u);
  }
  if (graphics.surface === "glass" && !material) {
    layers.push("inset 0 " + px(1.5) + " 0 rgba(255, 255, 255, 0.22)");
    layers.push("inset 0 0 0 " + px(1) + " rgba(255, 255, 255, 0.14)");
  }
  if (graphics.strokeWidth > 0) {
    var strokeColour = graphics.strokeColor === "text" ? ink : graphics.strokeColor === "background" ? background : mark;
    layers.push("inset 0 0 0 " + px(graphics.strokeWidth) + " " + hexText(strokeColour));
  }
  if (graphics.shadow !== "soft" || graphics.surface === "glass" || graphics.strokeWidth > 0) {
    props["--nb-card-shadow"] = layers.length ? layers.join(", ") : "none";
  }

  /* ---- Fonts ---- */

  function family(overrideKey, property, face) {
    var chosen = override(overrideKey);
    if (chosen === null) return null;
    var stack = ['"' + chosen.replace(/["\\]/g, "") + '"'];
    var own = kit(property);
    if (own !== null) stack.push(own);
    stack.push('"' + face + '"', "sans-serif");
    return stack.join(", ");
  }
  var heading = family("style.heading", "--type-heading", "Nimbrello Heading");
  var body = family("style.body", "--type-body", "Nimbrello Body");
  if (heading !== null) props["--nb-heading"] = heading;
  if (body !== null) props["--nb-body"] = body;

  /* ---- Output ---- */

  props["--nb-cw"] = cw + "px";
  props["--nb-ch"] = ch + "px";
  props["--nb-u"] = u + "px";
  props["--nb-safe-x"] = Math.round(cw * 0.1) + "px";
  props["--nb-safe-y"] = Math.round(ch * 0.1) + "px";
  props["--nb-room"] = room + "px";
  props["--nb-accent"] = hexText(mark);
  props["--nb-accent-text"] = hexText(accentText);
  props["--nb-accent-on-bg"] = hexText(accentOnBg);
  props["--nb-on-accent"] = hexText(onAccent);
  props["--nb-surface"] = surfaceText;
  props["--nb-bg"] = backgroundText;
  props["--nb-ink"] = hexText(ink);
  props["--nb-ink-on-bg"] = hexText(inkOnBg);
  props["--nb-muted"] = hexText(muted);
  props["--nb-ink-on-video"] = hexText(text);
  props["--nb-muted-on-video"] = rgbaText(text, 0.82);
  Object.keys(props).forEach(function (name) {
    doc.style.setProperty(name, props[name]);
  });

  if (root) {
    root.classList.add(portrait ? "nb-portrait" : "nb-landscape");
    root.classList.add("nb-surface-" + graphics.surface);
    root.classList.add("nb-lt-" + graphics.lowerThird);
  }

  /* ---- Moves ---- */

  var MOVES = ["own", "fade", "slide", "wipe", "none"];
  function chosenMove(key) {
    var value = vars[key];
    return MOVES.indexOf(value) >= 0 ? value : graphics.motion;
  }
  var moveIn = chosenMove("motion.in");
  var moveOut = chosenMove("motion.out");

  function copy(state) {
    var out = {};
    Object.keys(state || {}).forEach(function (key) {
      out[key] = state[key];
    });
    return out;
  }

  function keyframe(state, offset, easing) {
    var frame = copy(state);
    frame.offset = offset;
    if (easing) frame.easing = easing;
    return frame;
  }

  // One paused animation over the whole clip: entry, hold, exit, each timed by the spec and the speed.
  function makeLane(element, spec) {
    if (!element) return null;
    var D = duration > 0 ? duration : 4;
    var entry = (spec.dur !== undefined ? spec.dur : 0.6) / speed;
    var delay = (spec.at !== undefined ? spec.at : 0) / speed;
    var exit = (spec.outDur !== undefined ? spec.outDur : 0.45) / speed;
    var lead = (spec.outBefore !== undefined ? spec.outBefore : 0) / speed;
    var endMargin = spec.outEnd !== undefined ? spec.outEnd : 0.1;

    var roomLeft = D - endMargin;
    var need = delay + entry + lead + exit;
    if (need > 0.9 * roomLeft) {
      var k = need > 0 ? Math.max(0, 0.9 * roomLeft) / need : 0;
      delay *= k;
      entry *= k;
      lead *= k;
      exit *= k;
    }
    var entryEnd = delay + entry;
    var exitStop = roomLeft - lead;
    var exitStart = Math.max(entryEnd, exitStop - exit);
    var from = spec.from || {};
    var to = spec.to || {};
    var out = spec.out || from;
    function at(t) {
      return Math.max(0, Math.min(1, t / D));
    }

    var entryEase = spec.ease || ease;
    var frames = [];
    if (at(delay) > 0) {
      frames.push(keyframe(from, 0));
      frames.push(keyframe(from, at(delay), entryEase));
    } else {
      frames.push(keyframe(from, 0, entryEase));
    }
    frames.push(keyframe(to, at(entryEnd)));
    if (spec.noOut) {
      frames.push(keyframe(to, 1));
    } else {
      frames.push(keyframe(to, at(exitStart), spec.outEase || ease));
      frames.push(keyframe(out, at(exitStop)));
      if (at(exitStop) < 1) frames.push(keyframe(out, 1));
    }
    for (var i = 1; i < frames.length; i++) frames[i].offset = Math.max(frames[i].offset, frames[i - 1].offset);

    var animation = element.animate(frames, { duration: D * 1000, fill: "both", easing: "linear" });
    animation.pause();
    return animation;
  }

  // A move chosen for one side replaces the template's own move on that side only: the exit state is
  // settled before the entry state is replaced, so that a chosen entry does not cancel the own exit.
  function lane(element, spec) {
    var own = copy(spec);
    if (own.out === undefined) own.out = spec.from;
    if (moveIn !== "own") own.from = spec.to;
    if (moveOut !== "own") own.out = spec.to;
    return makeLane(element, own);
  }

  var SHOWN = { opacity: 1, transform: "translateY(0px)", clipPath: "inset(0% 0% 0% 0%)" };
  function moveState(move, entering) {
    if (move === "fade") return { opacity: 0, transform: "translateY(0px)", clipPath: "inset(0% 0% 0% 0%)" };
    if (move === "slide") {
      return { opacity: 0, transform: "translateY(" + Math.round(48 * u) + "px)", clipPath: "inset(0% 0% 0% 0%)" };
    }
    if (move === "wipe") {
      return {
        opacity: 1,
        transform: "translateY(0px)",
        clipPath: entering ? "inset(0% 100% 0% 0%)" : "inset(0% 0% 0% 100%)",
      };
    }
    return SHOWN;
  }

  function isWholeMove(move) {
    return move === "fade" || move === "slide" || move === "wipe";
  }
  if (isWholeMove(moveIn) || isWholeMove(moveOut)) {
    makeLane(root, { from: moveState(moveIn, true), to: SHOWN, out: moveState(moveOut, false), dur: 0.5, outDur: 0.45 });
  }

  /* ---- Fitting text ---- */

  function numberAttribute(element, name, fallback) {
    var value = parseFloat(element.getAttribute(name));
    return isFinite(value) ? value : fallback;
  }

  function fitOne(element) {
    var base = numberAttribute(element, "data-size", 40);
    var minimum = numberAttribute(element, "data-min", Math.round(base * 0.45));
    var lines = numberAttribute(element, "data-lines", 2);
    var factor = numberAttribute(element, "data-lh", 1.15);
    element.classList.remove("nb-break");
    var size = Math.round(base * u);
    var floor = Math.round(minimum * u);
    function fits() {
      var lineHeight = factor * size;
      // The laid-out height, untouched by the transforms of the animations; lines are counted from the
      // block's own height, since glyphs reaching past their line boxes differ between renderers.
      var used = Math.round(element.offsetHeight / lineHeight);
      return used <= lines && element.scrollWidth <= element.clientWidth + Math.max(2, 0.12 * size);
    }
    for (;;) {
      element.style.fontSize = size + "px";
      element.style.lineHeight = factor * size + "px";
      if (fits() || size <= floor) break;
      size = Math.max(floor, Math.floor(size * 0.94));
    }
    if (!fits()) element.classList.add("nb-break");
  }

  function fitAll() {
    var blocks = document.querySelectorAll(".nb-fit");
    for (var i = 0; i < blocks.length; i++) fitOne(blocks[i]);
  }

  var settled = false;
  function onSeek() {
    if (!settled) fitAll();
  }
  window.addEventListener("hf-seek", onSeek);
  document.addEventListener("hf-seek", onSeek);

  function ready() {
    fitAll();
    if (document.fonts && document.fonts.ready) {
      document.fonts.ready.then(function () {
        fitAll();
        settled = true;
      });
    } else {
      settled = true;
    }
  }

  /* ---- The interface ---- */

  function textOf(id) {
    var value = vars[id];
    if (value === undefined || value === null) return "";
    if (Array.isArray(value)) return value.join("\n");
    return String(value);
  }

  window.NB = {
    vars: vars,
    text: textOf,
    number: function (id) {
      var value = vars[id];
      var n = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
      return isFinite(n) ? n : 0;
    },
    list: function (id) {
      return textOf(id)
        .split("\n")
        .map(function (part) {
          return part.trim();
        })
        .filter(function (part) {
          return part !== "";
        });
    },
    cw: cw,
    ch: ch,
    u: u,
    portrait: portrait,
    duration: duration,
    speed: speed,
    ease: ease,
    graphics: graphics,
    lane: lane,
    ready: ready,
  };
})();

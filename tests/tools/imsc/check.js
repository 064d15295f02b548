// Reads a TTML file with the imsc package as an IMSC1 player does and prints
// the problems it reports and what it shows at each moment: for every time
// the picture changes, each region's origin, alignment and text.
"use strict";
const fs = require("fs");
const path = require("path");
// The parser and the layout only; the HTML renderer needs a browser.
const js = path.join(__dirname, "node_modules", "imsc", "src", "main", "js");
const imsc = { fromXML: require(path.join(js, "doc")).fromXML, generateISD: require(path.join(js, "isd")).generateISD };

const problems = [];
const handler = {
  info() {},
  warn(message) { problems.push("warning: " + message); },
  error(message) { problems.push("error: " + message); },
  fatal(message) { problems.push("fatal: " + message); throw new Error(message); },
};

// Text with the styles the processor computed, as <i>, <b> and <c #RRGGBB>
// around a span that differs from its paragraph, and around a paragraph that
// differs from the export's body (white, upright, regular).
const TTS = "http://www.w3.org/ns/ttml#styling ";
function textOf(element, parent) {
  if (element.kind === "br") return "\n";
  let text =
    element.kind === "span" && element.text !== undefined
      ? element.text
      : (element.contents || []).map((child) => textOf(child, element)).join("");
  // A paragraph's own style (a style it refers to) shows as tags round its text too.
  if ((element.kind === "span" || element.kind === "p") && parent) {
    const own = (name) => element.styleAttrs[TTS + name];
    const inherited = (name) => (element.kind === "p" ? undefined : parent.styleAttrs[TTS + name]);
    const hexOf = (color) =>
      color ? color.slice(0, 3).map((v) => v.toString(16).padStart(2, "0")).join("").toUpperCase() : "";
    const hex = hexOf(own("color"));
    const around = element.kind === "p" ? "FFFFFF" : hexOf(inherited("color")) || "FFFFFF";
    if (hex && hex !== around) text = "<c #" + hex + ">" + text + "</c>";
    if (own("fontWeight") === "bold" && inherited("fontWeight") !== "bold") text = "<b>" + text + "</b>";
    if (own("fontStyle") === "italic" && inherited("fontStyle") !== "italic") text = "<i>" + text + "</i>";
  }
  return text;
}

// As percentages of the root container's width and height.
function originOf(origin) {
  const percent = (length) => Math.round((length.rw + length.rh) * 10000) / 100;
  return origin ? [percent(origin.w), percent(origin.h)] : null;
}

// One line a problem, then one a moment: "1.5 [0,90] after Two\\nlines", a
// region after another, "-" for an empty picture.
const lines = [];
try {
  const doc = imsc.fromXML(fs.readFileSync(process.argv[2], "utf8"), handler);
  if (doc === null) throw new Error("no document");
  for (const time of doc.getMediaTimeEvents()) {
    const isd = imsc.generateISD(doc, time, handler);
    const regions = isd.contents
      .map((region) => {
        const origin = originOf(region.styleAttrs["http://www.w3.org/ns/ttml#styling origin"]);
        const align = region.styleAttrs["http://www.w3.org/ns/ttml#styling displayAlign"];
        return { text: textOf(region), where: "[" + origin + "] " + align };
      })
      .filter((region) => region.text !== "")
      .map((region) => region.where + " " + region.text.replace(/\n/g, "\\n"));
    lines.push(time + " " + (regions.length ? regions.join(" | ") : "-"));
  }
} catch (e) {
  problems.push("fatal: " + e.message);
}
process.stdout.write(problems.concat(lines).join("\n") + "\n");

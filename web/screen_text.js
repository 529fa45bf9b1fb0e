// The text screen as text, for assistive technology. The front end hands
// the page the rows of the text mode when they change, at most once a second
// (browser_front_end.cpp: page_screen_text); they go into an element off the
// screen, to be read at leisure, and the new rows with words in them into a
// live region, to be announced: a prompt, a message, "Later". Rows of
// symbols (the automaton's generations, block pictures) are not announced,
// nor a row that only grew at its end (the characters being typed, which a
// screen reader speaks itself), nor rows that only moved (scrolling).
"use strict";

const ScreenText = (() => {
  const GRAPHICS = "The screen shows a picture (a graphics mode).";
  const WORD = /\p{L}{2}/u;
  // Box drawing, blocks and shades, geometric shapes: pictures, not words.
  const SYMBOLS = /[\u2500-\u25FF]+/gu;

  // The rows with their trailing blanks taken off, the blank rows at the end left out.
  function rowsOf(text) {
    const rows = text.split("\n").map((row) => row.trimEnd());
    while (rows.length > 0 && rows[rows.length - 1] === "") rows.pop();
    return rows;
  }

  function worthAnnouncing(row, before) {
    if (!WORD.test(row) || before.has(row)) return false;
    for (const old of before) if (old !== "" && row.startsWith(old)) return false;
    return true;
  }

  function attach({ mirror, news }) {
    let shown = new Set(); // the rows last mirrored
    let graphics = false;

    function announce(text) {
      if (text !== "") news.textContent = text;
    }

    return {
      // The screen's rows (one line a row; empty in a graphics mode).
      show(text) {
        if (text === "") {
          mirror.textContent = GRAPHICS;
          if (!graphics) announce(GRAPHICS);
          graphics = true;
          shown = new Set();
          return;
        }
        const rows = rowsOf(text);
        mirror.textContent = rows.join("\n");
        const fresh = rows.filter((row) => worthAnnouncing(row, shown));
        announce(fresh.map((row) => row.replace(SYMBOLS, " ").replace(/ {2,}/g, " ").trim()).join("\n"));
        graphics = false;
        shown = new Set(rows);
      },
      // A new run: nothing shown yet.
      clear() {
        mirror.textContent = "";
        news.textContent = "";
        shown = new Set();
        graphics = false;
      },
    };
  }

  return { attach };
})();

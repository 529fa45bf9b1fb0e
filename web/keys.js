// The PC's keys on the page: a hardware keyboard's keydowns, a soft
// keyboard's text, the on-screen keys. page.js hands them to the program's
// run; the front end makes them BIOS key words as a US keyboard gives them
// (pc/browser/dom_keys.cpp: a press names its key by KeyboardEvent.code and
// the character it types, if any).
//
// The screen's keys go to one element: an invisible text field over the
// canvas (#screen-input). A tap on the screen focuses it, which raises a
// phone's soft keyboard; a screen reader takes it for a field to type in and
// hands it the keys (but see focusedBy below). Nothing stays in the field: what a keyboard would type
// into it goes to the PC instead.
//
// While the program runs, the screen takes every key the PC has, Tab
// included; LEAVE_SCREEN moves the focus on to the buttons. The browser keeps
// its own combinations (BROWSER_KEYS). Once the program has ended, the keys
// are the page's again, but for the page's own (PAGE_KEYS).
"use strict";

const ScreenKeys = (() => {
  // The events the front end takes (browser_front_end.cpp: PageEvent, KeyModifier).
  const EVENT = { key: 1, ctrlBreak: 2, screenshot: 3 };
  const MODIFIER = { shift: 1, ctrl: 2, alt: 4, altGraph: 8, numLock: 16, repeat: 32 };

  // Combinations are named by KeyboardEvent.code, after the modifiers held
  // in the order Ctrl, Alt, Shift: "Ctrl+Shift+KeyI".
  const LEAVE_SCREEN = "Ctrl+Shift+Enter"; // the word Ctrl+Enter gives: no program misses it
  // Those the browser keeps: zoom, tabs and windows, reload, developer tools.
  const BROWSER_KEYS = new Set([
    "Ctrl+Equal", "Ctrl+Shift+Equal", "Ctrl+Minus", "Ctrl+Shift+Minus", "Ctrl+Digit0",
    "Ctrl+NumpadAdd", "Ctrl+NumpadSubtract", "Ctrl+Numpad0",
    "Ctrl+KeyT", "Ctrl+Shift+KeyT", "Ctrl+KeyN", "Ctrl+Shift+KeyN", "Ctrl+KeyW", "Ctrl+Shift+KeyW",
    "Ctrl+Tab", "Ctrl+Shift+Tab", "Ctrl+PageUp", "Ctrl+PageDown", "Ctrl+F4", "Alt+F4",
    "Ctrl+Digit1", "Ctrl+Digit2", "Ctrl+Digit3", "Ctrl+Digit4", "Ctrl+Digit5",
    "Ctrl+Digit6", "Ctrl+Digit7", "Ctrl+Digit8", "Ctrl+Digit9",
    "Ctrl+KeyR", "Ctrl+Shift+KeyR",
    "Ctrl+Shift+KeyI", "Ctrl+Shift+KeyJ", "Ctrl+Shift+KeyC",
  ]);
  // Full screen and developer tools, with any modifiers; and zoom by the
  // character, wherever the host's layout puts it.
  const BROWSER_FUNCTION_KEYS = new Set(["F11", "F12"]);
  const ZOOM_CHARACTERS = new Set(["+", "-", "=", "0"]);
  // The page's own keys, which the front end takes at the last screen too
  // (dom_keys.cpp): the screenshot and full screen.
  const PAGE_KEYS = new Set(["Ctrl+F5", "Alt+Enter", "Alt+NumpadEnter"]);
  // What the on-screen keys type, by code.
  const TYPED_BY_CODE = { Space: " " };

  // The key's code; a soft keyboard's keys often come without one (Enter,
  // Backspace with code ""), and their names are the codes' names.
  function keyCode(event) {
    return event.code || ([...event.key].length > 1 ? event.key : "");
  }

  function combination(event, altGraph) {
    let name = "";
    if (event.ctrlKey && !altGraph) name += "Ctrl+";
    if (event.altKey && !altGraph) name += "Alt+";
    if (event.shiftKey) name += "Shift+";
    return name + keyCode(event);
  }

  function browserKeeps(event, name, altGraph) {
    if (event.metaKey || BROWSER_FUNCTION_KEYS.has(event.code) || BROWSER_KEYS.has(name)) return true;
    return event.ctrlKey && !event.altKey && !altGraph && ZOOM_CHARACTERS.has(event.key);
  }

  function modifiersOf(event, altGraph) {
    let modifiers = 0;
    if (event.shiftKey) modifiers |= MODIFIER.shift;
    // AltGr comes as Ctrl+Alt on some hosts: it types, it is no combination.
    if (event.ctrlKey && !altGraph) modifiers |= MODIFIER.ctrl;
    if (event.altKey && !altGraph) modifiers |= MODIFIER.alt;
    if (altGraph) modifiers |= MODIFIER.altGraph;
    if (event.getModifierState("NumLock")) modifiers |= MODIFIER.numLock;
    if (event.repeat) modifiers |= MODIFIER.repeat;
    return modifiers;
  }

  // The screen's keys. `queue(event)` hands an event to the run on the page
  // (nothing when none runs); `state()` says "running", "ended" (the last
  // screen stays) or "none".
  function attach({ input, keyRow, queue, state }) {
    function press(code, typed = TYPED_BY_CODE[code] || "") {
      queue({ kind: EVENT.key, code, typed, modifiers: 0 });
    }

    // Text as a US keyboard types it: each character a key press of its own.
    function typeText(text) {
      for (const character of text) {
        if (character === "\n" || character === "\r") {
          press("Enter");
        } else {
          press("", character);
        }
      }
    }

    function leaveScreen() {
      const next = keyRow.querySelector("button:not([hidden])");
      if (next) next.focus();
    }

    // A focused text field's caret blinks, unseen, a frame each time: the
    // field is read-only (no caret, the keys still come) when the mouse or
    // the page gives it the focus. A finger or a pen makes it editable, for a
    // soft keyboard to come up; so does the keyboard's Tab, for a screen
    // reader to take it for a field to type in.
    let focusedBy = "page";
    input.addEventListener("pointerdown", (event) => {
      focusedBy = event.pointerType;
      input.readOnly = event.pointerType === "mouse";
    });
    input.addEventListener("focus", () => {
      if (focusedBy === null) input.readOnly = false;
      focusedBy = null;
    });
    input.addEventListener("blur", () => {
      input.readOnly = true;
      focusedBy = null;
    });

    input.addEventListener("keydown", (event) => {
      // A soft keyboard's or an input method's keys: their text follows as input.
      if (event.isComposing || event.keyCode === 229) return;
      const altGraph = event.getModifierState("AltGraph");
      const name = combination(event, altGraph);
      if (name === LEAVE_SCREEN) {
        event.preventDefault();
        leaveScreen();
        return;
      }
      if (browserKeeps(event, name, altGraph)) return;
      const now = state();
      if (now === "none" || (now === "ended" && !PAGE_KEYS.has(name))) return;
      event.preventDefault();
      queue({ kind: EVENT.key, code: keyCode(event), typed: [...event.key].length === 1 ? event.key : "",
              modifiers: modifiersOf(event, altGraph) });
    });

    // What a soft keyboard, a paste or a drop would put into the field.
    input.addEventListener("beforeinput", (event) => {
      switch (event.inputType) {
        case "insertCompositionText":
          return; // followed as it goes (below); it cannot be refused
        case "insertText":
        case "insertFromPaste":
        case "insertFromDrop":
          typeText(event.data ?? (event.dataTransfer ? event.dataTransfer.getData("text/plain") : ""));
          break;
        case "insertLineBreak":
        case "insertParagraph":
          press("Enter");
          break;
        case "deleteContentBackward":
        case "deleteWordBackward":
          press("Backspace");
          break;
        case "deleteContentForward":
          press("Delete");
          break;
        default:
          break; // a correction of text the field never held
      }
      event.preventDefault();
    });

    // A composition (a soft keyboard's word in the making, an input method)
    // types as it grows: the characters it adds, a Backspace for each it takes back.
    let composed = [];
    function followComposition(text) {
      const now = [...(text || "")];
      let same = 0;
      while (same < composed.length && same < now.length && composed[same] === now[same]) same += 1;
      for (let i = same; i < composed.length; i += 1) press("Backspace");
      typeText(now.slice(same).join(""));
      composed = now;
    }
    input.addEventListener("compositionstart", () => {
      composed = [];
    });
    input.addEventListener("compositionupdate", (event) => followComposition(event.data));
    input.addEventListener("compositionend", (event) => {
      followComposition(event.data);
      composed = [];
      input.value = "";
    });
    input.addEventListener("input", (event) => {
      if (!event.isComposing) input.value = "";
    });

    // The on-screen keys. A press with the mouse or a finger leaves the focus
    // where it is (the screen, and a soft keyboard up); one with the keyboard
    // leaves it on the key.
    for (const button of keyRow.querySelectorAll("button")) {
      button.addEventListener("pointerdown", (event) => event.preventDefault());
      button.addEventListener("mousedown", (event) => event.preventDefault());
    }
    for (const button of keyRow.querySelectorAll("[data-pc-key]")) {
      button.addEventListener("click", () => press(button.dataset.pcKey));
    }
    keyRow.querySelector("#ctrl-break").addEventListener("click", () => queue({ kind: EVENT.ctrlBreak }));

    return {
      focusScreen() {
        focusedBy = "page";
        input.focus({ preventScroll: true });
      },
      // Text typed at the PC, a key a character (a file's name at the prompt).
      typeText,
    };
  }

  return { EVENT, attach };
})();

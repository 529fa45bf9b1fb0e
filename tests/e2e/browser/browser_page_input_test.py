#!/usr/bin/python3
"""The page's input, access and layout in a real browser: a phone's taps and
soft keyboard, the keys the browser keeps, the keyboard alone, the screen's
text for assistive technology, the layout at phone and desktop sizes.

Chromium as in browser_page_test.py (whose browser, server and native runs
these tests share); a phone is Chromium's device emulation (390x844, touch),
its taps touch events and its soft keyboard the browser's own text insertion
and composition (Input.insertText, Input.imeSetComposition).

    browser_page_input_test.py GROUP      (PageTouch, PageKeyboard or PageLayout)

Environment as for browser_page_test.py; exit status 77 (skipped) when
Chromium cannot start here.
"""

import sys

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

import browser_page_test as page_test
from browser_page_test import SAMPLE, CTRL_BREAK_STATUS, PageTest, native_prompt_screen, native_run

PHONE = (390, 844)
DESKTOPS = [(1280, 720), (1366, 768), (1920, 1080)]
PROMPT = "Enter full path and name of .PCX File :"
# Input.dispatchKeyEvent's modifier bits.
ALT, CTRL, SHIFT = 1, 2, 8
# Every control of the page, as the keyboard reaches it: by id, or by the PC key it presses.
CONTROLS = ["program-viewer", "program-automaton", "screen-input", "key:Escape", "key:Enter", "key:Space",
            "ctrl-break", "full-screen", "screenshot", "file-chooser"]


def emulate(browser, width, height, phone):
    driver = browser.driver
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": 3 if phone else 1, "mobile": phone})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": phone, "maxTouchPoints": 5})


def rect(browser, selector):
    return browser.driver.execute_script(
        "const r = document.querySelector(arguments[0]).getBoundingClientRect();"
        "return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height};",
        selector)


def focused(browser):
    """The focused control, named as in CONTROLS."""
    return browser.driver.execute_script(
        "const e = document.activeElement; return e.dataset.pcKey ? 'key:' + e.dataset.pcKey : e.id;")


def press(browser, key, code, key_code, modifiers=0):
    """A key pressed and released, as the browser gets it from the keyboard;
    whether the page prevented its default."""
    driver = browser.driver
    driver.execute_script("window.lastKeydownPrevented = null;"
                          "if (!window.keydownWatched) { window.keydownWatched = true;"
                          "  addEventListener('keydown', (e) => { window.lastKeydownPrevented = e.defaultPrevented; }); }")
    for kind in ("rawKeyDown", "keyUp"):
        driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": code,
                                                          "windowsVirtualKeyCode": key_code, "modifiers": modifiers})
    return driver.execute_script("return window.lastKeydownPrevented;")


def leave_screen(browser):
    return press(browser, "Enter", "Enter", 13, CTRL | SHIFT)


class PageTouch(PageTest):
    """A phone: taps, the soft keyboard's text, the on-screen keys."""

    def setUp(self):
        emulate(self.browser, *PHONE, phone=True)

    def tap(self, selector):
        box = rect(self.browser, selector)
        point = {"x": (box["left"] + box["right"]) / 2, "y": (box["top"] + box["bottom"]) / 2}
        self.browser.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [point]})
        self.browser.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def read_only(self):
        return self.browser.driver.execute_script("return document.getElementById('screen-input').readOnly;")

    def soft_keyboard(self, text):
        self.browser.driver.execute_cdp_cmd("Input.insertText", {"text": text})

    def test_a_name_typed_on_the_soft_keyboard_opens_the_picture_and_a_tap_ends_the_viewer(self):
        native_picture = native_run(self, "viewer", SAMPLE + "{enter}")
        native_end = native_run(self, "viewer", SAMPLE + "{enter}{space}")
        self.browser.open("program=viewer")
        self.browser.driver.execute_script("document.activeElement.blur();")
        self.assert_canvas_shows(native_prompt_screen(self))

        self.tap("#monitor")
        self.assertEqual(focused(self.browser), "screen-input", "the tap gave the screen no focus")
        self.assertFalse(self.read_only(), "a soft keyboard cannot type into the screen")
        # A word in the making types as it grows: "saz" corrected to "sam"
        # is s, a, z, Backspace, m.
        driver = self.browser.driver
        for text in ("s", "sa", "saz", "sam"):
            driver.execute_cdp_cmd("Input.imeSetComposition",
                                   {"text": text, "selectionStart": len(text), "selectionEnd": len(text)})
        self.soft_keyboard("sam")
        self.soft_keyboard("ples/plasma.pcxq")
        # A soft keyboard's Backspace in an empty field: a keydown without a code.
        press(self.browser, "Backspace", "", 8)
        self.soft_keyboard("\n")
        self.assert_canvas_shows(native_picture.screen)
        self.assertEqual(driver.find_element("id", "screen-input").get_attribute("value"), "")

        self.tap("[data-pc-key=Space]")
        self.assertEqual(self.browser.wait_for_end(), native_end.status)
        self.assert_canvas_shows(native_end.screen)
        self.assertEqual(focused(self.browser), "screen-input", "the key's tap took the focus off the screen")

    def test_the_automatons_closing_screen_is_reached_and_left_by_touch(self):
        native = native_run(self, "automaton", "{polls 5}{space}")
        self.browser.open("program=automaton")
        self.browser.wait_for(lambda: "Press any key" not in self.screen_text(), 10, "the generations")
        self.tap("[data-pc-key=Space]")
        self.assertEqual(self.browser.wait_for_end(), native.status)
        self.assert_canvas_shows(native.screen)
        self.browser.wait_for(lambda: "Later" in self.screen_text(), 5, "the closing screen's text")

        self.tap("#restart")
        self.browser.wait_for(lambda: self.browser.state() == "running", 10, "a new run")
        self.assertIsNone(self.browser.exit_status())
        self.browser.wait_for(lambda: "Press any key to quit." in self.screen_text(), 10, "the new run's message")
        self.tap("#ctrl-break")
        self.assertEqual(self.browser.wait_for_end(), CTRL_BREAK_STATUS)

    def screen_text(self):
        return self.browser.driver.execute_script("return document.getElementById('screen-text').textContent;")


# Keys pressed on the screen while the program runs: whether the page keeps
# the key from the browser (the PC gets it) or leaves it the browser's.
KEYS = [
    ("F11", "F11", "F11", 122, 0, False),
    ("F12", "F12", "F12", 123, 0, False),
    ("Ctrl+plus", "+", "Equal", 187, CTRL | SHIFT, False),
    ("Ctrl+=", "=", "Equal", 187, CTRL, False),
    ("Ctrl+minus", "-", "Minus", 189, CTRL, False),
    ("Ctrl+0", "0", "Digit0", 48, CTRL, False),
    ("Ctrl+Shift+I", "I", "KeyI", 73, CTRL | SHIFT, False),
    ("Ctrl+PageDown", "PageDown", "PageDown", 34, CTRL, False),
    ("Ctrl+plus on a layout with + on its own key", "+", "BracketRight", 187, CTRL, False),
    ("Tab", "Tab", "Tab", 9, 0, True),
    ("Shift+Tab", "Tab", "Tab", 9, SHIFT, True),
    ("Esc", "Escape", "Escape", 27, 0, True),
    ("F1", "F1", "F1", 112, 0, True),
    ("F10", "F10", "F10", 121, 0, True),
    ("Ctrl+Z", "z", "KeyZ", 90, CTRL, True),
    ("Alt+X", "x", "KeyX", 88, ALT, True),
    ("Ctrl+Enter", "Enter", "Enter", 13, CTRL, True),
]


class PageKeyboard(PageTest):
    """A desktop with the keyboard alone, and a screen reader."""

    def setUp(self):
        emulate(self.browser, 1280, 720, phone=False)

    def test_the_browser_keeps_its_combinations_and_the_pc_gets_its_keys(self):
        self.browser.open("program=viewer")
        self.assert_canvas_shows(native_prompt_screen(self))
        for what, key, code, key_code, modifiers, pc_takes in KEYS:
            with self.subTest(what):
                self.assertEqual(press(self.browser, key, code, key_code, modifiers), pc_takes)
                self.assertEqual(focused(self.browser), "screen-input")
        # Ctrl+C stays Ctrl-Break.
        self.assertTrue(press(self.browser, "c", "KeyC", 67, CTRL))
        self.assertEqual(self.browser.wait_for_end(), CTRL_BREAK_STATUS)

    def test_with_the_keyboard_alone_every_control_is_reached_and_used(self):
        native_picture = native_run(self, "viewer", SAMPLE + "{enter}")
        native_stopped = native_run(self, "viewer", SAMPLE + "{enter}{break}")
        self.browser.open("program=viewer")
        self.assert_canvas_shows(native_prompt_screen(self))
        self.assertEqual(focused(self.browser), "screen-input")
        keyboard = ActionChains(self.browser.driver)

        # While it runs, Tab is the PC's; the combination leaves the screen.
        keyboard.send_keys(Keys.TAB).perform()
        self.assertEqual(focused(self.browser), "screen-input")
        self.assertTrue(leave_screen(self.browser))
        self.assertEqual(focused(self.browser), "key:Escape")
        # Round the page with Tab, back to the screen.
        reached = [focused(self.browser)]
        for _ in range(3 * len(CONTROLS)):
            keyboard.send_keys(Keys.TAB).perform()
            reached.append(focused(self.browser))
            if reached[-1] == "screen-input":
                break
        self.assertEqual(set(CONTROLS) - set(reached), set(), f"not reached: the focus went {reached}")
        # Reached with Tab, the screen is a field to type in (as a screen reader sees it).
        self.assertFalse(self.browser.driver.execute_script("return document.activeElement.readOnly;"))

        # The name at the screen, Enter from the on-screen key, Ctrl-Break from its button.
        keyboard.send_keys(SAMPLE).perform()
        leave_screen(self.browser)
        keyboard.send_keys(Keys.TAB).perform()
        self.assertEqual(focused(self.browser), "key:Enter")
        keyboard.send_keys(Keys.SPACE).perform()
        self.assert_canvas_shows(native_picture.screen)
        self.assertEqual(focused(self.browser), "key:Enter", "a key pressed from the keyboard took the focus")
        keyboard.send_keys(Keys.TAB, Keys.TAB).perform()
        self.assertEqual(focused(self.browser), "ctrl-break")
        keyboard.send_keys(Keys.ENTER).perform()
        self.assertEqual(self.browser.wait_for_end(), native_stopped.status)

        # Ended: Tab leaves the screen as from anything else.
        self.browser.driver.find_element("id", "screen-input").click()
        keyboard.send_keys(Keys.TAB).perform()
        self.assertEqual(focused(self.browser), "key:Escape")
        # Run again, from the keyboard.
        self.browser.driver.execute_script("document.getElementById('restart').focus();")
        keyboard.send_keys(Keys.ENTER).perform()
        self.browser.wait_for(lambda: self.browser.state() == "running", 10, "a new run")
        self.assertEqual(focused(self.browser), "screen-input")
        # A link followed from the keyboard.
        self.browser.driver.execute_script("document.getElementById('program-automaton').focus();")
        keyboard.send_keys(Keys.ENTER).perform()
        self.browser.wait_for(lambda: "program=automaton" in self.browser.driver.current_url, 10, "the automaton's page")

    def test_the_screens_text_and_the_page_are_there_for_assistive_technology(self):
        native = native_run(self, "viewer", "missing.pcx{enter}")
        self.browser.open("program=viewer")
        self.assert_canvas_shows(native_prompt_screen(self))
        names = lambda: [node.get("name", {}).get("value", "") for node in self.accessibility_tree()]
        self.browser.wait_for(lambda: any(PROMPT in name for name in names()), 5, "the prompt in the accessibility tree")
        tree = self.accessibility_tree()
        roles = {node.get("role", {}).get("value") for node in tree}
        self.assertIn("status", roles)
        headings = [node for node in tree if node.get("role", {}).get("value") == "heading"]
        self.assertIn("1", [str(p["value"]["value"]) for h in headings for p in h.get("properties", [])
                            if p["name"] == "level"])
        # Announced: the prompt, not the logo's blocks.
        news = self.browser.driver.find_element("id", "screen-news").get_attribute("textContent")
        self.assertIn(PROMPT, news)
        self.assertNotRegex(news, "[\u2500-\u25ff]")

        # What is typed is read in the screen's text, and not announced again.
        self.browser.type("missing")
        self.browser.wait_for(lambda: PROMPT + " missing" in self.browser.driver.find_element(
            "id", "screen-text").get_attribute("textContent"), 5, "the typed name in the screen's text")
        self.assertNotIn("missing", self.browser.driver.find_element("id", "screen-news").get_attribute("textContent"))
        # The output: a line at a time.
        self.browser.type(".pcx" + Keys.ENTER)
        self.assertEqual(self.browser.wait_for_end(), native.status)
        lines = self.browser.driver.execute_script(
            "return [...document.getElementById('output').childNodes].map((node) => node.textContent);")
        self.assertEqual("".join(lines), native.output)
        self.assertEqual(lines, native.output.splitlines(keepends=True))

    def accessibility_tree(self):
        return self.browser.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]


# What must be in view without scrolling: every control and the file list.
IN_VIEW = "#monitor, #controls button:not([hidden]), nav a, #file-list, #file-chooser, #status, #keys-help"


class PageLayout(PageTest):
    def out_of_view(self, width, height):
        return self.browser.driver.execute_script("""
            const [width, height] = arguments;
            return [...document.querySelectorAll(arguments[2])].filter((element) => {
              const r = element.getBoundingClientRect();
              return r.left < 0 || r.top < 0 || r.right > width || r.bottom > height;
            }).map((element) => element.id || element.textContent);""", width, height, IN_VIEW)

    def scroll_size(self):
        return self.browser.driver.execute_script(
            "return [document.documentElement.scrollWidth, document.documentElement.scrollHeight];")

    def test_at_desktop_sizes_everything_is_in_view_and_the_screen_centred(self):
        for width, height in DESKTOPS:
            with self.subTest(f"{width}x{height}"):
                emulate(self.browser, width, height, phone=False)
                self.browser.open("program=viewer")
                self.assertEqual(self.out_of_view(width, height), [])
                self.assertEqual(self.scroll_size(), [width, height], "the page scrolls")
                screen = rect(self.browser, "#monitor")
                self.assertAlmostEqual(screen["left"], width - screen["right"], delta=1, msg="the screen is off centre")
                self.assertAlmostEqual(screen["width"] / screen["height"], 4 / 3, delta=0.01)
                self.assertGreater(screen["width"], width / 2)

    def test_the_status_keeps_its_height_when_it_changes(self):
        emulate(self.browser, 1280, 720, phone=False)
        self.browser.open("program=automaton")
        running = rect(self.browser, "#status"), rect(self.browser, "#monitor")
        self.browser.click("ctrl-break")
        self.browser.wait_for_end()
        self.assertEqual((rect(self.browser, "#status"), rect(self.browser, "#monitor")), running)

    def test_on_a_phone_the_screen_is_the_full_width_and_its_keys_in_reach(self):
        emulate(self.browser, *PHONE, phone=True)
        self.browser.open("program=viewer")
        width, height = PHONE
        self.assertEqual(self.scroll_size()[0], width, "the page scrolls sideways")
        screen = rect(self.browser, "#monitor")
        self.assertEqual((screen["left"], screen["width"]), (0, width))
        self.assertAlmostEqual(screen["height"], width * 3 / 4, delta=0.5)
        self.assertEqual(self.out_of_view(width, height), [])
        # The PC's keys stay in view above a soft keyboard (about two fifths of the height).
        keys = self.browser.driver.execute_script(
            "return [...document.querySelectorAll('#controls button:not([hidden])')].map((b) => {"
            "  const r = b.getBoundingClientRect(); return [b.textContent, b.closest('#pc-keys') !== null,"
            "  r.bottom, r.height]; });")
        for name, pc_key, bottom, key_height in keys:
            with self.subTest(name):
                if pc_key:
                    self.assertLessEqual(bottom, height * 3 / 5, "the key is hidden by a soft keyboard")
                self.assertGreaterEqual(key_height, 44, "the key is too small for a finger")


if __name__ == "__main__":
    sys.exit(page_test.main(sys.modules[__name__]))

"""Pictures of what a user sees, from the real program: the welcome's four steps, the panel
signed out, waiting for the browser, with a prompt, streaming, answered and with an error,
and Settings, in both themes, with and without a compositing manager. Run by
scripts/screenshots; the pictures go to the output folder as
{compositor|plain}-{light|dark}-NN-what.png for a person to look at."""

import os
import tempfile
import time
import unittest

import orvik_harness as h
from target_app import Target, enable_accessibility, summon_key
from test_look import Compositor
from test_panel import Panel, Service, approve_in_browser, clear_credential

TITLES = {"main": "Orvik AI", "welcome": "Welcome to Orvik AI", "settings": "Settings - Orvik AI"}
ANSWER = ["Here is a **short** answer with a list:\n\n", "- one point\n- another point\n\n",
          "And a block of code:\n\n```sh\nls -la ~/Documents\n```\n"]


class Screens(unittest.TestCase):
    def setUp(self):
        clear_credential()
        enable_accessibility(True)
        self.compositor = Compositor()
        self.addCleanup(self.compositor.stop)
        self.state = os.path.join(tempfile.mkdtemp(prefix="orvik-service-"), "sessions.sqlite")
        # Some text behind the panel, as an editor shows it.
        self.target = Target(x=80, y=260)
        self.addCleanup(self.target.close)
        self.target.set_text("textview", "Quarterly report\n\nThe numbers for the last quarter show a steady "
                             "rise in sign-ups and a drop in support requests.\n" * 3)

    def shoot(self, name, label):
        ids = h.wait_for(lambda: h.x_window_ids(TITLES[label]), what=f"the {label} window on screen")
        if label != "main":
            h.run("xdotool", "windowraise", str(ids[0]))
        time.sleep(0.6)  # transitions and the compositor's next frame
        h.screenshot(f"{self.prefix}-{self.shot:02d}-{name}", h.x_geometry(ids[0]))
        self.shot += 1

    def test_every_screen(self):
        for composited in (False, True):
            if composited:
                self.compositor.start()
            for theme in ("light", "dark"):
                with self.subTest(composited=composited, theme=theme):
                    self.prefix = f"{'compositor' if composited else 'plain'}-{theme}"
                    self.shot = 1
                    self.screens(theme)

    def screens(self, theme):
        clear_credential()
        browser_env, opened = h.recording_browser()
        app = h.App(extra_env=browser_env)
        app.write_store({"welcomeCompleted": False, "themePreference": theme})
        with Service(self.state) as service, app:
            labels = app.windows_by_label()

            app.switch(labels["welcome"])
            h.wait_for(lambda: app.execute("return !!document.querySelector('[data-view=\"welcome\"]');"),
                       what="the welcome")
            for step, (name, press) in enumerate((("welcome-greeting", "Get Started"), ("welcome-how-to", "Continue"),
                                                  ("welcome-permissions", "Continue"), ("welcome-all-set", None))):
                h.wait_for(lambda: app.execute(
                    "return document.querySelector('[data-view=\"welcome\"]').getAttribute('data-step');")
                    == str(step + 1), what=f"welcome step {step + 1}")
                if name == "welcome-permissions":
                    h.wait_for(lambda: app.execute(
                        "return document.querySelector('[data-permission=\"accessibility\"]')"
                        ".getAttribute('data-granted');") == "true", what="accessibility granted")
                self.shoot(name, "welcome")
                if press:
                    app.execute("[...document.querySelectorAll('button')].find(b => b.textContent.trim() === "
                                "arguments[0]).click();", press)
            # Closed from the panel's page: a page that closes its own window gets no answer.
            panel = Panel(app)
            app.invoke("close_welcome_window")
            panel.wait_view("sign-in")
            self.target.activate()
            self.target.command("editable textview 0")
            self.target.command("select textview 0 16")
            summon_key()
            self.shoot("panel-signed-out", "main")
            panel.click_with_the_mouse("button", "Login")
            url = h.wait_for(lambda: os.path.exists(opened) and h.run("cat", opened).stdout.strip(), what="the browser")
            panel.wait_view("waiting")
            self.shoot("panel-waiting", "main")
            approve_in_browser(url.splitlines()[-1])
            panel.wait_view("prompt")
            app.execute("const box = document.querySelector('textarea[aria-label=\"Prompt\"]');"
                        "Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, arguments[0]);"
                        "box.dispatchEvent(new Event('input', {bubbles: true}));", "Summarise this report")
            self.shoot("panel-prompt", "main")

            service.script(responses={"/api/generate": [
                {"chunks": [ANSWER[0], {"wait": "rest"}, ANSWER[1], ANSWER[2]]},
                {"status": 503, "json": {"message": "No model is configured", "type": "UNAVAILABLE"}},
            ]})
            panel.send("Summarise this report")
            h.wait_for(lambda: (panel.answer_text() or "").startswith("Here is"), what="the first chunk")
            self.shoot("panel-streaming", "main")
            service.call("POST", "/__test/release", {"gate": "rest"})
            h.wait_for(lambda: not panel.generating() and "Documents" in (panel.answer_text() or ""),
                       what="the whole answer")
            self.shoot("panel-answer", "main")
            panel.send("And the year before?")
            h.wait_for(lambda: app.execute("return !!document.querySelector('[data-error]');"), what="the error")
            self.shoot("panel-error", "main")

            app.switch(labels["settings"])
            app.invoke("open_settings_window")
            time.sleep(1)
            self.shoot("settings", "settings")
            app.invoke("hide_settings_window")
            app.switch(labels["main"])
            app.invoke("hide_window")


if __name__ == "__main__":
    unittest.main()

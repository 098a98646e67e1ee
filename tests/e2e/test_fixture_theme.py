"""The desktop's dark preference reaches the window's theme (and with it the
page's prefers-color-scheme) unless high contrast is on."""

import os
import unittest

import harness


class ThemeTest(harness.HostTest):
    def page_is_dark(self, settings):
        folder = os.path.join(self.scratch.home, ".config", "glib-2.0", "settings")
        os.makedirs(folder)
        with open(os.path.join(folder, "keyfile"), "w") as f:
            f.write(settings)
        server = self.serve("theme")
        app = self.launch(fixture=True)
        win = self.display.window(timeout=30)
        dark = server.report("theme", timeout=30)["dark"]
        self.close_and_expect_exit(app, win)
        return dark

    def test_prefer_dark(self):
        self.assertTrue(self.page_is_dark("[org/gnome/desktop/interface]\ncolor-scheme='prefer-dark'\n"))

    def test_high_contrast_keeps_it_light(self):
        self.assertFalse(self.page_is_dark("[org/gnome/desktop/interface]\ncolor-scheme='prefer-dark'\n"
                                           "[org/gnome/desktop/a11y/interface]\nhigh-contrast=true\n"))


if __name__ == "__main__":
    unittest.main()

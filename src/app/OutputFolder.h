#pragma once

class Preferences;

// Creates the quick-save folder with its missing parents (an error, such as a file in the
// way, is ignored) and asks the desktop to show it in a file manager.
void openOutputFolder(const Preferences &prefs);
void openOutputFolder();

// A tiny add-on for the image tests: exports one function and nothing else.
extern "C" int answer_addon_value(int offset) { return 42 + offset; }

// A shared object for the tests that is no Tracker add-on: no process_refs.
extern "C" int plain_addon_value() { return 7; }

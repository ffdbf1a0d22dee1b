// The engine's pauses (after each line read, DELAY in a script) only pace a real modem; a fuzz
// target linked with --wrap for Sleep skips them, so each input runs at full speed.
extern "C" void __wrap__Z5Sleepj(unsigned) {}

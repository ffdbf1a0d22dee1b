// The owner of the tests' precompiled header: a program only so that its header is made with the
// options of the test programs. It is never run.
int main() { return 0; }
